#pragma once
// Where the system-wide places of the Windows design live on this machine.
//
// Every machine-wide place (the machine registry files, the system application menu, the
// programs folder, the machine-wide lock folder, service units) is found below one root. The
// environment variable KORVANE_SYSTEM_ROOT moves that root, so that tests and the demonstration
// run never touch the real system. Per-user places follow HOME and the XDG variables.

#include <QString>

namespace platform {

// The name of the environment variable that re-roots every system-wide place.
inline constexpr const char* kSystemRootVariable = "KORVANE_SYSTEM_ROOT";

// The root below which system-wide places live: the variable's value when set and not empty,
// else "/". Never ends with "/" unless it is "/" itself.
QString systemRoot();

// A system-wide path: `absolutePath` (which starts with "/") placed below systemRoot().
QString systemPath(const QString& absolutePath);

// The folder the design calls the Windows folder: its last resort for temporary files. Here the
// machine's /tmp below the system root.
QString windowsFolder();

}  // namespace platform
