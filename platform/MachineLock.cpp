#include "platform/MachineLock.h"

#include "platform/LastError.h"
#include "platform/PosixFiles.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
  // Open an existing file without O_CREAT first: in a sticky folder the kernel refuses O_CREAT on
  // another user's file (fs.protected_regular), even when the file exists.
  for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 || errno != ENOENT) break;
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
    if (fd_ >= 0) {
      ::fchmod(fd_, 0666);  // the umask must not keep other users out
      break;
    }
    if (errno != EEXIST) break;  // another process created it meanwhile: open it again
  }
  if (fd_ < 0) return failWithErrno();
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
  if (retryingFlock(fd_, LOCK_EX) != 0) return failWithErrno();
  owner_ = thread;
  depth_ = 1;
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
