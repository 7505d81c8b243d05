#pragma once
// Small POSIX helpers the file services of this folder share; not for use above platform/.

#include "platform/PathConvention.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The bytes the kernel is given for a path in the system's own form.
inline QByteArray nativeName(const QString& path) { return QFile::encodeName(toFileSystemPath(path)); }

// No write bit for anyone: the file counts as read-only, also for root.
inline bool isReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// flock, tried again when a signal interrupted the wait.
inline int retryingFlock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The folder part of a native path ("." for a bare name).
inline QByteArray folderOf(const QByteArray& native) {
  const qsizetype slash = native.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
}

// The whole content of an open file, read from its start whatever its position. False, with
// errno set, on a read error.
inline bool readWholeFile(int fd, QByteArray& bytes) {
  bytes.clear();
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, got);
    offset += got;
  }
}

// Writes bytes at the start of an open file, every one of them. False, with errno set, when not
// all could be written.
inline bool writeFromStart(int fd, QByteArrayView bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) return errno = EIO, false;
    done += written;
  }
  return true;
}

}  // namespace platform
