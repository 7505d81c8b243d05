#pragma once
// What the Windows design asks of the running process: its program file, its environment block
// and its temporary folder.

#include <QString>
#include <QStringList>

namespace platform {

// The full name of the running program (/proc/self/exe); empty when it cannot be read.
QString executablePath();
// Every NAME=value entry of the process environment, in the environment's own order.
QStringList environmentBlock();
// The user's temporary folder: $TMPDIR when set, else /tmp (what GetTempPath gives on Windows).
QString temporaryFolder();

}  // namespace platform
