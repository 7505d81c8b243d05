/*
 * Writes BLOB files on a few worker threads and reads them back ahead of the caller on a few more.
 * On the writer side, SetFolder opens the folder and gathers its taken names, and Write claims a
 * name at once and queues a copy of the bytes under the mutex. Run threads create each file
 * outside the lock and keep the first failure, which Write or Finish then raises. On the prefetch
 * side, each Run thread claims the next index and fills that slot. TakeNext waits on the slots
 * strictly in list order, and aheadBytes_ limits how far the threads get ahead.
 */
#include "database/exchange/OrlDbsBlobFiles.h"

#include "foundation/base/VQTypes.h"
#include "platform/SmallFiles.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bytes queued for writing before Write waits for the threads.
constexpr qint64 kMaxQueuedBytes = 32 << 20;
// The name is 12 digits, ".blob" and the terminating zero, which is 18 of the 20 bytes a name
// buffer has.
constexpr size_t kNameLength = 17;  // 12 digits and ".blob"

QString CannotCreate(const QString& path) {
  return QStringLiteral("Die Datei \"%1\" kann nicht erstellt werden.").arg(path);
}

QString CannotWrite(const QString& path) {
  return QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path);
}

// The number a BLOB file's name stands for; false for any other name.
bool BlobNameNumber(const char* name, quint64& number) {
  // For example, "001234567890.blob" passes both checks and gives 1234567890.
  if (std::strlen(name) != kNameLength || std::strcmp(name + 12, ".blob") != 0) return false;
  number = 0;
  for (int i = 0; i < 12; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + quint64(name[i] - '0');
  }
  return true;
}

}  // namespace

// ---- TBlobFileWriter ------------------------------------------------------------------------------

struct TBlobFileWriter::Folder {
  explicit Folder(const QString& folderPath) : path(folderPath), handle(folderPath) {}
  QString path;
  platform::CreateFolder handle;
};

TBlobFileWriter::TBlobFileWriter(int threads) {
  // At least one thread is started, even for a count of zero or below.
  for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { Run(); });
}

TBlobFileWriter::~TBlobFileWriter() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Run returns on stop_ before taking another job, so jobs still queued are dropped and only the
  // files being written finish.
  for (std::thread& thread : threads_) thread.join();
}

void TBlobFileWriter::SetFolder(const QString& path) {
  // The same folder keeps its set of names, so names given earlier are still avoided.
  if (folder_ && folder_->path == path) return;
  auto folder = std::make_shared<Folder>(path);
  // The check comes before folder_ changes, so a folder that cannot be opened leaves the previous
  // one in use.
  if (!folder->handle.isOpen()) throw VQException(CannotCreate(path));
  // The names the folder holds already: a new file never takes one of them.
  names_.clear();
  // Hidden and system files are listed too, so their names are never chosen.
  for (const QString& name : QDir(path).entryList({QStringLiteral("*.blob")}, QDir::Files | QDir::System | QDir::Hidden)) {
    quint64 number = 0;
    if (BlobNameNumber(name.toLatin1().constData(), number)) names_.insert(number);
  }
  // Queued jobs hold their own shared pointer to the folder, so switching folders leaves their
  // writes in the folder they were queued for.
  folder_ = std::move(folder);
}

void TBlobFileWriter::ClaimName(char (&name)[20]) {
  if (!folder_) throw VQException(QStringLiteral("TBlobFileWriter: no folder"));
  // Four groups of three digits, each below 999.
  auto* random = QRandomGenerator::global();
  quint64 number = 0;
  do {
    // Each group is drawn from 0 to 998, which gives 999^4 possible numbers.
    const int parts[4] = {int(random->bounded(999)), int(random->bounded(999)), int(random->bounded(999)),
                          int(random->bounded(999))};
    std::snprintf(name, sizeof name, "%03d%03d%03d%03d.blob", parts[0], parts[1], parts[2], parts[3]);
    // The formatted name always has the form BlobNameNumber accepts, so its result is not checked.
    BlobNameNumber(name, number);
  } while (names_.contains(number));
  names_.insert(number);
}

QString TBlobFileWriter::NewName() {
  char name[20];
  ClaimName(name);
  return QLatin1String(name);
}

