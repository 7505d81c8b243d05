/*
 * Creates flock-held temporary files under random names in a folder, and removes those whose lock
 * can be taken. createTemporaryFile tries fresh endings from randomNameEnding, and
 * createHeldTemporary splits a path pattern into folder and prefix for it.
 * removeAbandonedTemporaries lists the matching names first. Then removeAbandonedTemporary locks
 * each one, checks that its name still leads to the opened file, and unlinks it.
 */
#include "platform/TemporaryFiles.h"

#include "platform/LastError.h"
#include "platform/PosixFiles.h"

#include <QList>
#include <QRandomGenerator>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Whether the folder's entry name is still the file open as fd.
bool stillNamed(int fd, int folderFd, const QByteArray& name) {
  // Compares device and inode of the open file with those of the entry, without following a link
  // at the name, so a file that was renamed away or replaced counts as no longer named.
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

QByteArray randomNameEnding() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  auto* random = QRandomGenerator::global();
  QByteArray ending;
  // sizeof kLetters - 1 drops the terminating null, which leaves 62 characters to choose from.
  for (int i = 0; i < 6; ++i) ending += kLetters[random->bounded(int(sizeof kLetters - 1))];
  return ending;
}

int createTemporaryFile(int folderFd, const QByteArray& prefix, QByteArray& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray candidate = prefix + randomNameEnding();
    // O_EXCL makes any existing name fail with EEXIST. EEXIST and EINTR try a fresh name, and any
    // other error ends the call at once.
    const int fd = ::openat(folderFd, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      failWithErrno();
      return -1;
    }
    // Between the create and the lock the file looks abandoned: a cleaner that took it then
    // removes it, and this writer takes another name.
    const bool locked = retryingFlock(fd, LOCK_EX | LOCK_NB) == 0;
    // The file is kept when it is locked, or when the file system cannot lock at all (an error
    // other than EWOULDBLOCK), and only if the name still leads to this file; otherwise it is
    // closed and another name is tried.
    if ((locked || errno != EWOULDBLOCK) && stillNamed(fd, folderFd, candidate)) {
      name = candidate;
      return fd;
    }
    ::close(fd);
  }
  failWith(EEXIST);
  return -1;
}

bool removeAbandonedTemporary(int folderFd, const QByteArray& name) {
  const Error error = lastError();
  // O_NONBLOCK keeps the open from waiting on a FIFO at the name. An entry that cannot be opened
  // is left in place.
  const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && retryingFlock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         stillNamed(fd, folderFd, name);
  // Unlinked while the lock is held: no writer can have taken the file up in between.
  const bool removed = abandoned && ::unlinkat(folderFd, name.constData(), 0) == 0;
  ::close(fd);
  setLastError(error);
  return removed;
}

void removeAbandonedTemporaries(int folderFd, const std::function<bool(const QByteArray& name)>& isTemporaryName) {
  const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  QList<QByteArray> candidates;
  while (const dirent* item = ::readdir(dir)) {
    const QByteArray name(item->d_name);
    // DT_UNKNOWN is accepted because some file systems report no type; removeAbandonedTemporary
    // checks S_ISREG itself.
    if ((item->d_type == DT_REG || item->d_type == DT_UNKNOWN) && isTemporaryName(name)) candidates << name;
  }
  ::closedir(dir);
  // Names are collected first and removed after closedir, so unlinking does not change the
  // directory while it is being read.
  for (const QByteArray& name : candidates) removeAbandonedTemporary(folderFd, name);
}

int createHeldTemporary(QByteArray& pattern) {
  const qsizetype slash = pattern.lastIndexOf('/');
  // The folder is "." when there is no slash, "/" for a pattern such as "/x.XXXXXX", and otherwise
  // everything before the last slash. The name part must hold at least six characters, because its
  // last six are dropped to leave the prefix.
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : pattern.left(slash);
  const QByteArray prefix = pattern.mid(slash + 1).chopped(6);
  const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return failWithErrno(), -1;
  QByteArray name;
  const int fd = createTemporaryFile(folderFd, prefix, name);
  // The error is saved before close can overwrite it, and then restored.
  const Error error = lastError();
  ::close(folderFd);
  setLastError(error);
  // For example, "/var/a.XXXXXX" becomes "/var/a." followed by the six characters drawn.
  if (fd >= 0) pattern = pattern.left(slash + 1) + name;
  return fd;
}

void removeStaleTemporaries(const QByteArray& folder, const std::function<bool(QByteArrayView name)>& isTemporary) {
  const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  removeAbandonedTemporaries(folderFd, [&](const QByteArray& name) { return isTemporary(QByteArrayView(name)); });
  ::close(folderFd);
}

bool hasTemporaryEnding(QByteArrayView name, QByteArrayView marker) {
  if (name.size() < marker.size() + 6 || !name.chopped(6).endsWith(marker)) return false;
  for (const char c : name.last(6))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace platform
