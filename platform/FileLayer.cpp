#include "platform/FileLayer.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/PosixFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <utility>
#include <vector>
#include <cerrno>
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

QDateTime toDateTime(const struct timespec& time) {
  return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

int attributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttributeDirectory;
  int attributes = S_ISREG(st.st_mode) ? kAttributeArchive : kAttributeSystem;
  if (isReadOnlyMode(st.st_mode)) attributes |= kAttributeReadOnly;
  return attributes;
}

// A file that another open holds locked may not be deleted or renamed, as on Windows. Holds an
// exclusive lock on a regular file for as long as it lives, so nobody takes the file in between.
class RemovalGuard {
 public:
  explicit RemovalGuard(const QByteArray& native) {
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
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

// Removes a temporary file after a failure, keeping the failure's error.
bool discardTemporary(const QByteArray& temporary) {
  const int error = lastError();
  ::unlink(temporary.constData());
  return failWith(error);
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
  int flags = O_CLOEXEC | O_NONBLOCK;  // non-blocking only so that a FIFO cannot hang the open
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
    fd = ::open(native.constData(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failWithErrno();
    return {};
  }
  File file(fd);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failWithErrno();
    return {};
  }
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

qint64 File::seek(qint64 offset, int whence) {
  if (fd_ < 0) return failWith(EBADF), -1;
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
  FileStatus status;
  status.isDirectory = S_ISDIR(st.st_mode);
  status.isRegular = S_ISREG(st.st_mode);
  status.size = st.st_size;
  status.lastWrite = toDateTime(st.st_mtim);
  status.mode = st.st_mode & 07777;
  status.attributes = attributesOf(st);
  return status;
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
  struct stat st {};
  if (native.isEmpty()) return failWith(ENOENT);
  if (::lstat(native.constData(), &st) != 0) return failWithErrno();
  if (S_ISDIR(st.st_mode)) return failWith(EISDIR);
  if (S_ISREG(st.st_mode) && isReadOnlyMode(st.st_mode)) return failWith(EACCES);
  const RemovalGuard guard(native);
  if (guard.blocked()) return failWith(kErrorSharingViolation);
  return ::unlink(native.constData()) == 0 || failWithErrno();
}

bool renameFile(const QString& oldPath, const QString& newPath) {
  const QByteArray from = nativeName(oldPath);
  const QByteArray to = nativeName(newPath);
  if (from.isEmpty() || to.isEmpty()) return failWith(ENOENT);
  struct stat st {};
  if (::lstat(from.constData(), &st) != 0) return failWithErrno();
  const RemovalGuard guard(from);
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

PendingFile::PendingFile(PendingFile&& other) noexcept { *this = std::move(other); }

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    temporary_ = std::move(other.temporary_);
    target_ = std::move(other.target_);
    heldTarget_ = std::move(other.heldTarget_);
    buffer_ = std::move(other.buffer_);
    kernelCopy_ = other.kernelCopy_;
    replaceExisting_ = other.replaceExisting_;
  }
  return *this;
}

PendingFile PendingFile::create(const QString& target, bool replaceExisting) {
  PendingFile pending;
  const QByteArray native = nativeName(target);
  if (native.isEmpty() || native.endsWith('/')) {
    failWith(native.isEmpty() ? ENOENT : EISDIR);
    return pending;
  }
  struct stat st {};
  if (::stat(native.constData(), &st) == 0) {
    if (!replaceExisting) {
      failWith(EEXIST);
      return pending;
    }
    // Refuses a read-only target, a folder, or one held by someone else, and keeps others off
    // it until it is replaced.
    pending.heldTarget_ = File::open(target, FileAccess::Write, FileShare::Exclusive, FileCreation::OpenExisting);
    if (!pending.heldTarget_.isOpen()) return pending;
  }
  const QByteArray base = native.mid(native.lastIndexOf('/') + 1);
  QByteArray temporary = folderOf(native) + "/." + base + ".copy.XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    failWithErrno();
    pending.heldTarget_.close();
    return pending;
  }
  pending.fd_ = fd;
  pending.temporary_ = temporary;
  pending.target_ = native;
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

bool PendingFile::commit(const File& source) {
  if (fd_ < 0) return failWith(EBADF);
  struct stat sourceStat {};
  bool ok = ::fstat(source.handle(), &sourceStat) == 0;
  if (ok) {
    const mode_t mode = (sourceStat.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) ? 0755 : 0644;
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
    ok = ::fchmod(fd_, mode) == 0 && ::futimens(fd_, times) == 0;
  }
  if (!ok) setLastError(errno);
  if (::close(std::exchange(fd_, -1)) != 0 && ok) ok = failWithErrno();
  if (ok) {
    const int renamed = replaceExisting_ ? ::rename(temporary_.constData(), target_.constData())
                                         : ::renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD,
                                                       target_.constData(), RENAME_NOREPLACE);
    if (renamed != 0) ok = failWithErrno();
  }
  if (!ok) {
    discardTemporary(temporary_);
  }
  temporary_.clear();
  heldTarget_.close();
  return ok;
}

void PendingFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.isEmpty()) {
    const int error = lastError();
    ::unlink(temporary_.constData());
    setLastError(error);
    temporary_.clear();
  }
  heldTarget_.close();
}

DirectorySearch::DirectorySearch(const QString& folder, const QString& mask, int attributeFilter) {
  const QString fileSystemFolder = toFileSystemPath(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QByteArray native = QFile::encodeName(fileSystemFolder);
  DIR* dir = ::opendir(native.constData());
  if (!dir) {
    failWithErrno();
    return;
  }
  valid_ = true;
  const int excluded = ~attributeFilter & (kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  const int dirFd = ::dirfd(dir);
  std::optional<bool> root;
  const auto isRoot = [&] {
    if (!root) root = QDir::cleanPath(QDir(fileSystemFolder).absolutePath()) == QLatin1String("/");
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
    // The folder's own record tells a link on most file systems; only others need a look.
    struct stat link {};
    const bool isLink = item->d_type == DT_LNK ||
                        (item->d_type == DT_UNKNOWN && ::fstatat(dirFd, item->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(link.st_mode));
    if (::fstatat(dirFd, item->d_name, &st, 0) == 0) {
      entry.attributes = attributesOf(st) | (isLink ? kAttributeReparsePoint : 0);
      entry.size = S_ISREG(st.st_mode) ? st.st_size : 0;
      entry.lastWrite = toDateTime(st.st_mtim);
    } else if (isLink && ::fstatat(dirFd, item->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0) {
      // A dangling link: nothing a normal search wants.
      entry.attributes = kAttributeSystem | kAttributeReparsePoint;
      entry.lastWrite = toDateTime(link.st_mtim);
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
