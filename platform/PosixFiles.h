#pragma once
// Small POSIX helpers the file services of this folder share; not for use above platform/.

#include "platform/PathConvention.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>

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

}  // namespace platform
