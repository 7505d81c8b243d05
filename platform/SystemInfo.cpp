/*
 * Reads facts about the machine, the process and user accounts from POSIX and Linux calls, keeping
 * no state between calls. userAccount feeds processAccount, isAdministratorAccount and
 * isProtectedFolder; isProtectedFolder also takes the desktop user behind a root run from
 * desktopUserId and the user profile from the special folders.
 */
#include "platform/SystemInfo.h"

#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

bool isSuperUser() { return geteuid() == 0; }

QString computerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating NUL even where the name is
  // truncated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  QString text = QString::fromLocal8Bit(name);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (dot >= 0) text.truncate(dot);
  // The first label only, at most 15 characters, upper case: "build-box.lan" gives "BUILD-BOX".
  return text.left(15).toUpper();
}

qint64 diskFreeBytes(const QString& fileSystemPath) {
  if (!fileSystemPath.startsWith(QLatin1Char('/'))) return -1;
  QString probe = QDir::cleanPath(fileSystemPath);
  // The folder an installation is about to create does not exist yet; its free space is that
  // of the file system it will be created on.
  while (!QFileInfo::exists(probe)) {
    const QString parent = QFileInfo(probe).path();
    if (parent == probe) return -1;
    probe = parent;
  }
  struct statvfs info = {};
  if (statvfs(QFile::encodeName(probe).constData(), &info) != 0) return -1;
  // Blocks free to an unprivileged user times the fragment size: 1,000,000 blocks of 4096 bytes
  // give 4,096,000,000.
  return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

quint64 pageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<quint64>(size) : 4096;
}

bool canReserveAddressSpace(quint64 bytes) {
  if (bytes == 0) return true;
  // PROT_NONE with MAP_NORESERVE asks only for a free address range, committing no memory or swap;
  // the range is given back at once.
  void* block = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  munmap(block, bytes);
  return true;
}

std::optional<UserAccount> userAccount(uid_t uid) {
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 16384));
  struct passwd entry = {};
  struct passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) buffer.resize(buffer.size() * 2);
  if (!found) return std::nullopt;
  UserAccount account;
  account.uid = entry.pw_uid;
  account.gid = entry.pw_gid;
  account.name = QString::fromLocal8Bit(entry.pw_name);
  account.home = QFile::decodeName(entry.pw_dir);
  int count = 32;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // On -1, count holds the number of groups needed, so the retry uses that size; failing again,
  // the account keeps only its primary group.
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) == -1) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) == -1) count = 0;
  }
  for (int i = 0; i < count; ++i) account.groups.append(groups[static_cast<size_t>(i)]);
  if (!account.groups.contains(account.gid)) account.groups.prepend(account.gid);
  return account;
}

std::optional<UserAccount> processAccount() { return userAccount(geteuid()); }

bool isAdministratorAccount(const UserAccount& account) {
  if (account.uid == 0) return true;
  for (const char* name : {"sudo", "wheel", "admin"}) {
    // The reentrant form: worker threads ask too.
    struct group entry = {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        account.groups.contains(found->gr_gid))
      return true;
  }
  return false;
}

bool isPeerOfThisUser(qintptr socketDescriptor) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return socketDescriptor >= 0 &&
         ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials && credentials.uid == ::geteuid();
}

std::optional<uid_t> desktopUserId() {
  if (!isSuperUser()) return std::nullopt;
  for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
    bool ok = false;
    const uint uid = qEnvironmentVariable(variable).toUInt(&ok);
    // A uid of 0 or a value that is no number is passed over.
    if (ok && uid != 0) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

bool isProtectedFolder(const QString& fileSystemPath) {
  const QString given = QDir::cleanPath(QFileInfo(fileSystemPath).absoluteFilePath());
  const QString real = QFileInfo(given).canonicalFilePath();
  // The user profile is the desktop user's home also where the process itself took root's.
  QStringList homes{QDir::homePath(), specialFolderPath(40)};
  if (const std::optional<UserAccount> account = processAccount()) homes << account->home;
  if (const std::optional<uid_t> uid = desktopUserId())
    if (const std::optional<UserAccount> account = userAccount(*uid)) homes << account->home;
  // The path as given and with links resolved are both checked, so a link to a home counts as that
  // home.
  for (const QString& path : {given, real}) {
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) continue;
    // The root, or one name below it.
    if (path.lastIndexOf(QLatin1Char('/')) == 0) return true;
    for (const QString& home : homes) {
      if (home.isEmpty()) continue;
      const QString cleanHome = QDir::cleanPath(home);
      if (path == cleanHome || path == QFileInfo(cleanHome).canonicalFilePath()) return true;
    }
  }
  return false;
}

bool keepDataNonExecutable() {
  const int current = personality(0xffffffff);
  if (current == -1) return false;
  // True when the flag is already off; when it was on it is cleared and false reports that.
  if ((current & READ_IMPLIES_EXEC) == 0) return true;
  personality(static_cast<unsigned long>(current & ~READ_IMPLIES_EXEC));
  return false;
}

}  // namespace platform
