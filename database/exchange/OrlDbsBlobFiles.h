#pragma once
// The BLOB files of an exchange folder written and read on a few threads beside the XML work.
// Creating or opening a small file costs the kernel far more than its bytes do, and one thread
// waits for each file in turn; two or three keep the disk's metadata work going while the
// export reads rows or the import inserts them.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Writes BLOB files in a folder under random names "<12 digits>.blob" that no file of the folder
// has. Each name is chosen at once (the XML names it before the file exists) among the names the
// folder held when first used and the ones given since, and is still claimed by an exclusive
// create: a file that another process made meanwhile under the same name is never overwritten,
// the write fails instead. Files are never synced one by one; Finish returns once every file is
// written and closed, so that what follows it (the export's index file) comes after all of them.
class TBlobFileWriter {
 public:
  explicit TBlobFileWriter(int threads = 2);
  // Stops the threads; files still queued are not written (an export that failed or was given up).
  ~TBlobFileWriter();
  TBlobFileWriter(const TBlobFileWriter&) = delete;
  TBlobFileWriter& operator=(const TBlobFileWriter&) = delete;

  // The folder the next files go into (it exists); its BLOB names are read once.
  void SetFolder(const QString& folder);
  // Queues a copy of the bytes for a new file in the folder; returns its name. Raises VQException
  // for the first write that failed so far, and when the folder cannot be opened.
  QString Write(const char* data, qint32 count);
  // A name for a file in the folder that the caller writes itself; no later name is the same.
  QString NewName();
  // Waits until every queued file is written and closed; raises VQException for the first that
  // failed.
  void Finish();

 private:
  struct Folder;
  struct Job {
    std::shared_ptr<Folder> folder;
    char name[20];
    QByteArray bytes;
  };
  void Run();
  void RaiseFailure();
  // Chooses a name no file of the folder has and none given before; writes it to name.
  void ClaimName(char (&name)[20]);

  std::shared_ptr<Folder> folder_;
  QSet<quint64> names_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job> jobs_;
  qint64 queuedBytes_ = 0;
  int busy_ = 0;
  bool stop_ = false;
  QString failure_;
  std::vector<std::thread> threads_;
};

// Reads the files of a list on a few threads ahead of the caller, who takes them in order. A file
// that cannot be read gives no bytes. At most about maxBytesAhead (and at least one file) wait
// taken or not.
class TBlobFilePrefetch {
 public:
  TBlobFilePrefetch(QStringList paths, int threads = 2, qint64 maxBytesAhead = 32 << 20);
  ~TBlobFilePrefetch();
  TBlobFilePrefetch(const TBlobFilePrefetch&) = delete;
  TBlobFilePrefetch& operator=(const TBlobFilePrefetch&) = delete;

  // The content of the next file of the list (empty after the last).
  QByteArray TakeNext();

 private:
  void Run();

  QStringList paths_;
  std::vector<QByteArray> contents_;
  std::vector<char> ready_;
  qsizetype next_ = 0;   // the next file a thread reads
  qsizetype taken_ = 0;  // the next file the caller takes
  qint64 aheadBytes_ = 0;
  bool stop_ = false;
  qint64 maxBytesAhead_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
};

// The whole content of a file by its name, in few system calls; false when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& content);
