#include "platform/FileLayer.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/PosixFiles.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Takes the share lock of an open; false with the last error set when another open holds a
// conflicting lock.
bool takeShareLock(int fd, FileShare share) {
  if (share == FileShare::DenyNone) return true;
  const int operation = (share == FileShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (retryingFlock(fd, operation) == 0) return true;
  return errno == EWOULDBLOCK ? failWith(kErrorSharingViolation) : failWithErrno();
}

FileTime fileTimeOf(const struct timespec& time) {
  return {qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, true};
}

int attributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttributeDirectory;
  int attributes = S_ISREG(st.st_mode) ? kAttributeArchive : kAttributeSystem;
  if (isReadOnlyMode(st.st_mode)) attributes |= kAttributeReadOnly;
  return attributes;
}

FileStatus statusOf(const struct stat& st) {
  FileStatus status;
  status.isDirectory = S_ISDIR(st.st_mode);
  status.isRegular = S_ISREG(st.st_mode);
  status.size = st.st_size;
  status.lastWrite = fileTimeOf(st.st_mtim);
  status.mode = st.st_mode & 07777;
  status.attributes = attributesOf(st);
  return status;
}

// One name of an entry of a folder: a name that leads elsewhere ("..") or deeper ("a/b") is none.
bool isEntryName(const QByteArray& name) {
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The path the kernel gives an open descriptor now; empty when it cannot tell.
QByteArray pathOfDescriptor(int fd) {
  char buffer[PATH_MAX];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
  return n > 0 && size_t(n) < sizeof buffer ? QByteArray(buffer, n) : QByteArray();
}

// A copy is writable for its owner, executable where its source is, and readable by no one its
// source is not readable by.
mode_t copyMode(mode_t sourceMode) {
  const mode_t plain = (sourceMode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 ? 0755 : 0644;
  return plain & (S_IRWXU | (sourceMode & (S_IRWXG | S_IRWXO)));
}

// The temporary files of PendingFile: ".<name>.copy." and six letters or digits.
constexpr qsizetype kTemporarySuffixLength = 6;
const QByteArray kCopyMarker = QByteArrayLiteral(".copy.");

bool isCopyTemporaryName(const QByteArray& name) {
  const qsizetype marker = name.size() - kTemporarySuffixLength - kCopyMarker.size();
  if (marker < 2 || !name.startsWith('.') || name.mid(marker, kCopyMarker.size()) != kCopyMarker) return false;
  for (qsizetype i = marker + kCopyMarker.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name.at(i)))) return false;
  return true;
}

// The temporary name must fit the file system's limit of 255 bytes also for a long target name.
QByteArray copyTemporaryPrefix(const QByteArray& target) {
  return '.' + target.left(255 - 1 - kCopyMarker.size() - kTemporarySuffixLength) + kCopyMarker;
}

// How this process gives a file made without a name (O_TMPFILE) its name: by its descriptor
// (allowed to its opener since Linux 6.10, and to root always) or through /proc.
enum class LinkWay { Unknown, ByDescriptor, ThroughProc, None };
std::atomic<LinkWay> anonymousLinkWay{LinkWay::Unknown};

