#include "platform/SharedFile.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/PosixFiles.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::optional<FileIdentity> identityOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    failWith(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return std::nullopt;
  }
  return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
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
  const qint64 wanted = previousNs + 1;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(wanted / 1000000000), long(wanted % 1000000000)}};
  return ::utimensat(AT_FDCWD, nativeName(path).constData(), times, 0) == 0 || failWithErrno();
}

bool rewriteSharedFile(File& held, const QString& path, const QByteArray& bytes) {
  struct stat st {};
  if (!held.isOpen() || ::fstat(held.handle(), &st) != 0) return failWith(held.isOpen() ? errno : EBADF);
  if (st.st_uid == ::geteuid() || ::geteuid() == 0) {
    if (replaceFile(path, bytes, st.st_mode & 07777)) return true;
    const int error = lastError();
    if (error != EACCES && error != EPERM && error != EROFS) return false;
  }
  if (!held.resize(0) || held.seek(0, File::SeekFrom::Beginning) != 0) return false;
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 written = held.write(bytes.constData() + done, bytes.size() - done);
    if (written < 0) return false;
    if (written == 0) return failWith(EIO);
    done += written;
  }
  if (!held.sync()) return false;
  return held.size() == bytes.size() || failWith(EIO);
}

}  // namespace platform
