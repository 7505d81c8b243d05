#include "platform/TemporaryFiles.h"

#include "platform/LastError.h"
#include "platform/PosixFiles.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int createHeldTemporary(QByteArray& pattern) {
  const QByteArray original = pattern;
  for (int attempt = 0; attempt < 16; ++attempt) {
    pattern = original;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return failWithErrno(), -1;
    if (retryingFlock(fd, LOCK_EX) != 0) {
      setLastError(errno);
      ::unlink(pattern.constData());
      ::close(fd);
      return -1;
    }
    // A cleaner that opened the new file before the lock was on took it for a leftover and
    // removed it while holding it: the name is gone, make another.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  return failWith(EEXIST), -1;
}

void removeStaleTemporaries(const QByteArray& folder, const std::function<bool(QByteArrayView name)>& isTemporary) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporary(QByteArrayView(entry->d_name))) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // Removed while this process holds the lock, so a writer that created the file just now finds
    // its name gone once it gets the lock.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && retryingFlock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

bool hasTemporaryEnding(QByteArrayView name, QByteArrayView marker) {
  if (name.size() < marker.size() + 6 || !name.chopped(6).endsWith(marker)) return false;
  for (const char c : name.last(6))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace platform
