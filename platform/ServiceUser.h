#pragma once
// The system user a service runs as: where Windows runs a service as LocalSystem, a service here
// runs as a system user of its own with the least it needs, never as root.
//
// The user is made the freedesktop way: an entry "/etc/sysusers.d/<user>.conf" (below the system
// root) applied with systemd-sysusers, so the distribution's tools know it and make it again as
// it was. The entry and the user stay when a service goes, as distributions keep the users of
// removed packages: the files the user owned keep an owner with a name, and another service may
// still run as it.

#include "platform/Error.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>

namespace platform {

struct SystemUserIds {
  uid_t uid = 0;
  gid_t gid = 0;
};

// Whether a name is one a system user may have (lower-case letters, digits, "_" and "-", a
// letter or "_" first, at most 31 characters): what systemd-sysusers accepts on every system.
bool isSystemUserName(const QString& name);

// The sysusers.d entry of the user: "/etc/sysusers.d/<user>.conf" below the system root.
QString sysusersEntryFile(const QString& user);

// The user's ids in the system's user database (the passwd file below a moved system root);
// an error NotFound when there is no such user.
Result<SystemUserIds> systemUserIds(const QString& user);

// Writes the user's sysusers.d entry (a locked system user with a group of its name, no login
// shell) and applies it with systemd-sysusers, under the system root when it is moved; the
// user's ids. An entry of that name is left as it is and applied all the same.
Result<SystemUserIds> makeSystemUser(const QString& user, const QString& description);

// Gives a folder and everything below it to the user: its folders and files. The folder is
// opened following no link but root's own in root's folders (OpenFolder::openFollowingRootsLinks:
// a link at its name or above it that the user could have made is refused), the tree is walked
// through open folders and links are never followed, so nothing outside it changes hands: a link
// keeps its owner and so does what it points to, as does a file with several names (one of them
// may lie elsewhere) and anything that is neither folder nor file.
Error giveFolderTo(const QString& folder, const SystemUserIds& ids);
// The owner (user and group) of the nearest place on the path that does not belong to root: the
// path itself, then each folder above it, links not followed. nullopt when root owns them all.
std::optional<SystemUserIds> nearestOwnerOtherThanRoot(const QString& path);

}  // namespace platform
