#include "platform/SharedFile.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/PosixFiles.h"
#include "platform/RewriteRecord.h"
#include "platform/TemporaryFiles.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

qint64 modifiedNsOf(const struct stat& st) { return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// Times for utimensat and futimens that leave the access time and set the modification time.
struct ModificationTime {
  explicit ModificationTime(qint64 ns) : times{{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}} {}
  struct timespec times[2];
};

std::optional<FileIdentity> identityOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    failWith(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return std::nullopt;
  }
  return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), modifiedNsOf(st)};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const QString& path) {
  const QByteArray native = nativeName(path);
  struct stat st {};
  if (native.isEmpty()) {
    failWith(ENOENT);
    return std::nullopt;
  }
  if (::stat(native.constData(), &st) != 0) {
    failWithErrno();
    return std::nullopt;
  }
  return identityOf(st);
}

std::optional<FileIdentity> fileIdentity(const File& file) {
  struct stat st {};
  if (!file.isOpen() || ::fstat(file.handle(), &st) != 0) {
    failWith(file.isOpen() ? errno : EBADF);
    return std::nullopt;
  }
  return identityOf(st);
}

bool advanceModificationTime(const QString& path, qint64 previousNs) {
  const std::optional<FileIdentity> now = fileIdentity(path);
  if (!now) return false;
  if (now->modifiedNs > previousNs) return true;
  const ModificationTime later(previousNs + 1);
  return ::utimensat(AT_FDCWD, nativeName(path).constData(), later.times, 0) == 0 || failWithErrno();
}

namespace {

Q_LOGGING_CATEGORY(sharedFiles, "korvane.files")

bool sameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && modifiedNsOf(a) == modifiedNsOf(b);
}

// The file a path leads to, symbolic links followed to their last target, which need not exist.
std::optional<QByteArray> linkTarget(QByteArray path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    if (length < 0 && (errno == EINVAL || errno == ENOENT)) return path;  // no link (any more)
    if (length < 0) return failWithErrno(), std::nullopt;
    if (size_t(length) == sizeof target) return failWith(ENAMETOOLONG), std::nullopt;
    const QByteArray link(target, length);
    path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
  }
  return failWith(ELOOP), std::nullopt;
}

QByteArray absoluteNative(const QByteArray& native) {
  if (native.startsWith('/')) return native;
  char current[PATH_MAX];
  return ::getcwd(current, sizeof current) ? QByteArray(current) + '/' + native : native;
}

bool isOurTemporary(QByteArrayView name) { return name.startsWith('.') && hasTemporaryEnding(name, ".rewrite."); }

enum class Replaced { Yes, Failed, OwnerNotKept };

