#pragma once
// A lock shared by every process of the machine, whichever user started it: the design's named
// global semaphore with a count of one.
//
// It is an flock on one lock file in the machine-wide lock folder (<system root>/run/lock, else
// <system root>/tmp). The kernel drops the lock when its holder dies, so a crashed process never
// blocks the others. The file is made readable and writable by everyone; an flock needs only a
// read descriptor, so every user can take it. The folder is every user's too: whatever stands at
// the file's name that is not a regular file (a link, a pipe, a device) is refused, never followed
// or waited for. A lock another process holds for longer than a moment is told as a warning of
// the category "korvane.locks", naming the file, before the wait goes on.
//
// Within the process the lock counts its depth: the thread that holds it may take it again (a
// nested acquire neither deadlocks nor unlocks early), other threads of the process wait for it
// like other processes do. A child made by fork does not share its parent's hold: it opens the
// file anew on its first acquire.

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace platform {

// The folder of machine-wide lock files: <system root>/run/lock when it exists, else
// <system root>/tmp (created when missing).
QString machineLockFolder();

class MachineLock {
 public:
  // The lock file is "korvane-<name>.lock" in the machine-wide lock folder.
  explicit MachineLock(QString name);
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

  // Waits, without time limit, until the calling thread holds the lock. False, with the last
  // error set, when the lock file cannot be opened or locked or is no regular file
  // (kErrorNotRegularFile).
  bool acquire();
  // Gives one level back; the lock is free when the depth reaches 0. A thread that does not
  // hold the lock changes nothing.
  void release();
  // The depth the calling thread holds; 0 when it does not hold the lock.
  int depth() const;
  // The lock file the next acquire uses.
  QString filePath() const;

 private:
  bool openFile(const QString& path);
  // Takes the flock of the open file, waiting as long as it takes. False, with errno set, when it
  // cannot be taken.
  bool lockFile();

  const QString name_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  int depth_ = 0;
  int fd_ = -1;
  QString openPath_;
  pid_t pid_ = 0;  // the process that opened fd_
};

// Holds a machine lock for a scope; release() gives it back early.
class MachineLockHolder {
 public:
  // Takes the lock; held() tells whether that worked.
  explicit MachineLockHolder(MachineLock& lock) : lock_(lock), held_(lock.acquire()) {}
  ~MachineLockHolder() { release(); }
  MachineLockHolder(const MachineLockHolder&) = delete;
  MachineLockHolder& operator=(const MachineLockHolder&) = delete;
  bool held() const { return held_; }
  void release() {
    if (held_) lock_.release();
    held_ = false;
  }

 private:
  MachineLock& lock_;
  bool held_;
};

}  // namespace platform
