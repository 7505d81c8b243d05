#include "platform/RecordLockFile.h"

#include "platform/PathConvention.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(platform::toFileSystemPath(path)); }

int openRetrying(const QByteArray& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The whole file, as one record lock of the open.
bool lockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// The open still names the file the path names.
bool stillNamed(int fd, const QByteArray& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// Creates the file for everybody, whatever the umask: a lock file another user cannot open for
// writing would keep that user's writers out for good.
int openCreating(const QByteArray& name) {
  const int fd = openRetrying(name, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    ::fchmod(fd, 0666);
    return fd;
  }
  return errno == EEXIST ? openRetrying(name, O_RDWR) : -1;
}

}  // namespace

RecordLockFile& RecordLockFile::operator=(RecordLockFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

RecordLockFile RecordLockFile::openShared(const QString& path) {
  const QByteArray name = native(path);
  const int fd = openRetrying(name, O_RDONLY);
  if (fd < 0) return {};
  if (lockWhole(fd, F_RDLCK) && stillNamed(fd, name)) return {fd, path};
  ::close(fd);
  return {};
}

RecordLockFile RecordLockFile::openExclusive(const QString& path) {
  const QByteArray name = native(path);
  // A file that a stale-file sweep deleted between our open and our lock is made anew; more than
  // a few rounds of that mean somebody else is busy with it.
  for (int round = 0; round < 3; ++round) {
    const int fd = openCreating(name);
    if (fd < 0) return {};
    if (!lockWhole(fd, F_WRLCK)) {
      ::close(fd);
      return {};
    }
    if (stillNamed(fd, name)) return {fd, path};
    ::close(fd);
  }
  return {};
}

bool RecordLockFile::createEmpty(const QString& path) {
  const QByteArray name = native(path);
  const int fd = openCreating(name);
  if (fd >= 0) ::close(fd);
  return ::access(name.constData(), F_OK) == 0;
}

bool RecordLockFile::isHeldByOther(const QString& path) {
  const QByteArray name = native(path);
  int fd = openRetrying(name, O_RDWR);
  if (fd >= 0) {
    if (!lockWhole(fd, F_WRLCK)) {
      ::close(fd);
      return true;
    }
    // Ours now, so nobody can take it while it goes; one that is no longer the named file was
    // deleted by someone else already.
    if (stillNamed(fd, name)) ::unlink(name.constData());
    ::close(fd);
    return false;
  }
  if (errno == ENOENT) return false;
  // Not writable for us (a read-only folder, another user's file): only ask.
  fd = openRetrying(name, O_RDONLY);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void RecordLockFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RecordLockFile::closeAndDelete() {
  if (fd_ >= 0 && stillNamed(fd_, native(path_))) ::unlink(native(path_).constData());
  close();
}

}  // namespace platform
