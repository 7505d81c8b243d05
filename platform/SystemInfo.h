#pragma once
// What the system asks about the machine and its users, answered by Linux.
//
// Administrator rights are an effective user id of 0. The computer's name is the host name up to
// its first dot, in capitals and at most 15 characters, as a NetBIOS name is. The free space of a
// path is that of the file system holding it, or holding its nearest existing parent when the
// path does not exist yet. The address-space probe reserves and releases inaccessible memory,
// which commits nothing.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <sys/types.h>

#include <optional>

namespace platform {

// Whether the process has administrator rights (effective user id 0).
bool isSuperUser();

// The host name up to its first dot, upper-cased and cut to 15 characters; empty on failure.
QString computerName();

// Bytes free for unprivileged users on the file system of an absolute file-system path, or of
// its nearest existing parent; -1 for a relative path or when the file system cannot be asked.
qint64 diskFreeBytes(const QString& fileSystemPath);

// The memory page size.
quint64 pageSize();
// Whether `bytes` of address space can be reserved now; the reservation is released at once.
bool canReserveAddressSpace(quint64 bytes);

struct UserAccount {
  uid_t uid = 0;
  gid_t gid = 0;
  QString name;
  QString home;
  QList<gid_t> groups;  // supplementary groups, the primary one included
};

// The account of a user id from the user database; nullopt when it has no entry.
std::optional<UserAccount> userAccount(uid_t uid);
// The account the process runs as (effective user id); nullopt when it has no entry.
std::optional<UserAccount> processAccount();

// Whether the account may act as administrator: root, or a member of one of the groups that
// grant administration ("sudo", "wheel", "admin"), whether or not it uses that right now -- as
// a Windows account in the Administrators group that runs without elevation.
bool isAdministratorAccount(const UserAccount& account);

// When the process runs as root on behalf of a desktop user (started through pkexec or sudo),
// that user's id, from PKEXEC_UID, else SUDO_UID; nullopt otherwise.
std::optional<uid_t> desktopUserId();

// Whether the process at the other end of a connected local socket runs as this process's
// (effective) user, as the kernel recorded it when that process listened or connected; false
// when that cannot be told.
bool isPeerOfThisUser(qintptr socketDescriptor);

// Whether a folder (a file-system path) may never be the root of a tree delete: the file
// system's root, a folder directly below it (/usr, /home, /etc, ...), or a user's home itself
// (HOME, the process user's and the desktop user's). Links on the way count where they lead.
bool isProtectedFolder(const QString& fileSystemPath);

// Whether data of this process is non-executable: true unless the process runs with the
// READ_IMPLIES_EXEC personality, which is then cleared for the programs it starts (a running
// process cannot drop it for itself).
bool keepDataNonExecutable();

}  // namespace platform