bool linkAnonymous(int fd, int folderFd, const QByteArray& name, LinkWay way) {
  if (way == LinkWay::ByDescriptor) return ::linkat(fd, "", folderFd, name.constData(), AT_EMPTY_PATH) == 0;
  const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
  return ::linkat(AT_FDCWD, proc.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// A file without a name in the folder, or -1 (the file system cannot make one).
int openAnonymous(int folderFd) { return ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

// Links the file open as fd to a new temporary name of the folder made from prefix, which it
// receives; the file is locked first, so that no cleaner takes it for a dead writer's.
bool linkAnonymousAsTemporary(int fd, int folderFd, const QByteArray& prefix, LinkWay way, QByteArray& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (retryingFlock(fd, LOCK_EX | LOCK_NB) != 0) return failWithErrno();
  auto* random = QRandomGenerator::global();
  for (int attempt = 0; attempt < 100; ++attempt) {
    QByteArray candidate = prefix;
    for (int i = 0; i < int(kTemporarySuffixLength); ++i) candidate += kLetters[random->bounded(int(sizeof kLetters - 1))];
    if (linkAnonymous(fd, folderFd, candidate, way)) {
      name = candidate;
      return true;
    }
    if (errno != EEXIST) return failWithErrno();
  }
  return failWith(EEXIST);
}

// The way files without a name can be linked here, found out once by linking a file of the
// folder under a temporary name and removing it again; None where neither way works.
LinkWay linkWayIn(int folderFd) {
  LinkWay way = anonymousLinkWay.load();
  if (way != LinkWay::Unknown) return way;
  for (const LinkWay candidate : {LinkWay::ByDescriptor, LinkWay::ThroughProc}) {
    const int probe = openAnonymous(folderFd);
    if (probe < 0) return LinkWay::None;  // this file system makes none; another may
    QByteArray name;
    const bool linked = linkAnonymousAsTemporary(probe, folderFd, QByteArrayLiteral(".link-probe") + kCopyMarker, candidate, name);
    if (linked) ::unlinkat(folderFd, name.constData(), 0);
    ::close(probe);
    if (linked) {
      anonymousLinkWay = candidate;
      return candidate;
    }
  }
  anonymousLinkWay = LinkWay::None;
  return LinkWay::None;
}

// A file that another open holds locked may not be deleted or renamed, as on Windows. Holds an
// exclusive lock on a regular file for as long as it lives, so nobody takes the file in between.
class RemovalGuard {
 public:
  RemovalGuard(int dirFd, const QByteArray& native) {
    fd_ = ::openat(dirFd, native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    // Without read permission nothing of ours can hold the file either; go ahead unguarded.
    if (fd_ < 0) return;
    if (retryingFlock(fd_, LOCK_EX | LOCK_NB) != 0) blocked_ = errno == EWOULDBLOCK;
  }
  ~RemovalGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  RemovalGuard(const RemovalGuard&) = delete;
  RemovalGuard& operator=(const RemovalGuard&) = delete;
  bool blocked() const { return blocked_; }

 private:
  int fd_ = -1;
  bool blocked_ = false;
};

bool writeAll(int fd, const char* data, qint64 count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, size_t(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= n;
  }
  return true;
}

bool deleteAt(int dirFd, const QByteArray& native) {
  struct stat st {};
  if (::fstatat(dirFd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failWithErrno();
  if (S_ISDIR(st.st_mode)) return failWith(EISDIR);
  if (S_ISREG(st.st_mode) && isReadOnlyMode(st.st_mode)) return failWith(EACCES);
  const RemovalGuard guard(dirFd, native);
  if (guard.blocked()) return failWith(kErrorSharingViolation);
  return ::unlinkat(dirFd, native.constData(), 0) == 0 || failWithErrno();
}

// Copies the whole content of the open source into place at target, as a PendingFile.
bool copyIntoPlace(File& source, const QString& target, bool noReplace) {
  PendingFile pending = PendingFile::create(target, !noReplace);
  if (!pending.isOpen()) return false;
  bool readFailed = false;
  for (;;) {
    const qint64 moved = pending.copyFrom(source, 1 << 20, readFailed);
    if (moved == 0) break;
    if (moved < 0) return false;
  }
  return pending.commit(source);
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File File::open(const QString& path, FileAccess access, FileShare share, FileCreation creation) {
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) {
    failWith(ENOENT);
    return {};
  }
  return openAt(AT_FDCWD, native, access, share, creation, 0);
}

File File::openRegular(const QString& path, FileShare share) {
  // The open itself is non-blocking (openAt); what it opened is looked at before anything is read.
  File file = open(path, FileAccess::Read, share, FileCreation::OpenExisting);
  if (!file.isOpen()) return file;
  struct stat st {};
  if (::fstat(file.fd_, &st) != 0) {
    failWithErrno();
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    failWith(kErrorNotRegularFile);
    return {};
  }
  return file;
}

File File::openAt(int dirFd, const QByteArray& native, FileAccess access, FileShare share, FileCreation creation,
                  int extraFlags) {
  int flags = O_CLOEXEC | O_NONBLOCK | extraFlags;  // non-blocking only so that a FIFO cannot hang the open
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  switch (creation) {
    case FileCreation::OpenExisting: break;
    case FileCreation::OpenAlways:
    case FileCreation::CreateAlways: flags |= O_CREAT; break;
    case FileCreation::CreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  // Never O_TRUNC: a file is emptied only after its lock is held, so an open that loses the race
  // for the lock cannot empty a file another process is working on.
  int fd;
  do {
    fd = ::openat(dirFd, native.constData(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failWithErrno();
    return {};
  }
  File file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failWithErrno();
    return {};
  }
  // O_NONBLOCK means nothing to a regular file; anything else reads and writes blocking again. The
  // status flags are the open's own, so they need not be read back first.
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (S_ISDIR(st.st_mode)) {
    failWith(EISDIR);
    return {};
  }
  if (access != FileAccess::Read && S_ISREG(st.st_mode) && isReadOnlyMode(st.st_mode)) {
    failWith(EACCES);
    return {};
  }
  if (!takeShareLock(fd, share)) return {};
  if (creation == FileCreation::CreateAlways && S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    failWithErrno();
    return {};
  }
  return file;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

qint64 File::read(void* buffer, qint64 count) {
  if (fd_ < 0) return failWith(EBADF), -1;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size_t(count));
    if (n >= 0) return n;
    if (errno != EINTR) return failWithErrno(), -1;
  }
}

qint64 File::write(const void* buffer, qint64 count) {
  if (fd_ < 0) return failWith(EBADF), -1;
  const char* data = static_cast<const char*>(buffer);
  qint64 written = 0;
  while (written < count) {
    const ssize_t n = ::write(fd_, data + written, size_t(count - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      failWithErrno();
      return written > 0 ? written : -1;
    }
    written += n;
  }
  return written;
}

qint64 File::seek(qint64 offset, SeekFrom from) {
  if (fd_ < 0) return failWith(EBADF), -1;
  const int whence = from == SeekFrom::Beginning ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(fd_, off_t(offset), whence);
  if (position < 0) return failWithErrno(), -1;
  return position;
}

qint64 File::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return failWithErrno(), -1;
  return st.st_size;
}

bool File::resize(qint64 newSize) {
  if (fd_ < 0) return failWith(EBADF);
  return ::ftruncate(fd_, off_t(newSize)) == 0 || failWithErrno();
}

bool File::sync() {
  if (fd_ < 0) return failWith(EBADF);
  return ::fsync(fd_) == 0 || failWithErrno();
}

std::optional<FileStatus> fileStatus(const QString& path) {
  struct stat st {};
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT), std::nullopt;
  if (::stat(native.constData(), &st) != 0) return failWithErrno(), std::nullopt;
  return statusOf(st);
}

bool isSymbolicLink(const QString& path) {
  QByteArray native = nativeName(path);
  while (native.size() > 1 && native.endsWith('/')) native.chop(1);
  struct stat st {};
  return !native.isEmpty() && ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

int fileAttributes(const QString& path) {
  const auto status = fileStatus(path);
  return status ? status->attributes : -1;
}

bool setReadOnly(const QString& path, bool readOnly) {
  const QByteArray native = nativeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) return failWithErrno();
  const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
  return ::chmod(native.constData(), mode & 07777) == 0 || failWithErrno();
}

bool setLastWriteTime(const QString& path, const QDateTime& time) {
  const qint64 ms = time.toMSecsSinceEpoch();
  const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
  return ::utimensat(AT_FDCWD, nativeName(path).constData(), times, 0) == 0 || failWithErrno();
}

bool deleteFile(const QString& path) {
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT);
  return deleteAt(AT_FDCWD, native);
}

bool renameFile(const QString& oldPath, const QString& newPath) {
  const QByteArray from = nativeName(oldPath);
  const QByteArray to = nativeName(newPath);
  if (from.isEmpty() || to.isEmpty()) return failWith(ENOENT);
  struct stat st {};
  if (::lstat(from.constData(), &st) != 0) return failWithErrno();
  const RemovalGuard guard(AT_FDCWD, from);
  if (guard.blocked()) return failWith(kErrorSharingViolation);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: a hard link fails on an existing target, the
    // same guarantee for files; a folder is renamed after a check.
    if (!S_ISDIR(st.st_mode)) {
      if (::link(from.constData(), to.constData()) != 0) return failWithErrno();
      return ::unlink(from.constData()) == 0 || failWithErrno();
    }
    struct stat target {};
    if (::lstat(to.constData(), &target) == 0) return failWith(EEXIST);
    return ::rename(from.constData(), to.constData()) == 0 || failWithErrno();
  }
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return failWithErrno();
  // Another file system: a file moves as a copy followed by deleting the source. The guard holds
  // the source's lock, so the copy reads it without one.
  File source = File::open(oldPath, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting);
  if (!source.isOpen() || !copyIntoPlace(source, newPath, true)) return false;
  source.close();
  return ::unlink(from.constData()) == 0 || failWithErrno();
}

bool linkFile(const QString& existing, const QString& newName) {
  const QByteArray from = nativeName(existing);
  const QByteArray to = nativeName(newName);
  if (from.isEmpty() || to.isEmpty()) return failWith(ENOENT);
  return ::link(from.constData(), to.constData()) == 0 || failWithErrno();
}

bool renameOver(const QString& source, const QString& target) {
  const QByteArray from = nativeName(source);
  const QByteArray to = nativeName(target);
  if (from.isEmpty() || to.isEmpty()) return failWith(ENOENT);
  const RemovalGuard guard(AT_FDCWD, to);
  if (guard.blocked()) return failWith(kErrorSharingViolation);
  return ::rename(from.constData(), to.constData()) == 0 || failWithErrno();
}

bool copyFile(const QString& source, const QString& target, bool failIfExists) {
  File from = File::open(source, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting);
  if (!from.isOpen()) return false;
  return copyIntoPlace(from, target, failIfExists);
}

bool createDirectory(const QString& path) {
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT);
  return ::mkdir(native.constData(), 0777) == 0 || failWithErrno();
}

bool removeDirectory(const QString& path) {
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT);
  return ::rmdir(native.constData()) == 0 || failWithErrno();
}

QString currentDirectory() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return failWithErrno(), QString();
  return QFile::decodeName(buffer);
}

QString absolutePath(const QString& path) {
  const QString given = toFileSystemPath(path);
  if (given.isEmpty()) return currentDirectory();
  const QString joined = given.startsWith(QLatin1Char('/')) ? given : currentDirectory() + QLatin1Char('/') + given;
  QString result = QDir::cleanPath(joined);
  if (given.endsWith(QLatin1Char('/')) && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), copiesSwept_(other.copiesSwept_) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    copiesSwept_ = other.copiesSwept_;
  }
  return *this;
}

