/*
 * Opens a folder for writing by walking its path from "/" one component at a time, holding each
 * folder open and following a link only where root or the running user could have put it, and
 * making missing folders on request. The FolderForWriting it returns carries the open folder, the
 * path as walked, and whether any folder on the way lets others change entries. writeFileIn,
 * isFileOrMissingIn and openLockFileIn then work on entries of that folder by name relative to its
 * descriptor. A refused entry or link is recorded as an ErrorKind::Refused last error naming it.
 */
#include "platform/FolderWrites.h"

#include "platform/LastError.h"
#include "platform/PosixFiles.h"
#include "platform/TemporaryFiles.h"

#include <QFileInfo>

#include <climits>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Links on the way are followed at most this often, as the kernel does (ELOOP).
constexpr int kMostLinks = 40;

bool isOwnUser(uid_t user) { return user == 0 || user == ::geteuid(); }

// Whether nobody but root and the running user may put or replace an entry of the folder.
bool keepsEntries(const struct stat& folder) {
  // True when the owner is root or the running user, and either no group or other write bit is set
  // or the sticky bit is: a root-owned /tmp at 1777 passes through the sticky bit, while a folder
  // of user 1000 seen by a run of root does not.
  return isOwnUser(folder.st_uid) && ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0);
}

// Whether the link, an entry of the folder, was put there by root or the running user: in a folder
// of theirs nobody else writes, or one of theirs in a sticky folder.
bool followsLink(const struct stat& folder, const struct stat& link) {
  if (!isOwnUser(folder.st_uid)) return false;
  // Nobody else can write here, so every link in it was put there by the owner side.
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  // In a sticky folder others may write, only links owned by root or the running user are
  // followed.
  return (folder.st_mode & S_ISVTX) != 0 && isOwnUser(link.st_uid);
}

