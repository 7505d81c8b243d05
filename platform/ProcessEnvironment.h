#pragma once
// What the Windows design asks of the running process: its program file, its environment block
// and its temporary folder; and the modes of what it creates, which Windows takes from the access
// lists of the folders it creates in.

#include <QString>
#include <QStringList>

namespace platform {

// The full name of the running program (/proc/self/exe); empty when it cannot be read.
QString executablePath();
// Every NAME=value entry of the process environment, in the environment's own order.
QStringList environmentBlock();
// The user's temporary folder: $TMPDIR when set, else /tmp (what GetTempPath gives on Windows).
QString temporaryFolder();

// Gives what the process creates from now on the modes a package manager installs with, whatever
// file-creation mask (umask) it was started with: a file or folder made without a mode of its own
// is writable by its owner only, readable (and, where executable, runnable) by everybody. An
// installer runs as root, and what it leaves writable to every user -- the installation, the
// machine's registry, the uninstall log that names what the uninstaller deletes -- any user could
// change. A file made with a mode of its own keeps it (a private file 0600, a lock file every user
// must open 0666), and the programs the process starts (external installers) inherit the mask.
// Called first thing in main: the mask is the whole process's, so nothing may be created, and no
// thread be running, before it.
void useInstallationFileModes();

}  // namespace platform
