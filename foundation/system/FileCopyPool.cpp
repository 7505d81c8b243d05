/*
 * Copies files into temporary files beside their targets on a few worker threads, and leaves each
 * rename over its target to the caller's thread. Start queues a Copy and wakes an idle worker.
 * Each worker takes copies from the queue, runs them unless they are dropped, and marks them done
 * under lock_. Finish and Drop wait in waitFor until the copy is done. Finish then rethrows the
 * copy's error or commits the file, and Drop discards it. The destructor marks every queued copy
 * dropped, so the workers empty the queue without copying before they exit.
 */
#include "foundation/system/FileCopyPool.h"

#include "foundation/base/Classes.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/system/FileUtil.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

namespace {

// A copy's progress, counted on the pool's thread and read on the caller's, in the control's units.
class SharedProgress : public IProgressControl {
 public:
  // The minimum is always 0 and cannot be set; Max and Position are atomics because the worker
  // writes them while Finish reads them.
  int Min() const override { return 0; }
  void SetMin(int) override {}
  int Max() const override { return max_; }
  void SetMax(int value) override { max_ = value; }
  int Position() const override { return position_; }
  void SetPosition(int value) override { position_ = value; }
  // Tag is 1, so fillPendingFile's control keeps its last position; the caller's control is reset
  // in Finish instead.
  int Tag() const override { return 1; }
  void SetVisible(bool) override {}
  void Repaint() override {}

 private:
  std::atomic<int> max_{-1};  // -1 until the source is open
  std::atomic<int> position_{0};
};

}  // namespace

class FileCopyPool::Copy {
 public:
  // The name is encoded to bytes here, on the caller's thread, so the worker only touches data
  // owned by the Copy.
  Copy(const QString& source, std::shared_ptr<const platform::OpenFolder> folder, const QString& name,
       const QString& targetName, bool watched)
      : source_(source),
        folder_(std::move(folder)),
        name_(QFile::encodeName(name)),
        targetName_(targetName),
        watched_(watched) {}

  // On a thread of the pool: the copy into the temporary file, settled; or the error.
  void run() {
    // Any failure, including EFOpenError from the second open, is kept in error_ and raised later
    // by Finish on the caller's thread.
    try {
      platform::File from = openCopySource(
          [this] {
            return platform::File::open(source_, platform::FileAccess::Read, platform::FileShare::DenyWrite,
                                        platform::FileCreation::OpenExisting);
          },
          source_, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
      platform::PendingFile to = platform::PendingFile::create(*folder_, name_);
      if (!to.isOpen()) throw EFCreateError(WideFormat(QString::fromUtf16(SFCreateError), {targetName_}));
      // The maximum is published only once the target exists; until then Max stays -1 and Finish
      // shows nothing. For example, a 5,000,000-byte source gives a maximum of 5000.
      if (watched_) progress_.SetMax(int(from.size() / kProgressUnit));
      fillPendingFile(from, to, watched_ ? &progress_ : nullptr);
      // The settled file waits here, uncommitted, until Finish renames it over its target.
      pending_ = std::move(to);
    } catch (...) {
      error_ = std::current_exception();
    }
    // Lets go of the folder as soon as the copy ends, so that the folder is not held open by a
    // ticket that is still kept.
    folder_.reset();
  }

  bool done = false;  // guarded by the pool's lock
  // Atomic because Drop and the destructor set it while a worker may be reading it.
  std::atomic<bool> dropped{false};

 private:
  friend class FileCopyPool;
  QString source_;
  std::shared_ptr<const platform::OpenFolder> folder_;
  QByteArray name_;
  QString targetName_;
  bool watched_;
  SharedProgress progress_;
  platform::PendingFile pending_;
  std::exception_ptr error_;
};

int FileCopyPool::DefaultThreads() {
  const int processors = int(std::thread::hardware_concurrency());
  // For example, 8 processors give 4 threads, 2 give 2, and 1 gives 0.
  return processors <= 1 ? 0 : std::min(processors, 4);
}

FileCopyPool::FileCopyPool(int threads) {
  try {
    // A thread that cannot be created stops the loop; the threads made so far stay and serve.
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for still copy; none leaves the copying to the caller.
  }
}

FileCopyPool::~FileCopyPool() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    // Queued copies are marked dropped, and the workers still take them so that waiting tickets
    // end up done.
    for (const Ticket& copy : queue_) copy->dropped = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

FileCopyPool::Ticket FileCopyPool::Start(const QString& source, std::shared_ptr<const platform::OpenFolder> folder,
                                         const QString& name, const QString& targetName, bool watched) {
  auto copy = std::make_shared<Copy>(source, std::move(folder), name, targetName, watched);
  bool wake = false;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(copy);
    // idle_ is read under the lock, so a worker cannot be about to sleep unnoticed. When no worker
    // sleeps, a busy one finds the copy when it next looks at the queue.
    wake = idle_ > 0;
  }
  if (wake) queued_.notify_one();
  return copy;
}

