#include "database/exchange/OrlDbsBlobFiles.h"

#include "foundation/base/VQTypes.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Bytes queued for writing before Write waits for the threads.
constexpr qint64 kMaxQueuedBytes = 32 << 20;
constexpr size_t kNameLength = 17;  // 12 digits and ".blob"

QString CannotCreate(const QString& path) {
  return QStringLiteral("Die Datei \"%1\" kann nicht erstellt werden.").arg(path);
}

QString CannotWrite(const QString& path) {
  return QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path);
}

// The number a BLOB file's name stands for; false for any other name.
bool BlobNameNumber(const char* name, quint64& number) {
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
  QString path;
  int fd = -1;
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
};

TBlobFileWriter::TBlobFileWriter(int threads) {
  for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { Run(); });
}

TBlobFileWriter::~TBlobFileWriter() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TBlobFileWriter::SetFolder(const QString& path) {
  if (folder_ && folder_->path == path) return;
  auto folder = std::make_shared<Folder>();
  folder->path = path;
  const QByteArray native = QFile::encodeName(path);
  folder->fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder->fd < 0) throw VQException(CannotCreate(path));
  // The names the folder holds already: a new file never takes one of them.
  names_.clear();
  if (DIR* entries = ::opendir(native.constData())) {
    while (const dirent* entry = ::readdir(entries)) {
      quint64 number = 0;
      if (BlobNameNumber(entry->d_name, number)) names_.insert(number);
    }
    ::closedir(entries);
  }
  folder_ = std::move(folder);
}

void TBlobFileWriter::ClaimName(char (&name)[20]) {
  if (!folder_) throw VQException(QStringLiteral("TBlobFileWriter: no folder"));
  // Four groups of three digits, each below 999.
  auto* random = QRandomGenerator::global();
  quint64 number = 0;
  do {
    const int parts[4] = {int(random->bounded(999)), int(random->bounded(999)), int(random->bounded(999)),
                          int(random->bounded(999))};
    std::snprintf(name, sizeof name, "%03d%03d%03d%03d.blob", parts[0], parts[1], parts[2], parts[3]);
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
  job.bytes = QByteArray(data, count);
  const QString name = QLatin1String(job.name);
  {
    std::unique_lock lock(mutex_);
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
  done_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  if (!failure_.isEmpty()) RaiseFailure();
}

void TBlobFileWriter::RaiseFailure() {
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
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
    }
    QString failure;
    int fd;
    do {
      fd = ::openat(job.folder->fd, job.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    const auto path = [&job] { return job.folder->path + u'/' + QLatin1String(job.name); };
    if (fd < 0) {
      failure = CannotCreate(path());
    } else {
      qsizetype done = 0;
      while (done < job.bytes.size()) {
        const ssize_t written = ::write(fd, job.bytes.constData() + done, size_t(job.bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += written;
      }
      if (::close(fd) != 0 || done != job.bytes.size()) failure = CannotWrite(path());
    }
    {
      const std::lock_guard lock(mutex_);
      queuedBytes_ -= job.bytes.size();
      --busy_;
      if (!failure.isEmpty() && failure_.isEmpty()) failure_ = failure;
    }
    done_.notify_all();
  }
}

// ---- TBlobFilePrefetch ----------------------------------------------------------------------------

TBlobFilePrefetch::TBlobFilePrefetch(QStringList paths, int threads, qint64 maxBytesAhead)
    : paths_(std::move(paths)),
      contents_(size_t(paths_.size())),
      ready_(size_t(paths_.size()), 0),
      maxBytesAhead_(maxBytesAhead) {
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
    done_.wait(lock, [this, at] { return ready_[at] != 0; });
    content = std::move(contents_[at]);
    aheadBytes_ -= content.size();
    ++taken_;
  }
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
        return stop_ || next_ >= paths_.size() || next_ == taken_ || aheadBytes_ < maxBytesAhead_;
      });
      if (stop_ || next_ >= paths_.size()) return;
      index = next_++;
    }
    QByteArray content;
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

bool ReadWholeFile(const QString& path, QByteArray& content) {
  content.clear();
  int fd;
  do {
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A regular file is read up to the size it had when opened; anything else to its end.
  const qsizetype size = S_ISREG(st.st_mode) ? qsizetype(st.st_size) : 0;
  content.resize(size > 0 ? size : 64 << 10);
  qsizetype done = 0;
  bool ok = true;
  for (;;) {
    if (done == content.size()) {
      if (size > 0) break;
      content.resize(content.size() * 2);
    }
    const ssize_t n = ::read(fd, content.data() + done, size_t(content.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  content.resize(ok ? done : 0);
  return ok;
}
