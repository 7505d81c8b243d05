#include "platform/ServiceUser.h"

#include "platform/FileLayer.h"
#include "platform/PosixFiles.h"
#include "platform/RootRunEnvironment.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>

namespace platform {

namespace {

bool movedSystemRoot() { return systemRoot() != QLatin1String("/"); }

// The passwd line of the user in the passwd file below a moved system root.
Result<SystemUserIds> idsInPasswdFile(const QString& user) {
  QFile passwd(systemPath(QStringLiteral("/etc/passwd")));
  if (!passwd.open(QIODevice::ReadOnly)) return Error{ErrorKind::NotFound, kErrorSuccess, QStringLiteral("No user %1.").arg(user)};
  for (const QByteArray& line : passwd.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(':');  // name, password, uid, gid, ...
    if (fields.size() < 4 || QString::fromUtf8(fields.at(0)) != user) continue;
    bool uidRead = false;
    bool gidRead = false;
    const SystemUserIds ids{uid_t(fields.at(2).toUInt(&uidRead)), gid_t(fields.at(3).toUInt(&gidRead))};
    if (uidRead && gidRead) return ids;
  }
  return Error{ErrorKind::NotFound, kErrorSuccess, QStringLiteral("No user %1.").arg(user)};
}

// Gives the entries of an open folder, and those of its sub-folders, to the user; the first
// failure is kept in `failure` with the path it happened at.
void giveEntriesTo(const OpenFolder& folder, const QString& path, const SystemUserIds& ids, Error& failure) {
  if (!folder.isOpen()) return;
  for (const QByteArray& name : folder.entryNames()) {
    const QString entryPath = path + u'/' + QFile::decodeName(name);
    struct stat st {};
    if (::fstatat(folder.handle(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    int result = 0;
    if (S_ISDIR(st.st_mode)) {
      const OpenFolder sub = folder.subFolder(name);
      if (!sub.isOpen()) continue;  // replaced by a link or gone meanwhile: nothing of ours
      result = ::fchown(sub.handle(), ids.uid, ids.gid);
      giveEntriesTo(sub, entryPath, ids, failure);
    } else if (S_ISREG(st.st_mode)) {
      // The file is checked and given away through one handle: a name swapped in between (a
      // further name of root's file) is never what changes hands.
      const int file = ::openat(folder.handle(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (file < 0) continue;  // gone meanwhile
      struct stat opened {};
      if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1)
        result = ::fchownat(file, "", ids.uid, ids.gid, AT_EMPTY_PATH);
      const int failed = errno;
      ::close(file);
      errno = failed;
    }
    if (result != 0 && failure.ok())
      failure = Error{ErrorKind::AccessDenied, errno, QStringLiteral("Cannot give %1 to the service's user.").arg(entryPath)};
  }
}

}  // namespace

bool isSystemUserName(const QString& name) {
  static const QRegularExpression valid(QStringLiteral("^[a-z_][a-z0-9_-]{0,30}$"));
  return valid.match(name).hasMatch();
}

QString sysusersEntryFile(const QString& user) { return systemPath(QStringLiteral("/etc/sysusers.d/") + user + QStringLiteral(".conf")); }

Result<SystemUserIds> systemUserIds(const QString& user) {
  if (!isSystemUserName(user)) return Error{ErrorKind::NotFound, kErrorSuccess, QStringLiteral("No user %1.").arg(user)};
  if (movedSystemRoot()) return idsInPasswdFile(user);
  // The machine's own users may come from elsewhere than /etc/passwd (NSS).
  const QByteArray name = user.toUtf8();
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
    return Error{ErrorKind::NotFound, kErrorSuccess, QStringLiteral("No user %1.").arg(user)};
  return SystemUserIds{found->pw_uid, found->pw_gid};
}

Result<SystemUserIds> makeSystemUser(const QString& user, const QString& description) {
  if (!isSystemUserName(user))
    return Error{ErrorKind::Refused, kErrorSuccess, QStringLiteral("%1 is no name for a system user.").arg(user)};
  const QString entry = sysusersEntryFile(user);
  if (!QFileInfo::exists(entry)) {
    if (!QDir().mkpath(QFileInfo(entry).path()))
      return Error{ErrorKind::AccessDenied, kErrorSuccess, QStringLiteral("Cannot make the folder of %1.").arg(entry)};
    // A system user without a login: "-" lets systemd-sysusers choose the ids, the home "/"
    // holds nothing of the service's (it is given its own places by its unit).
    QString gecos = description;
    gecos.remove(QLatin1Char('"')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QSaveFile file(entry);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("u %1 - \"%2\" / -\n").arg(user, gecos).toUtf8()) < 0 || !file.commit())
      return Error{ErrorKind::AccessDenied, kErrorSuccess, QStringLiteral("Cannot write %1: %2").arg(entry, file.errorString())};
  }
  QStringList arguments;
  if (movedSystemRoot()) arguments << QStringLiteral("--root=") + systemRoot();
  arguments << entry;
  QProcess sysusers;
  sysusers.setProcessChannelMode(QProcess::MergedChannels);
  sysusers.setEnvironment(programEnvironmentText(StartedProgram::Other));
  sysusers.start(QStringLiteral("systemd-sysusers"), arguments);
  if (!sysusers.waitForStarted(-1))
    return Error{ErrorKind::NotFound, kErrorSuccess, QStringLiteral("systemd-sysusers cannot be run: %1").arg(sysusers.errorString())};
  sysusers.closeWriteChannel();
  sysusers.waitForFinished(-1);
  if (sysusers.exitStatus() != QProcess::NormalExit || sysusers.exitCode() != 0)
    return Error{ErrorKind::Refused, kErrorSuccess,
                 QStringLiteral("systemd-sysusers cannot make the user %1: %2").arg(user, QString::fromUtf8(sysusers.readAll()).trimmed())};
  return systemUserIds(user);
}

Error giveFolderTo(const QString& folder, const SystemUserIds& ids) {
  // A link on the way, the folder's own name included, is followed only where root made it: one
  // the user put there would hand it another tree.
  const OpenFolder top = OpenFolder::openFollowingRootsLinks(QFileInfo(folder).absoluteFilePath());
  if (!top.isOpen())
    return Error{errno == ELOOP ? ErrorKind::Refused : ErrorKind::NotFound, errno,
                 errno == ELOOP ? QStringLiteral("%1 or a folder above it is a link another user may have made; it is not given away.").arg(folder)
                                : QStringLiteral("Cannot open %1.").arg(folder)};
  if (::fchown(top.handle(), ids.uid, ids.gid) != 0)
    return Error{ErrorKind::AccessDenied, errno, QStringLiteral("Cannot give %1 to the service's user.").arg(folder)};
  Error failure;
  giveEntriesTo(top, folder, ids, failure);
  return failure;
}

std::optional<SystemUserIds> nearestOwnerOtherThanRoot(const QString& path) {
  for (QString place = QFileInfo(path).absoluteFilePath();; place = QFileInfo(place).path()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(place).constData(), &st) == 0 && st.st_uid != 0) return SystemUserIds{st.st_uid, st.st_gid};
    if (place == QLatin1String("/") || place.isEmpty()) return std::nullopt;
  }
}

}  // namespace platform