void FileCopyPool::work() {
  for (;;) {
    Ticket copy;
    {
      std::unique_lock<std::mutex> guard(lock_);
      ++idle_;
      queued_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      // The queue is empty only when stopping_ is set, so the thread ends only after the queue has
      // been drained.
      if (queue_.empty()) return;
      copy = std::move(queue_.front());
      queue_.pop_front();
    }
    // A dropped copy is still marked done, so Drop's waitFor returns.
    if (!copy->dropped) copy->run();
    bool wake = false;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      copy->done = true;
      wake = waiting_;
    }
    if (wake) done_.notify_all();
  }
}

void FileCopyPool::waitFor(const Ticket& copy, const std::function<void()>& whileWaiting) {
  std::unique_lock<std::mutex> guard(lock_);
  while (!copy->done) {
    waiting_ = true;
    // The 5 ms timeout makes whileWaiting run regularly. done_ wakes the caller for any finished
    // copy, so the loop checks this copy's flag again.
    const bool timedOut = done_.wait_for(guard, std::chrono::milliseconds(5)) == std::cv_status::timeout;
    waiting_ = false;
    // whileWaiting runs only after a timeout and without the lock, so it may start or wait for
    // other copies.
    if (timedOut && whileWaiting) {
      guard.unlock();
      whileWaiting();
      guard.lock();
    }
  }
}

void FileCopyPool::Finish(const Ticket& copy, const std::function<void()>& whileWaiting, IProgressControl* control) {
  if (control == nullptr || !copy->watched_) {
    waitFor(copy, whileWaiting);
  } else {
    int max = -1;
    int position = 0;
    const auto show = [&] {
      // The control is set up once, when the worker first publishes the maximum. It is set up in
      // the same order as openSourceFor: maximum, minimum, then position 0.
      if (max < 0 && (max = copy->progress_.Max()) >= 0) {
        control->SetMax(max);
        control->SetMin(0);
        control->SetPosition(0);
      }
      // Positions are copied only when they change, so positions passed between two looks show
      // only as the latest one.
      if (max >= 0 && copy->progress_.Position() != position) control->SetPosition(position = copy->progress_.Position());
    };
    waitFor(copy, [&] {
      show();
      if (whileWaiting) whileWaiting();
    });
    // One last look after the copy is done shows its final position.
    show();
    if (control->Tag() == 0) control->SetPosition(0);
  }
  // The error is cleared from the copy as it is raised; the temporary file is not committed.
  if (copy->error_) std::rethrow_exception(std::exchange(copy->error_, nullptr));
  if (!copy->pending_.commit()) throw EWriteError(QString::fromUtf16(SWriteError));
}

void FileCopyPool::Drop(const Ticket& copy) {
  copy->dropped = true;
  waitFor(copy, {});
  // Drop waits first so that the worker has finished with pending_ before it is discarded.
  copy->pending_.discard();
}
