#pragma once
// Copies several files at once, on a few threads of its own, for a copy of many files.
//
// One file copied after the other leaves the disk and the kernel idle between the system calls of
// each file (open, create, copy, mode, time, rename); a tree of thousands of small files is mostly
// that idle time. The pool's threads each copy a file into its temporary file beside the target
// (FileUtil.h: the kernel copies, the file system may share the blocks, room is reserved first)
// and give it the source's mode and time; the caller then puts the copies in place one by one in
// its own order, renaming each over its target. So every guarantee of the single-file copy holds:
// a file appears under its name only whole, a killed process leaves only temporary files that the
// next copy into their folder clears away, and the caller decides the order in which the targets
// change and what it records, whatever order the threads finish in.
//
// No copy waits for its data to reach the disk: the rename over the target gives whole files, and
// the disk catches up as the kernel writes back (a large file's is started span by span while it
// is copied, fillPendingFile). Whoever needs the data on the disk syncs once, after the whole copy.
// Large files are copied on the pool too, several at once; the caller's control follows one while
// the caller waits for it.

#include "foundation/base/ProgressControl.h"
#include "platform/FileLayer.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FileCopyPool {
 public:
  // The threads a pool makes by default: as many as the machine has processors, at most four;
  // none on a machine with one processor, where the copies are made one by one as before.
  static int DefaultThreads();

  // A pool of threads; with 0 threads it copies nothing and Serves() is false.
  explicit FileCopyPool(int threads = DefaultThreads());
  // Copies not put in place are dropped: their temporary files go, their targets stay as they were.
  ~FileCopyPool();
  FileCopyPool(const FileCopyPool&) = delete;
  FileCopyPool& operator=(const FileCopyPool&) = delete;

  // Whether the pool has threads to copy with.
  bool Serves() const { return !threads_.empty(); }

  class Copy;
  using Ticket = std::shared_ptr<Copy>;
  // Starts copying the source into the entry name of the folder (held open by the caller, who has
  // cleared its dead copies away: OpenFolder::clearDeadCopies). targetName names the target in
  // messages.
  // With watched the copy counts its progress for Finish's control (a large file, which takes
  // long enough to be watched).
  Ticket Start(const QString& source, std::shared_ptr<const platform::OpenFolder> folder, const QString& name,
               const QString& targetName, bool watched = false);
  // Waits for the copy, calling whileWaiting every few milliseconds meanwhile, and renames it over
  // its target. The control, when given for a watched copy, follows it on the caller's thread as
  // CopyFileIntoFolder's control does: the maximum, the positions as the copy reaches them (all
  // that are reached between two looks show as the last one), and 0 at the end unless its Tag is
  // not 0. Raises what CopyFileIntoFolder raises: EFOpenError, EFCreateError, EReadError,
  // EWriteError.
  void Finish(const Ticket& copy, const std::function<void()>& whileWaiting, IProgressControl* control = nullptr);
  // Drops a copy not finished; its target stays as it was.
  void Drop(const Ticket& copy);

 private:
  void work();
  void waitFor(const Ticket& copy, const std::function<void()>& whileWaiting);

  std::mutex lock_;
  std::condition_variable queued_;
  std::condition_variable done_;
  std::deque<Ticket> queue_;
  bool stopping_ = false;
  // Who sleeps, so that only a sleeper is woken: threads waiting for a copy, the caller for one.
  int idle_ = 0;
  bool waiting_ = false;
  std::vector<std::thread> threads_;
};