// Who else may change the folder, in words.
QString changedBy(const struct stat& folder) {
  if (!isOwnUser(folder.st_uid)) return QStringLiteral("belongs to user %1").arg(folder.st_uid);
  // The permission bits are printed as four octal digits, such as 0775.
  return QStringLiteral("may be written by others (mode %1)").arg(folder.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString kindOf(const struct stat& entry) {
  if (S_ISLNK(entry.st_mode)) return QStringLiteral("a link");
  if (S_ISDIR(entry.st_mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(entry.st_mode)) return QStringLiteral("a pipe");
  if (S_ISSOCK(entry.st_mode)) return QStringLiteral("a socket");
  if (S_ISREG(entry.st_mode)) return QStringLiteral("a file");
  return QStringLiteral("a device");
}

bool refuse(int code, const QString& text) {
  setLastError(Error{ErrorKind::Refused, code, text});
  return false;
}

QString joined(const QString& folder, const QByteArray& name) {
  return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + QFile::decodeName(name);
}

// What a run of root makes in a folder of another user becomes theirs, as if they had made it.
bool giveToFolderOwner(int fd, const struct stat& folder) {
  // Only an effective root writing into a folder not owned by root hands the entry over; in every
  // other case the entry already has the right owner.
  if (::geteuid() != 0 || folder.st_uid == 0) return true;
  return ::fchown(fd, folder.st_uid, folder.st_gid) == 0 || failWithErrno();
}

// The entry at name, refused unless it is a regular file or missing.
bool refuseUnlessFile(int dirFd, const QString& folderPath, const QByteArray& name) {
  struct stat entry {};
  // A failed lookup, as for a missing name, passes, and so does a regular file; anything else is
  // refused.
  if (::fstatat(dirFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(entry.st_mode)) return true;
  return refuse(S_ISLNK(entry.st_mode) ? ELOOP : S_ISDIR(entry.st_mode) ? EISDIR : EINVAL,
                QStringLiteral("%1 is %2, not a file; it is left as it is").arg(joined(folderPath, name), kindOf(entry)));
}

bool isEntryName(const QByteArray& name) { return !name.isEmpty() && name != "." && name != ".." && !name.contains('/'); }

}  // namespace

bool belongsToThisUser(const QString& path) {
  struct stat status {};
  const QByteArray native = nativeName(path);
  return !native.isEmpty() && ::stat(native.constData(), &status) == 0 && status.st_uid == ::geteuid();
}

std::optional<FolderForWriting> openFolderForWriting(const QString& path, bool makeMissing) {
  QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT), std::nullopt;
  // A relative path is read from the current folder, so the walk below always starts at "/".
  if (!native.startsWith('/')) native = nativeName(currentDirectory()) + '/' + native;

  struct Step {
    OpenFolder folder;
    QByteArray name;
    struct stat status {};
  };
  std::vector<Step> walked;
  walked.push_back({OpenFolder::open(QStringLiteral("/")), {}, {}});
  if (!walked.back().folder.isOpen() || ::fstat(walked.back().folder.handle(), &walked.back().status) != 0)
    return failWithErrno(), std::nullopt;
  // Rebuilds the path from the names of the folders now walked; with only "/" walked it gives "/".
  const auto pathOf = [&walked] {
    QByteArray text;
    for (std::size_t i = 1; i < walked.size(); ++i) text += '/' + walked[i].name;
    return text.isEmpty() ? QStringLiteral("/") : QFile::decodeName(text);
  };
  std::deque<QByteArray> rest;
  for (const QByteArray& part : native.split('/'))
    if (!part.isEmpty()) rest.push_back(part);

  int links = 0;
  while (!rest.empty()) {
    const QByteArray name = rest.front();
    rest.pop_front();
    // ".." drops the last folder walked; at "/" it stays there, as the kernel does.
    if (name == ".") continue;
    if (name == "..") {
      if (walked.size() > 1) walked.pop_back();
      continue;
    }
    const Step& at = walked.back();
    OpenFolder sub = at.folder.subFolder(name);
    // The error is saved because the fstatat below replaces errno, and a folder that could not be
    // opened, say for want of permission, reports that first error.
    if (!sub.isOpen()) {
      const Error failed = lastError();
      struct stat entry {};
      if (::fstatat(at.folder.handle(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISLNK(entry.st_mode)) {
          if (S_ISDIR(entry.st_mode)) return setLastError(failed), std::nullopt;
          return refuse(ENOTDIR, QStringLiteral("%1 is %2, not a folder").arg(joined(pathOf(), name), kindOf(entry))),
                 std::nullopt;
        }
        if (!followsLink(at.status, entry))
          return refuse(ELOOP, QStringLiteral("%1 is a link in a folder that %2; it is not followed")
                                   .arg(joined(pathOf(), name), changedBy(at.status))),
                 std::nullopt;
        // Links are counted over the whole walk, so a loop of links ends with ELOOP after
        // kMostLinks.
        if (++links > kMostLinks) return failWith(ELOOP), std::nullopt;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(at.folder.handle(), name.constData(), target.data(), std::size_t(target.size()));
        if (size < 0) return failWithErrno(), std::nullopt;
        target.truncate(size);
        // An absolute target starts again from "/" and keeps only the root step.
        if (target.startsWith('/')) walked.resize(1);
        const QList<QByteArray> parts = target.split('/');
        // The target's parts go in front of what is left, in their order: with "b" left and link
        // "a" leading to "x/y", the queue becomes x, y, b.
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
          if (!part->isEmpty()) rest.push_front(*part);
        continue;
      }
      // Only a missing name with makeMissing set is made; every other failure returns the saved
      // error.
      if (errno != ENOENT || !makeMissing) return setLastError(failed), std::nullopt;
      // Asks for 0777, so the umask decides the final mode.
      if (::mkdirat(at.folder.handle(), name.constData(), 0777) != 0) return failWithErrno(), std::nullopt;
      sub = at.folder.subFolder(name);
      if (!sub.isOpen() || !giveToFolderOwner(sub.handle(), at.status)) return std::nullopt;
    }
    Step next{std::move(sub), name, {}};
    if (::fstat(next.folder.handle(), &next.status) != 0) return failWithErrno(), std::nullopt;
    walked.push_back(std::move(next));
  }

  FolderForWriting found;
  found.path = pathOf();
  // Every folder walked counts, "/" included, so one folder open to others marks the whole result.
  for (const Step& step : walked) found.othersMayChange = found.othersMayChange || !keepsEntries(step.status);
  found.folder = std::move(walked.back().folder);
  return found;
}

// Climbs towards "/" while the folder is missing, judging the nearest folder that exists.
bool othersMayRedirect(const QString& folder) {
  for (QString at = folder;;) {
    const std::optional<FolderForWriting> opened = openFolderForWriting(at, false);
    if (opened) return opened->othersMayChange;
    const QString above = QFileInfo(at).path();
    // Any failure other than a missing folder, or reaching the top without an opened folder, is
    // answered with true, since nothing can be told.
    if (lastError().code != ENOENT || above == at) return true;
    at = above;
  }
}

bool writeFileIn(const FolderForWriting& folder, const QByteArray& name, const QByteArray& bytes, mode_t mode) {
  if (!folder.folder.isOpen()) return failWith(EBADF);
  if (!isEntryName(name)) return failWith(EINVAL);
  const int dirFd = folder.folder.handle();
  struct stat folderStatus {};
  if (::fstat(dirFd, &folderStatus) != 0) return failWithErrno();
  if (!refuseUnlessFile(dirFd, folder.path, name)) return false;
  QByteArray temporary;
  // The temporary sits in the same folder, so the rename below stays inside one folder and
  // replaces the name in one step.
  const int fd = createTemporaryFile(dirFd, '.' + name + ".copy.", temporary);
  if (fd < 0) return false;
  // The mode is set with fchmod, so the umask does not narrow it; a failing fchmod, write or fsync
  // records errno.
  bool ok = giveToFolderOwner(fd, folderStatus) && (::fchmod(fd, mode) == 0 || failWithErrno()) &&
            ((writeFromStart(fd, bytes) && ::fsync(fd) == 0) || failWithErrno());
  // What appeared at the name meanwhile is refused as well; the rename would only replace it.
  ok = ok && refuseUnlessFile(dirFd, folder.path, name) &&
       (::renameat(dirFd, temporary.constData(), dirFd, name.constData()) == 0 || failWithErrno());
  // On any failure the temporary is removed and the first failure stays the last error.
  if (!ok) {
    const Error failed = lastError();
    ::unlinkat(dirFd, temporary.constData(), 0);
    setLastError(failed);
  }
  ::close(fd);
  // Syncing the folder makes the rename itself durable, not only the file's bytes.
  if (ok) ::fsync(dirFd);
  return ok;
}

bool isFileOrMissingIn(const FolderForWriting& folder, const QByteArray& name) {
  if (!folder.folder.isOpen()) return failWith(EBADF);
  if (!isEntryName(name)) return failWith(EINVAL);
  return refuseUnlessFile(folder.folder.handle(), folder.path, name);
}

int openLockFileIn(const FolderForWriting& folder, const QByteArray& name, mode_t mode) {
  if (!folder.folder.isOpen()) return failWith(EBADF), -1;
  if (!isEntryName(name)) return failWith(EINVAL), -1;
  const int dirFd = folder.folder.handle();
  struct stat folderStatus {};
  if (::fstat(dirFd, &folderStatus) != 0) return failWithErrno(), -1;
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = -1;
  bool made = false;
  // Opens an existing file first and creates only when none is there; an EEXIST from the exclusive
  // create means another process made it in between, so the open is tried again, up to 10 times.
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    fd = ::openat(dirFd, name.constData(), kFlags);
    if (fd >= 0 || errno != ENOENT) break;
    fd = ::openat(dirFd, name.constData(), kFlags | O_CREAT | O_EXCL, mode);
    made = fd >= 0;
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // With O_NOFOLLOW, ELOOP means a link stands at the name; refuseUnlessFile records the refusal
    // naming it.
    if (errno == ELOOP) refuseUnlessFile(dirFd, folder.path, name);
    else failWithErrno();
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    failWithErrno();
    ::close(fd);
    return -1;
  }
  // O_NONBLOCK lets a pipe open without waiting, and it is turned away here.
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    failWith(EINVAL);
    // EINVAL stays the error only if a regular file stands at the name by now; otherwise the
    // refusal naming the entry replaces it.
    refuseUnlessFile(dirFd, folder.path, name);
    return -1;
  }
  // Only a file this call created is handed to the folder's owner.
  if (made && !giveToFolderOwner(fd, folderStatus)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform
