#pragma once
// The data files of an exchange table read into rows ahead of the import that inserts them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "config/model/OrlDbsTypes.h"

// A field of the table as the import fills it: its name and the attribute that holds its value.
struct TImportField {
  QString name;
  QByteArray attribute;
  bool integer = false;
};

// One record of a data file as a row: null where the table is not described (the record only
// counts), and the BLOB files it names, one per BLOB field (empty where it names none).
struct TParsedRecord {
  std::unique_ptr<TOrlRecord> row;
  QStringList blobPaths;
};

// What the reader hands over: the start of a data file with the BLOB files its records name in
// their order, records of it, its end; Done once every file is through.
struct TParsedFilePart {
  enum class TKind { FileStart, Records, FileEnd, Done };
  TKind kind = TKind::Records;
  QStringList blobPaths;
  std::vector<TParsedRecord> records;
};

// Reads the data files on threads of its own and turns their records into rows: the field values
// ("0" for a missing integer, empty text for any other) and the BLOB files they name, resolved
// inside the folder. Each file is read whole by one thread, several files at once; the parts reach
// the taker strictly in file order and record order. Every thread keeps at most a few hand-overs
// ahead of the taker, so that memory stays small whatever the table's size; none touches the
// database or any callback. An error of a file (unreadable, no XML, a path outside the folder)
// reaches the taker once the files before it are taken. Destroying the reader stops and joins its
// threads, also while they wait for room.
class TRecordFileReader {
 public:
  // The records of one hand-over, and how many hand-overs a thread may keep waiting. A hand-over
  // also ends once its values hold BytesPerHandOver (as UTF-16 text), so that large rows keep the
  // memory a thread holds ahead as small as small rows do.
  static constexpr size_t RowsPerHandOver = 250;
  static constexpr qint64 BytesPerHandOver = 1 << 20;
  static constexpr size_t HandOversAhead = 8;

  // threads: how many files are read at once, at most one per file; 0 takes DefaultThreads.
  TRecordFileReader(QStringList files, QString root, std::vector<TImportField> fields,
                    std::vector<QByteArray> blobAttributes, bool described, int threads = 0);
  ~TRecordFileReader();
  TRecordFileReader(const TRecordFileReader&) = delete;
  TRecordFileReader& operator=(const TRecordFileReader&) = delete;

  // The threads that read files at once when the caller leaves the choice to the reader.
  static int DefaultThreads();

  // The next part in file order; raises the error that stopped the reading of a file once the
  // parts before it are taken, and again on every later call.
  TParsedFilePart Next();

  // Rows written that this reader made, from the file of the part taken last: the thread that read
  // that file refills them with the values of later records, or frees them, where that costs the
  // taker nothing and the allocator gets its memory back on the thread that took it.
  void Discard(std::unique_ptr<TOrlRecords> rows);

 private:
  struct TLane;

  // Stops the threads, also while they wait for room, and joins them.
  void StopAll();
  void Run(TLane& lane, qsizetype first);
  bool ReadFile(TLane& lane, const QString& file);
  // Waits for room in the lane; false once the taker has gone.
  bool Hand(TLane& lane, TParsedFilePart part);
  // The row of a record's values (by field), a row handed back refilled where the lane has one.
  std::unique_ptr<TOrlRecord> MakeRow(TLane& lane, const char* const* values) const;

  const QStringList files_;
  const QString root_;
  const std::vector<TImportField> fields_;
  const std::vector<QByteArray> blobAttributes_;
  const bool described_;
  // The row's fields in their order: the field's name and the value (by its field) it takes.
  struct TRowField {
    QString name;
    size_t source;
  };
  std::vector<TRowField> rowFields_;
  const QString zero_ = QStringLiteral("0");

  std::mutex mutex_;
  std::condition_variable ready_;  // a part or an error is there
  std::vector<std::unique_ptr<TLane>> lanes_;
  qsizetype current_ = 0;  // the file whose parts the taker takes now
  bool takerWaiting_ = false;
  bool stop_ = false;
  size_t lastLane_ = 0;  // the lane of the part taken last
};