// Writes the content to a temporary file beside target and renames it over target. An existing
// file (old) passes on its mode, owner and group, or is left alone (OwnerNotKept) when the new
// file cannot have them or the folder takes no new file.
Replaced replaceByRename(const QByteArray& target, const QByteArray& bytes, const struct stat* old, mode_t newFileMode) {
  const QByteArray folder = folderOf(target);
  removeStaleTemporaries(folder, isOurTemporary);
  QByteArray temporary = folder + "/." + target.mid(target.lastIndexOf('/') + 1) + ".rewrite.XXXXXX";
  const int fd = createHeldTemporary(temporary);
  if (fd < 0) return old && (lastError().code == EACCES || lastError().code == EPERM) ? Replaced::OwnerNotKept : Replaced::Failed;
  struct stat made {};
  bool ok = ::fstat(fd, &made) == 0;
  if (ok && old && (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
      ::fchown(fd, old->st_uid, old->st_gid) != 0) {
    const bool notKept = errno == EPERM;
    setLastError(errno);
    ::unlink(temporary.constData());
    ::close(fd);
    return notKept ? Replaced::OwnerNotKept : Replaced::Failed;
  }
  ok = ok && ::fchmod(fd, old ? old->st_mode & 07777 : newFileMode) == 0 && writeFromStart(fd, bytes) &&
       ::fsync(fd) == 0;
  if (!ok) setLastError(errno);
  if (::close(fd) != 0 && ok) ok = failWithErrno();
  if (ok && ::rename(temporary.constData(), target.constData()) != 0) ok = failWithErrno();
  if (!ok) {
    ::unlink(temporary.constData());
    return Replaced::Failed;
  }
  // The rename itself reaches the disk with the folder.
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  // The file replaced may have been left torn by a writer killed in place: its saved content is
  // of no use any more.
  if (old) rewriterecord::remove(*old);
  return Replaced::Yes;
}

// Rewrites the open file (old: its status) in place. Before the first byte changes, a record
// keeps what the file is read as meanwhile: what it holds, or what an earlier rewrite that was
// cut short left it to be read as.
bool rewriteInPlace(int fd, const struct stat& old, const QByteArray& target, const QByteArray& bytes) {
  rewriterecord::Record record;
  if (!readWholeFile(fd, record.from)) return failWithErrno();
  const std::optional<rewriterecord::Record> earlier = rewriterecord::find(old);
  record.readAs = (earlier ? earlier->contentFor(record.from) : std::nullopt).value_or(record.from);
  record.to = bytes;
  if (!rewriterecord::save(old, absoluteNative(target), record)) return false;
  if (!writeFromStart(fd, bytes) || ::ftruncate(fd, off_t(bytes.size())) != 0) return failWithErrno();
  // Readers tell the new state from every one on the way by its time, also when the size stays.
  // Only the owner and root may set a time of their choice; others get the clock's.
  struct stat now {};
  if (::fstat(fd, &now) != 0) return failWithErrno();
  const ModificationTime later(std::max(modifiedNsOf(now), modifiedNsOf(old)) + 1);
  if (::futimens(fd, later.times) != 0 && errno == EPERM) ::futimens(fd, nullptr);
  if (::fsync(fd) != 0) return failWithErrno();
  rewriterecord::remove(old);
  return true;
}

// The writers' common way; heldFd is the caller's open descriptor of the file, or -1.
bool writeWholeFile(const QString& path, const QByteArray& bytes, mode_t newFileMode, int heldFd) {
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT);
  const std::optional<QByteArray> target = linkTarget(native);
  if (!target) return false;
  struct stat old {};
  const bool existed = heldFd >= 0 ? ::fstat(heldFd, &old) == 0 : ::stat(target->constData(), &old) == 0;
  if (heldFd >= 0 && !existed) return failWithErrno();
  if (existed && !S_ISREG(old.st_mode)) return failWith(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
  if (!existed || old.st_nlink == 1) {
    const Replaced replaced = replaceByRename(*target, bytes, existed ? &old : nullptr, newFileMode);
    if (replaced != Replaced::OwnerNotKept) return replaced == Replaced::Yes;
  }
  if (heldFd >= 0) return rewriteInPlace(heldFd, old, *target, bytes);
  const int fd = ::open(target->constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return failWithErrno();
  const bool written = ::fstat(fd, &old) == 0 ? rewriteInPlace(fd, old, *target, bytes) : failWithErrno();
  ::close(fd);
  return written;
}

}  // namespace

bool rewriteSharedFile(File& held, const QString& path, const QByteArray& bytes) {
  if (!held.isOpen()) return failWith(EBADF);
  return writeWholeFile(path, bytes, 0, held.handle());
}

bool replaceFile(const QString& path, const QByteArray& bytes, uint newFileMode) {
  return writeWholeFile(path, bytes, mode_t(newFileMode), -1);
}

std::optional<QByteArray> readSharedFile(const File& file) {
  if (!file.isOpen()) return failWith(EBADF), std::nullopt;
  // A rewrite in place saves its record before it changes a byte, and removes it only after it
  // moved the file's time past every time on the way (a writer that owns the file, or root):
  // bytes read while the file's state stayed the same are either whole or on the way of a
  // rewrite whose record is still there.
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat before {};
    struct stat after {};
    QByteArray bytes;
    if (::fstat(file.handle(), &before) != 0 || !readWholeFile(file.handle(), bytes)) return failWithErrno(), std::nullopt;
    const std::optional<rewriterecord::Record> record = rewriterecord::find(before);
    std::optional<QByteArray> readAs = record ? record->contentFor(bytes) : std::nullopt;
    if (::fstat(file.handle(), &after) != 0) return failWithErrno(), std::nullopt;
    if (after.st_nlink == 0) return failWith(ESTALE), std::nullopt;
    if (sameState(before, after)) return readAs ? std::move(readAs) : std::move(bytes);
  }
  return failWith(EAGAIN), std::nullopt;
}

bool finishInterruptedRewrite(const QString& path) {
  const QByteArray native = nativeName(path);
  const std::optional<QByteArray> target = native.isEmpty() ? std::nullopt : linkTarget(native);
  struct stat st {};
  if (!target || ::stat(target->constData(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const std::optional<rewriterecord::Record> record = rewriterecord::find(st);
  if (!record) return true;
  const int fd = ::open(target->constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  bool finished = fd >= 0 || failWithErrno();
  if (finished && retryingFlock(fd, LOCK_EX | LOCK_NB) != 0)
    finished = errno == EWOULDBLOCK ? failWith(kErrorSharingViolation) : failWithErrno();
  QByteArray current;
  finished = finished && ((::fstat(fd, &st) == 0 && readWholeFile(fd, current)) || failWithErrno());
  const std::optional<QByteArray> readAs = finished ? record->contentFor(current) : std::nullopt;
  if (finished && !readAs) {
    rewriterecord::remove(st);  // the rewrite did end, or somebody wrote the file since
  } else {
    finished = finished && rewriteInPlace(fd, st, *target, *readAs);
    if (finished) {
      qCWarning(sharedFiles, "%s: a rewrite was interrupted; the file holds again what it held before",
                target->constData());
    } else {
      qCWarning(sharedFiles, "%s: a rewrite was interrupted and the file cannot be put back (%s); it reads as it was",
                target->constData(), qPrintable(lastError().description()));
    }
  }
  if (fd >= 0) ::close(fd);
  return finished;
}

}  // namespace platform
