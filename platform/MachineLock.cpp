#include "platform/MachineLock.h"

#include "platform/LastError.h"
#include "platform/PosixFiles.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(machineLocks, "korvane.locks")

namespace platform {

namespace {

// How long a lock may be busy before the waiting process says so: the holds of the system's own
// processes last milliseconds, a longer wait is worth telling about.
constexpr std::chrono::milliseconds kQuietWait{500};

// What stands at the lock file's name when it is no regular file: a lock on it would be no lock
// (a link leads elsewhere) or its open would wait for ever (a pipe without a writer).
Error notARegularFile(const struct stat& st) {
  const char* kind = S_ISLNK(st.st_mode)    ? "a symbolic link, which is not followed"
                     : S_ISFIFO(st.st_mode) ? "a pipe"
                     : S_ISDIR(st.st_mode)  ? "a folder"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a device";
  return Error{ErrorKind::System, kErrorNotRegularFile, QStringLiteral("Not a regular file but %1").arg(QLatin1String(kind))};
}

// Tells that the lock file is held by another process and this one waits for it.
void tellWaiting(int fd, const QString& path) {
  struct stat st {};
  const bool othersFile = ::fstat(fd, &st) == 0 && st.st_uid != ::geteuid();
  qCWarning(machineLocks).noquote() << QStringLiteral("%1: another process holds this lock%2; waiting until it is free")
                                           .arg(path, othersFile ? QStringLiteral(" (the file belongs to user %1)").arg(st.st_uid)
                                                                 : QString());
}

}  // namespace

QString machineLockFolder() {
  const QString runLock = systemPath(QStringLiteral("/run/lock"));
  if (QFileInfo(runLock).isDir()) return runLock;
  const QString tmp = systemPath(QStringLiteral("/tmp"));
  QDir().mkpath(tmp);
  return tmp;
}

MachineLock::MachineLock(QString name) : name_(std::move(name)) {}

MachineLock::~MachineLock() {
  // Closing the descriptor drops a hold that is left.
  if (fd_ >= 0 && pid_ == ::getpid()) ::close(fd_);
}

QString MachineLock::filePath() const {
  return machineLockFolder() + QStringLiteral("/korvane-") + name_ + QStringLiteral(".lock");
}

bool MachineLock::openFile(const QString& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  openPath_.clear();
  const QByteArray native = QFile::encodeName(path);
  // The folder is open to every user, so anything may stand at the name: the open neither follows
  // a link nor waits for a pipe's writer, and only a regular file is taken.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  // Open an existing file without O_CREAT first: in a sticky folder the kernel refuses O_CREAT on
  // another user's file (fs.protected_regular), even when the file exists.
  // What stands there is looked at through a path handle first, which opens nothing: a pipe
  // opened even for a moment would let its writer through. Only a regular file is then opened,
  // through that handle, so it is the file looked at.
  for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
    const int handle = ::open(native.constData(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (handle >= 0) {
      struct stat seen {};
      if (::fstat(handle, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        const Error error = S_ISREG(seen.st_mode) || seen.st_mode == 0 ? Error::fromErrno() : notARegularFile(seen);
        ::close(handle);
        return setLastError(error), false;
      }
      fd_ = ::open(("/proc/self/fd/" + QByteArray::number(handle)).constData(), kFlags & ~O_NOFOLLOW);
      ::close(handle);
      break;
    }
    if (errno != ENOENT) break;
    fd_ = ::open(native.constData(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd_ >= 0) {
      ::fchmod(fd_, 0666);  // the umask must not keep other users out
      break;
    }
    if (errno != EEXIST) break;  // another process created it meanwhile: open it again
  }
  struct stat st {};
  if (fd_ < 0) {
    // A link at the name fails the open (ELOOP); say what it is rather than what the kernel says.
    if (errno == ELOOP && ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
      return setLastError(notARegularFile(st)), false;
    return failWithErrno();
  }
  const bool statted = ::fstat(fd_, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    const Error error = statted ? notARegularFile(st) : Error::fromErrno();
    ::close(fd_);
    fd_ = -1;
    return setLastError(error), false;
  }
  openPath_ = path;
  pid_ = ::getpid();
  return true;
}

bool MachineLock::acquire() {
  std::unique_lock<std::mutex> guard(mutex_);
  const pid_t self = ::getpid();
  if (fd_ >= 0 && pid_ != self) {
    // A forked child: the inherited descriptor shares the parent's lock, so the child neither
    // holds nor may release it. Closing the copy leaves the parent's hold alone.
    ::close(fd_);
    fd_ = -1;
    depth_ = 0;
    owner_ = {};
  }
  const std::thread::id thread = std::this_thread::get_id();
  if (depth_ > 0 && owner_ == thread) {
    ++depth_;
    return true;
  }
  released_.wait(guard, [this] { return depth_ == 0; });
  const QString path = filePath();
  if ((fd_ < 0 || path != openPath_) && !openFile(path)) return false;
  if (!lockFile()) return failWithErrno();
  owner_ = thread;
  depth_ = 1;
  return true;
}

bool MachineLock::lockFile() {
  // Another process's hold may last: after a short while the wait is told, before it goes on
  // without limit, so that a run held up by another user's hold does not stand still without a word.
  const auto quietUntil = std::chrono::steady_clock::now() + kQuietWait;
  while (retryingFlock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return false;
    if (std::chrono::steady_clock::now() >= quietUntil) {
      tellWaiting(fd_, openPath_);
      return retryingFlock(fd_, LOCK_EX) == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void MachineLock::release() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id() || pid_ != ::getpid()) return;
  if (--depth_ > 0) return;
  ::flock(fd_, LOCK_UN);
  owner_ = {};
  released_.notify_all();
}

int MachineLock::depth() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return depth_ > 0 && owner_ == std::this_thread::get_id() && pid_ == ::getpid() ? depth_ : 0;
}

}  // namespace platform
