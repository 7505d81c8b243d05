#pragma once
// A file held with an open-file-description record lock (fcntl F_OFD_SETLK), never waiting: the
// share modes of files that several programs, also on several computers, take turns on.
//
// A shared lock stands for "read, share reading", an exclusive lock for "share nothing", and a
// held file that is deleted before its lock goes for "delete on close". Record locks, unlike
// flock, also bind the processes of other computers on a network folder (NFS, SMB); the
// open-file-description kind belongs to the open, not to the process, so closing some other
// descriptor of the process never drops it (as it would a classic POSIX lock, which the Java
// runtime's file locks are). A process that dies loses its locks; the files it leaves are stale
// and are removed by whoever finds them unlocked.
//
// Every lock is checked against the name afterwards (same device and inode): a file deleted and
// made anew between the open and the lock counts as not held, and the caller tries again.

#include <QString>

namespace platform {

class RecordLockFile {
 public:
  RecordLockFile() = default;
  ~RecordLockFile() { close(); }
  RecordLockFile(RecordLockFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  RecordLockFile& operator=(RecordLockFile&& other) noexcept;
  RecordLockFile(const RecordLockFile&) = delete;
  RecordLockFile& operator=(const RecordLockFile&) = delete;

  // An existing file, locked shared (read) or exclusive (write); not open when the file is
  // missing or another holds a lock that conflicts.
  static RecordLockFile openShared(const QString& path);
  // The file, created when missing, locked exclusively; not open when another holds a lock.
  static RecordLockFile openExclusive(const QString& path);
  // Creates the file when missing and closes it at once; whether it exists afterwards.
  static bool createEmpty(const QString& path);
  // Whether another open holds a lock on the file. A file that nobody holds is stale and is
  // deleted on the way (when the folder allows it); a missing file is held by nobody. For the
  // files that vanish with their holders only (markers, announcements), never for a lock file.
  static bool isHeldByOther(const QString& path);

  bool isOpen() const { return fd_ >= 0; }
  const QString& path() const { return path_; }
  // Releases the lock.
  void close();
  // Deletes the file while the lock is still held, then releases it: the file vanishes with its
  // holder, as a marker must.
  void closeAndDelete();

 private:
  RecordLockFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  QString path_;
};

}  // namespace platform
