#pragma once
// The installer's own folders in the installer temporary folder (GetInstallTempDir): the CD set's
// temporary copy, the external installers' copies, the folder a start from the medium installs
// into.
//
// The temporary folder is open to every user, who may have put anything at a fixed name there
// before the installer (as root) comes: a link to a folder of theirs, or a folder of their own.
// Each such folder is therefore made new by the run, for its user alone, beside whatever holds the
// name (platform/PrivateFolder.h); the run writes only into it, starts only from it, and removes
// only a folder that is still such a folder of its own.

#include <QString>

// Makes a new folder for this user alone in the installer temporary folder: name, or
// "<name>.XXXXXX" beside whatever holds that name already, which is never entered. Its path;
// empty when none can be made, with the platform's last error telling why (a temporary folder from
// which others could move the folder away is refused).
QString MakeInstallTempFolder(const char* name);
// Whether the folder is one MakeInstallTempFolder made for name: directly in the installer
// temporary folder, named as it names them, no part of its path a symbolic link, and a folder of
// this user that nobody else may enter.
bool IsInstallTempFolder(const QString& folder, const char* name);
// Removes the folder with everything below it, but only when it is such a folder
// (IsInstallTempFolder); links inside it are removed, never followed. True when it was removed.
bool RemoveInstallTempFolder(const QString& folder, const char* name);