QString TBlobFileWriter::Write(const char* data, qint32 count) {
  Job job;
  ClaimName(job.name);
  job.folder = folder_;
  // The bytes are copied because the thread writes them after Write has returned.
  job.bytes = QByteArray(data, count);
  const QString name = QLatin1String(job.name);
  {
    std::unique_lock lock(mutex_);
    // This is back pressure: Write waits while 32 MiB (33554432 bytes) are queued. A job larger
    // than that is still queued once the total drops below the limit.
    done_.wait(lock, [this] { return queuedBytes_ < kMaxQueuedBytes || !failure_.isEmpty(); });
    if (!failure_.isEmpty()) RaiseFailure();
    queuedBytes_ += count;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return name;
}

void TBlobFileWriter::Finish() {
  std::unique_lock lock(mutex_);
  // busy_ counts jobs already taken off the queue but not yet written, so an empty queue alone is
  // not enough.
  done_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  if (!failure_.isEmpty()) RaiseFailure();
}

void TBlobFileWriter::RaiseFailure() {
  // Both callers hold the mutex; it is released as the exception leaves their lock.
  const QString failure = failure_;
  // Reported once; the queued files are not written after a failure.
  failure_.clear();
  jobs_.clear();
  queuedBytes_ = 0;
  throw VQException(failure);
}

void TBlobFileWriter::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // stop_ wins over waiting jobs, which is what lets the destructor leave queued files
      // unwritten.
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
    }
    QString failure;
    // The file is created and written without the lock, so the other threads and Write can go on
    // meanwhile.
    const auto result = job.folder->handle.createWith(job.name, job.bytes.constData(), job.bytes.size());
    if (result != platform::CreateFolder::Result::Written) {
      const QString path = job.folder->path + u'/' + QLatin1String(job.name);
      failure = result == platform::CreateFolder::Result::NotCreated ? CannotCreate(path) : CannotWrite(path);
    }
    {
      const std::lock_guard lock(mutex_);
      queuedBytes_ -= job.bytes.size();
      --busy_;
      // Only the first failure is kept; later ones are lost once one is waiting to be raised.
      if (!failure.isEmpty() && failure_.isEmpty()) failure_ = failure;
    }
    // This wakes both Write, which may be waiting for room, and Finish, which waits for the queue
    // to empty.
    done_.notify_all();
  }
}

// ---- TBlobFilePrefetch ----------------------------------------------------------------------------

TBlobFilePrefetch::TBlobFilePrefetch(QStringList paths, int threads, qint64 maxBytesAhead)
    : paths_(std::move(paths)),
      contents_(size_t(paths_.size())),
      ready_(size_t(paths_.size()), 0),
      maxBytesAhead_(maxBytesAhead) {
  // There are never more threads than files; an empty list starts none, and TakeNext then returns
  // empty at once.
  const int count = int(std::min<qsizetype>(std::max(threads, 1), paths_.size()));
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

TBlobFilePrefetch::~TBlobFilePrefetch() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

QByteArray TBlobFilePrefetch::TakeNext() {
  QByteArray content;
  {
    std::unique_lock lock(mutex_);
    if (taken_ >= paths_.size()) return {};
    const size_t at = size_t(taken_);
    // Slots are filled in any order by the threads, but the caller waits for exactly the next one
    // in the list.
    done_.wait(lock, [this, at] { return ready_[at] != 0; });
    content = std::move(contents_[at]);
    aheadBytes_ -= content.size();
    ++taken_;
  }
  // Taking a file frees bytes and can make next_ equal taken_, so waiting threads may now read.
  wake_.notify_all();
  return content;
}

void TBlobFilePrefetch::Run() {
  for (;;) {
    qsizetype index = 0;
    {
      std::unique_lock lock(mutex_);
      // The file the caller waits for is always read; others while the bytes ahead allow.
      wake_.wait(lock, [this] {
        // When next_ equals taken_, the caller waits for that very file, so it is read even beyond
        // maxBytesAhead_. This is why at least one file is always read.
        return stop_ || next_ >= paths_.size() || next_ == taken_ || aheadBytes_ < maxBytesAhead_;
      });
      // A thread ends once every index has been claimed; the other threads finish the files they
      // took.
      if (stop_ || next_ >= paths_.size()) return;
      index = next_++;
    }
    QByteArray content;
    // A file that cannot be read fills its slot with no bytes, so TakeNext never waits for ever on
    // it.
    if (!ReadWholeFile(paths_.at(index), content)) content.clear();
    {
      const std::lock_guard lock(mutex_);
      aheadBytes_ += content.size();
      contents_[size_t(index)] = std::move(content);
      ready_[size_t(index)] = 1;
    }
    done_.notify_all();
  }
}

bool ReadWholeFile(const QString& path, QByteArray& content) { return platform::readWholeFile(path, content); }
