/*
 * Creates files relative to one open folder and reads whole files by their size, retrying each
 * call the kernel interrupted (EINTR). A CreateFolder keeps the folder's descriptor from
 * construction to destruction, and each createWith opens its name relative to it.
 */
#include "platform/SmallFiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

CreateFolder::CreateFolder(const QString& path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CreateFolder::~CreateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

CreateFolder::Result CreateFolder::createWith(const char* name, const char* data, qint64 count) const {
  int fd;
  do {
    // O_EXCL fails on any existing name, links included, so nothing already there is overwritten.
    fd = ::openat(fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Result::NotCreated;
  qint64 done = 0;
  while (done < count) {
    const ssize_t written = ::write(fd, data + done, size_t(count - done));
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes ends the attempt like an error.
    if (written <= 0) break;
    done += written;
  }
  return ::close(fd) != 0 || done != count ? Result::NotWritten : Result::Written;
}

bool readWholeFile(const QString& path, QByteArray& content) {
  content.clear();
  int fd;
  do {
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const qsizetype size = S_ISREG(st.st_mode) ? qsizetype(st.st_size) : 0;
  // A regular file's size is read in one call; anything else, or a regular file showing size 0 (as
  // proc files do), starts at 64 KiB and doubles when full: 64, 128, 256 KiB.
  content.resize(size > 0 ? size : 64 << 10);
  qsizetype done = 0;
  bool ok = true;
  for (;;) {
    if (done == content.size()) {
      if (size > 0) break;
      content.resize(content.size() * 2);
    }
    const ssize_t n = ::read(fd, content.data() + done, size_t(content.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  content.resize(ok ? done : 0);
  return ok;
}

}  // namespace platform