void OpenFolder::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

OpenFolder OpenFolder::open(const QString& path) {
  const QByteArray native = nativeName(path);
  if (native.isEmpty()) return failWith(ENOENT), OpenFolder();
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failWithErrno(), OpenFolder();
  return OpenFolder(fd);
}

OpenFolder OpenFolder::openFollowingRootsLinks(const QString& path) {
  const QByteArray native = nativeName(path);
  if (!native.startsWith('/')) return failWith(EINVAL), OpenFolder();
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failWithErrno(), OpenFolder();
  OpenFolder current(fd);
  for (const QByteArray& name : native.split('/')) {
    if (name.isEmpty() || name == ".") continue;
    int next = ::openat(current.fd_, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      const int refusal = errno;
      struct stat link {};
      struct stat folder {};
      // A link root made where no one else may put or swap one: the system's own.
      if (::fstatat(current.fd_, name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
          link.st_uid == 0 && ::fstat(current.fd_, &folder) == 0 && folder.st_uid == 0 && (folder.st_mode & 022) == 0)
        next = ::openat(current.fd_, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      else
        errno = refusal == ENOTDIR && S_ISLNK(link.st_mode) ? ELOOP : refusal;
    }
    if (next < 0) return failWithErrno(), OpenFolder();
    current = OpenFolder(next);
  }
  return current;
}

QList<QByteArray> OpenFolder::entryNames() const {
  QList<QByteArray> names;
  const int listing = isOpen() ? ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (entries == nullptr) {
    if (listing >= 0) ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names << name;
  }
  ::closedir(entries);
  return names;
}

OpenFolder OpenFolder::subFolder(const QByteArray& name) const {
  if (!isOpen()) return failWith(EBADF), OpenFolder();
  if (!isEntryName(name)) return failWith(EINVAL), OpenFolder();
  const int fd = ::openat(fd_, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return failWithErrno(), OpenFolder();
  return OpenFolder(fd);
}

OpenFolder OpenFolder::makeSubFolder(const QByteArray& name, uint mode) const {
  if (isOpen() && isEntryName(name) && ::mkdirat(fd_, name.constData(), mode_t(mode)) != 0 && errno != EEXIST)
    return failWithErrno(), OpenFolder();
  return subFolder(name);
}

std::optional<FileStatus> OpenFolder::entryStatus(const QByteArray& name, bool followLink) const {
  if (!isOpen()) return failWith(EBADF), std::nullopt;
  if (!isEntryName(name)) return failWith(EINVAL), std::nullopt;
  struct stat st {};
  if (::fstatat(fd_, name.constData(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return failWithErrno(), std::nullopt;
  return statusOf(st);
}

File OpenFolder::openFile(const QByteArray& name, FileAccess access, FileShare share, bool followLink) const {
  if (!isOpen()) return failWith(EBADF), File();
  if (!isEntryName(name)) return failWith(EINVAL), File();
  return File::openAt(fd_, name, access, share, FileCreation::OpenExisting, followLink ? 0 : O_NOFOLLOW);
}

bool OpenFolder::deleteFile(const QByteArray& name) const {
  if (!isOpen()) return failWith(EBADF);
  if (!isEntryName(name)) return failWith(EINVAL);
  return deleteAt(fd_, name);
}

bool OpenFolder::removeFolder(const QByteArray& name) const {
  if (!isOpen()) return failWith(EBADF);
  if (!isEntryName(name)) return failWith(EINVAL);
  return ::unlinkat(fd_, name.constData(), AT_REMOVEDIR) == 0 || failWithErrno();
}

void OpenFolder::clearDeadCopies() const {
  if (!isOpen() || copiesSwept_) return;
  removeAbandonedTemporaries(fd_, isCopyTemporaryName);
  copiesSwept_ = true;
}

bool OpenFolder::holds(const File& file) const {
  const QByteArray folder = pathOfDescriptor(fd_);
  const QByteArray path = pathOfDescriptor(file.handle());
  if (!folder.startsWith('/') || !path.startsWith('/')) return false;
  return folder == "/" || path.startsWith(folder + '/');
}

PendingFile::PendingFile(PendingFile&& other) noexcept { *this = std::move(other); }

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    folderFd_ = std::exchange(other.folderFd_, -1);
    temporary_ = std::move(other.temporary_);
    target_ = std::move(other.target_);
    heldTarget_ = std::move(other.heldTarget_);
    buffer_ = std::move(other.buffer_);
    kernelCopy_ = other.kernelCopy_;
    replaceExisting_ = other.replaceExisting_;
    linkWay_ = std::exchange(other.linkWay_, 0);
    settled_ = std::exchange(other.settled_, false);
  }
  return *this;
}

PendingFile PendingFile::create(const QString& target, bool replaceExisting) {
  const QByteArray native = nativeName(target);
  if (native.isEmpty() || native.endsWith('/')) return failWith(native.isEmpty() ? ENOENT : EISDIR), PendingFile();
  const qsizetype slash = native.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failWithErrno(), PendingFile();
  OpenFolder open(fd);
  // A folder is cleared of dead copies once per process: a copy of many files into one folder,
  // file by file by path, would otherwise list the whole folder again for every file.
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  static std::mutex sweptLock;
  static std::set<std::pair<dev_t, ino_t>> swept;
  if (known) {
    const std::lock_guard<std::mutex> guard(sweptLock);
    open.copiesSwept_ = swept.count(id) > 0;
  }
  PendingFile pending = create(open, native.mid(slash + 1), replaceExisting);
  if (known && open.copiesSwept_) {
    const std::lock_guard<std::mutex> guard(sweptLock);
    swept.insert(id);
  }
  return pending;
}

PendingFile PendingFile::create(const OpenFolder& folder, const QByteArray& name, bool replaceExisting) {
  PendingFile pending;
  if (!folder.isOpen() || !isEntryName(name)) {
    failWith(folder.isOpen() ? EINVAL : EBADF);
    return pending;
  }
  folder.clearDeadCopies();
  struct stat st {};
  const bool exists = ::fstatat(folder.fd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    if (!replaceExisting) {
      failWith(EEXIST);
      return pending;
    }
    // Refuses a read-only target, a folder, or one held by someone else, and keeps others off
    // it until it is replaced. A link is not opened: the rename replaces the link itself.
    if (!S_ISLNK(st.st_mode)) {
      pending.heldTarget_ =
          File::openAt(folder.fd_, name, FileAccess::Write, FileShare::Exclusive, FileCreation::OpenExisting, O_NOFOLLOW);
      if (!pending.heldTarget_.isOpen()) return pending;
    }
  }
  pending.folderFd_ = ::fcntl(folder.fd_, F_DUPFD_CLOEXEC, 0);
  if (pending.folderFd_ < 0) {
    failWithErrno();
    pending.discard();
    return pending;
  }
  // A new file is written without a name and linked to its name when whole: nothing is seen
  // before, and a killed writer leaves nothing behind. One that replaces a file goes by a
  // temporary name, renamed over the target.
  if (!exists) {
    const LinkWay way = linkWayIn(pending.folderFd_);
    if (way != LinkWay::None) {
      pending.fd_ = openAnonymous(pending.folderFd_);
      if (pending.fd_ >= 0) pending.linkWay_ = int(way);
    }
  }
  if (pending.fd_ < 0) pending.fd_ = createTemporaryFile(pending.folderFd_, copyTemporaryPrefix(name), pending.temporary_);
  if (pending.fd_ < 0) {
    const Error error = lastError();
    pending.discard();
    setLastError(error);
    return pending;
  }
  pending.target_ = name;
  pending.replaceExisting_ = replaceExisting;
  return pending;
}

qint64 PendingFile::write(const void* buffer, qint64 count) {
  if (fd_ < 0) return failWith(EBADF), -1;
  return writeAll(fd_, static_cast<const char*>(buffer), count) ? count : (failWithErrno(), -1);
}

qint64 PendingFile::copyFrom(File& source, qint64 count, bool& readFailed) {
  readFailed = false;
  if (fd_ < 0 || !source.isOpen()) return failWith(EBADF), -1;
  while (kernelCopy_) {
    const ssize_t n = ::copy_file_range(source.handle(), nullptr, fd_, nullptr, size_t(count), 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM ||
        errno == ETXTBSY) {
      // File systems (or kinds of files) the kernel cannot copy between: through a buffer.
      kernelCopy_ = false;
      break;
    }
    // The kernel does not say which side failed; a full or read-only disk is the target's.
    const int error = errno;
    readFailed = !(error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS);
    return failWith(error), -1;
  }
  // A step through memory needs no more than a few buffers' worth at a time.
  const qint64 step = qMin<qint64>(count, 1 << 20);
  if (buffer_.size() < step) buffer_.resize(step);
  const qint64 got = source.read(buffer_.data(), step);
  if (got < 0) {
    readFailed = true;
    return -1;
  }
  return got == 0 ? 0 : write(buffer_.constData(), got);
}

void PendingFile::preallocate(qint64 size) {
  if (fd_ >= 0 && size > 0) ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
}

bool PendingFile::commit(const File& source) { return settle(source) && commit(); }

bool PendingFile::settle(const File& source) {
  if (fd_ < 0) return failWith(EBADF);
  struct stat sourceStat {};
  if (::fstat(source.handle(), &sourceStat) != 0) {
    setLastError(errno);
    discard();
    return false;
  }
  return settleAs(copyMode(sourceStat.st_mode), sourceStat.st_mtim);
}

bool PendingFile::commit(const std::optional<QDateTime>& lastWrite, unsigned sourceMode) {
  if (fd_ < 0) return failWith(EBADF);
  struct timespec time {0, UTIME_NOW};
  if (lastWrite && lastWrite->isValid()) {
    const qint64 ms = lastWrite->toMSecsSinceEpoch();
    time.tv_sec = time_t(ms / 1000);
    time.tv_nsec = long((ms % 1000) * 1000000);
    if (time.tv_nsec < 0) {
      time.tv_sec -= 1;
      time.tv_nsec += 1000000000L;
    }
  }
  return commitAs(copyMode(mode_t(sourceMode)), time);
}

bool PendingFile::settleAs(unsigned mode, const struct timespec& lastWrite) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, lastWrite};
  if (::fchmod(fd_, mode_t(mode)) != 0 || ::futimens(fd_, times) != 0) {
    setLastError(errno);
    discard();
    return false;
  }
  settled_ = true;
  return true;
}

bool PendingFile::commitAs(unsigned mode, const struct timespec& lastWrite) {
  return settleAs(mode, lastWrite) && commit();
}

bool PendingFile::commit() {
  if (fd_ < 0 || !settled_) return failWith(EBADF);
  if (linkWay_ != 0) return commitAnonymous();
  // The temporary file keeps its lock until it has its final name, so that nobody takes it for
  // a dead writer's: a second descriptor holds the lock while the first is closed (the close
  // reports a failed write-back).
  const int lock = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  bool ok = lock >= 0 || failWithErrno();
  if (::close(std::exchange(fd_, -1)) != 0 && ok) ok = failWithErrno();
  if (ok) {
    const int renamed =
        replaceExisting_
            ? ::renameat(folderFd_, temporary_.constData(), folderFd_, target_.constData())
            : ::renameat2(folderFd_, temporary_.constData(), folderFd_, target_.constData(), RENAME_NOREPLACE);
    if (renamed == 0)
      temporary_.clear();
    else
      ok = failWithErrno();
  }
  discard();  // after a failure the temporary file goes while the second descriptor still locks it
  if (lock >= 0) ::close(lock);
  return ok;
}

bool PendingFile::commitAnonymous() {
  const auto way = LinkWay(linkWay_);
  bool ok = linkAnonymous(fd_, folderFd_, target_, way);
  if (!ok && errno == EEXIST && replaceExisting_) {
    // A file took the name meanwhile: replaced, as a rename over it would be.
    ok = linkAnonymousAsTemporary(fd_, folderFd_, copyTemporaryPrefix(target_), way, temporary_) &&
         (::renameat(folderFd_, temporary_.constData(), folderFd_, target_.constData()) == 0 || failWithErrno());
    if (ok) temporary_.clear();
  } else if (!ok) {
    failWithErrno();
  }
  // A close that reports a failed write-back takes the file off its name again.
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    ok = failWithErrno();
    const Error error = lastError();
    ::unlinkat(folderFd_, target_.constData(), 0);
    setLastError(error);
  }
  discard();  // a temporary name given on the way goes
  return ok;
}

void PendingFile::discard() {
  if (!temporary_.isEmpty()) {
    const Error error = lastError();
    ::unlinkat(folderFd_, temporary_.constData(), 0);
    setLastError(error);
    temporary_.clear();
  }
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (folderFd_ >= 0) ::close(std::exchange(folderFd_, -1));
  heldTarget_.close();
  linkWay_ = 0;
  settled_ = false;
}

DirectorySearch::DirectorySearch(const QString& folder, const QString& mask, int attributeFilter)
    : DirectorySearch(OpenFolder::open(folder.isEmpty() ? QStringLiteral(".") : folder), mask, attributeFilter) {}

DirectorySearch::DirectorySearch(const OpenFolder& folder, const QString& mask, int attributeFilter) {
  if (!folder.isOpen()) return;  // the last error is the open's
  // A listing of its own, so that every search of the folder starts at its first entry.
  const int listing = ::openat(folder.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!dir) {
    failWithErrno();
    if (listing >= 0) ::close(listing);
    return;
  }
  valid_ = true;
  const int excluded = ~attributeFilter & (kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  const int dirFd = ::dirfd(dir);
  std::optional<bool> root;
  const auto isRoot = [&] {
    struct stat self {};
    struct stat top {};
    if (!root)
      root = ::fstat(dirFd, &self) == 0 && ::stat("/", &top) == 0 && self.st_dev == top.st_dev &&
             self.st_ino == top.st_ino;
    return *root;
  };
  QList<DirectoryEntry> dots;
  while (const dirent* item = ::readdir(dir)) {
    const QString name = QFile::decodeName(item->d_name);
    const bool isDot = name == QLatin1String(".") || name == QLatin1String("..");
    // Windows lists "." and ".." in every folder but a root.
    if (isDot && isRoot()) continue;
    if (!matchesFileMask(name, mask)) continue;
    struct stat st {};
    DirectoryEntry entry;
    entry.name = name;
    entry.nativeName = item->d_name;
    // The folder's own record tells a link on most file systems; only others need a look.
    struct stat link {};
    const bool isLink = item->d_type == DT_LNK ||
                        (item->d_type == DT_UNKNOWN && ::fstatat(dirFd, item->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(link.st_mode));
    if (::fstatat(dirFd, item->d_name, &st, 0) == 0) {
      entry.attributes = attributesOf(st) | (isLink ? kAttributeReparsePoint : 0);
      entry.size = S_ISREG(st.st_mode) ? st.st_size : 0;
      entry.lastWrite = fileTimeOf(st.st_mtim);
    } else if (isLink && ::fstatat(dirFd, item->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0) {
      // A dangling link: nothing a normal search wants.
      entry.attributes = kAttributeSystem | kAttributeReparsePoint;
      entry.lastWrite = fileTimeOf(link.st_mtim);
    } else {
      continue;
    }
    if (entry.attributes & excluded) continue;
    (isDot ? dots : entries_).append(entry);
  }
  ::closedir(dir);
  std::sort(dots.begin(), dots.end(), [](const auto& a, const auto& b) { return a.name.size() < b.name.size(); });
  std::vector<std::pair<QString, qsizetype>> keys;
  keys.reserve(size_t(entries_.size()));
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    QString key = entries_.at(i).name;
    for (QChar& c : key) c = c.toUpper();
    keys.emplace_back(std::move(key), i);
  }
  std::sort(keys.begin(), keys.end(), [this](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : entries_.at(a.second).name < entries_.at(b.second).name;
  });
  QList<DirectoryEntry> sorted = dots;
  sorted.reserve(dots.size() + entries_.size());
  for (const auto& key : keys) sorted.append(entries_.at(key.second));
  entries_ = std::move(sorted);
}

std::optional<DirectoryEntry> DirectorySearch::next() {
  if (index_ >= entries_.size()) return failWith(ENOENT), std::nullopt;
  return entries_.at(index_++);
}

}  // namespace platform
