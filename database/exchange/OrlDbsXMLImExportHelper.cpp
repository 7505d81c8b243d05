#include "database/exchange/OrlDbsXMLImExportHelper.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsBase.h"
#include "database/core/OrlDbsData.h"
#include "database/exchange/OrlDbsBlobFiles.h"
#include "database/exchange/OrlDbsBlockReader.h"
#include "database/exchange/OrlDbsRecordFileReader.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char kRecord[] = "Record";
constexpr char kFile[] = "File";
constexpr qint64 kProgressInterval = 300;
// The copy a table is filled as before it replaces the table.
constexpr char16_t kCopyPrefix[] = u"TMP_";
// The batches a driver that writes behind may hold before the import waits for them all: enough
// that the driver's thread finds the next batch queued whenever it is through with one, so that
// neither it nor the import waits for the other batch by batch.
constexpr size_t kBatchesInFlight = 32;
// And the bytes their rows may hold before the import waits for them, as the driver bounds the
// blocks it queues: large rows queue fewer batches.
constexpr qint64 kBytesInFlight = 16 << 20;

[[noreturn]] void RaiseMissingFile(const QString& path) {
  throw VQException(TranslateWide(QStringLiteral("!!Datei wurde nicht gefunden:")) + u' ' + path);
}

// Progress at most every 300 ms; the first report goes out at once.
class TThrottledProgress {
 public:
  explicit TThrottledProgress(const TXmlProgressEvent& progress) : progress_(progress) {}
  bool Due() {
    if (!progress_) return false;
    if (timer_.isValid() && timer_.elapsed() < kProgressInterval) return false;
    timer_.start();
    return true;
  }
  void Report(qint32 position, qint32 maximum, const QString& text, bool& cancel) {
    if (progress_) progress_(position, maximum, text, cancel);
  }

 private:
  const TXmlProgressEvent& progress_;
  QElapsedTimer timer_;
};

// Restores the table-change notification however the import ends.
class TNotifyOff {
 public:
  explicit TNotifyOff(TOrlDbsBase& database) : database_(database), before_(database.GetNotifyEnabled()) {
    database_.SetNotifyEnabled(false);
  }
  ~TNotifyOff() { database_.SetNotifyEnabled(before_); }
  TNotifyOff(const TNotifyOff&) = delete;
  TNotifyOff& operator=(const TNotifyOff&) = delete;

 private:
  TOrlDbsBase& database_;
  bool before_;
};

// Keeps the driver from committing a large transaction in parts while it lives: rows added to a
// table that stays can all be rolled back, and the rows of a copy go in without the driver
// reopening the database on the way.
class TWholeTransaction {
 public:
  explicit TWholeTransaction(TOrlDbsDataBase& driver) : driver_(driver), before_(driver.MaxTransactionRows()) {
    driver_.SetMaxTransactionRows(0);
  }
  ~TWholeTransaction() { driver_.SetMaxTransactionRows(before_); }
  TWholeTransaction(const TWholeTransaction&) = delete;
  TWholeTransaction& operator=(const TWholeTransaction&) = delete;

 private:
  TOrlDbsDataBase& driver_;
  qint32 before_;
};

// Lets the driver write the batches of a copy behind while it lives (the import's cache keeps each
// batch until it is confirmed); a write still pending at its end is waited for and forgotten.
class TWritesBehind {
 public:
  TWritesBehind(TOrlDbsDataBase& driver, bool on) : driver_(driver), on_(on) {
    if (on_) driver_.SetWritesBehind(true);
  }
  ~TWritesBehind() {
    if (on_) driver_.SetWritesBehind(false);
  }
  TWritesBehind(const TWritesBehind&) = delete;
  TWritesBehind& operator=(const TWritesBehind&) = delete;

 private:
  TOrlDbsDataBase& driver_;
  bool on_;
};

void ReportMessages(const TXmlMessageEvent& onMessage, const QStringList& messages) {
  if (!onMessage) return;
  for (const QString& message : messages) onMessage(message, 1);
}

// After a failure or a cancel: the copy goes; the error that led here is the one to report.
void DropCopy(TOrlDbsBase& database, const QString& table, const QString& prefix) {
  try {
    database.DropTable(table, prefix);
  } catch (const std::exception&) {
    // A copy left behind is dropped by the next import of the table.
  }
}

}  // namespace

// ---- Insert caches ----------------------------------------------------------------------------

TInsertCache::TInsertCache(TOrlDbsBase& database, const QString& table, TXmlMessageEvent onMessage)
    : TableName(table), OnMessage(std::move(onMessage)), database_(database) {}

TInsertCache::~TInsertCache() {
  try {
    TInsertCache::Flush();
  } catch (const std::exception&) {
    // A cache goes away on an error path too; the error that led there is the one that counts.
  }
}

namespace {

std::unique_ptr<TOrlRecord> CopyOf(const TOrlRecord& row) {
  auto copy = std::make_unique<TOrlRecord>();
  copy->Assign(row);
  return copy;
}

}  // namespace

void TInsertCache::Add(const TOrlRecord& row) { Add(CopyOf(row)); }

void TInsertCache::Add(std::unique_ptr<TOrlRecord> row) {
  Records().Add(std::move(row));
  if (Records().Count() >= BatchSize) Flush();
}

void TInsertCache::AddWithBlobs(const TOrlRecord& row, std::vector<QByteArray> blobs) {
  AddWithBlobs(CopyOf(row), std::move(blobs));
}

void TInsertCache::AddWithBlobs(std::unique_ptr<TOrlRecord> row, std::vector<QByteArray> blobs) {
  // The row goes in with its bytes before any flush: a flush between the two would write the
  // bytes with the rows before and leave the row's own fields without them.
  for (QByteArray& blob : blobs) {
    blobBytes_ += blob.size();
    Blobs.push_back(std::move(blob));
  }
  Records().Add(std::move(row));
  if (Records().Count() >= BatchSize || blobBytes_ >= MaxBlobBytes) Flush();
}

bool TInsertCache::BlobsWithRows() { return !BlobFields.isEmpty() && database_.GetDriver()->InsertsBlobsWithRows(); }

void TInsertCache::InsertRows(bool report) {
  Messages.clear();
  try {
    if (BlobsWithRows())
      database_.InsertRecordsWithBlobs(Prefix + TableName, Records(), KeyFields, BlobFields, Blobs, &Messages, Prefix);
    else
      database_.InsertRecords(Prefix + TableName, Records(), &Messages, Prefix);
  } catch (...) {
    if (report) ReportMessages(OnMessage, Messages);
    throw;
  }
  if (report) ReportMessages(OnMessage, Messages);
}

void TInsertCache::WriteBlobsByKey() {
  if (BlobFields.isEmpty() || BlobsWithRows()) return;
  WriteBlobsByKey(Records(), Blobs, std::vector<bool>(size_t(Records().Count()), true));
}

void TInsertCache::WriteBlobsByKey(const TOrlRecords& rows, const std::vector<QByteArray>& blobs,
                                   const std::vector<bool>& chosen) {
  const qsizetype fields = BlobFields.size();
  if (fields == 0) return;
  std::vector<std::vector<TBlobWrite>> writes(static_cast<size_t>(fields));
  QSet<QStringList> keysSeen;
  for (int i = 0; i < rows.Count(); ++i) {
    if (!chosen[size_t(i)]) continue;
    QStringList key;
    rows.GetRecord(i)->GetValues(KeyFields, key);
    if (keysSeen.contains(key)) continue;
    keysSeen.insert(key);
    for (qsizetype f = 0; f < fields; ++f) {
      const QByteArray& content = blobs.at(size_t(i * fields + f));
      if (!content.isEmpty()) writes[size_t(f)].push_back({key, content});
    }
  }
  for (qsizetype f = 0; f < fields; ++f)
    if (!writes[size_t(f)].empty())
      database_.WriteBlobs(TableName, KeyFields, BlobFields.at(f), writes[size_t(f)], Prefix);
}

void TInsertCache::ClearRows() {
  if (TakeWrittenRows) {
    TakeWrittenRows(std::move(rows_));
    rows_ = std::make_unique<TOrlRecords>();
  } else {
    rows_->Clear();
  }
  Blobs.clear();
  blobBytes_ = 0;
}

void TInsertCache::Flush() {
  if (Records().Count() == 0) return;
  InsertRows();
  WriteBlobsByKey();
  RowsWritten += Records().Count();
  ClearRows();
}

TInsertCacheXMLImport::~TInsertCacheXMLImport() {
  try {
    TInsertCacheXMLImport::Flush();
  } catch (const std::exception&) {
    // As in the base: never raise from the destructor.
  }
  ReleaseInFlight();
}

qint64 TInsertCacheXMLImport::InsertOneByOne(TOrlRecords& rows, std::vector<bool>& written) {
  // The rows' messages went out when their batch was handed in.
  qint64 inserted = 0;
  for (int i = 0; i < rows.Count(); ++i) {
    TOrlRecord& row = *rows.GetRecord(i);
    if (database_.RecordExistsByPrimaryKey(TableName, row, Prefix)) continue;
    database_.InsertRecord(Prefix + TableName, row, nullptr, Prefix);
    written[size_t(i)] = true;
    ++inserted;
  }
  return inserted;
}

void TInsertCacheXMLImport::ReleaseInFlight() {
  for (TBatch& batch : inFlight_)
    if (TakeWrittenRows) TakeWrittenRows(std::move(batch.rows));
  inFlight_.clear();
  bytesInFlight_ = 0;
}

void TInsertCacheXMLImport::InsertInFlightOneByOne() {
  // Rows the driver wrote behind carry their BLOB values: only the rows that go in here take them.
  for (TBatch& batch : inFlight_) {
    std::vector<bool> written(size_t(batch.rows->Count()));
    InsertOneByOne(*batch.rows, written);
    WriteBlobsByKey(*batch.rows, batch.blobs, written);
  }
}

void TInsertCacheXMLImport::ConfirmInFlight() {
  if (inFlight_.empty()) return;
  try {
    database_.GetDriver()->FinishWritesBehind();
  } catch (const EOrlDbsWriteBehindFailed& e) {
    if (e.CommitFailed()) throw;
    // Nothing of the failed batch is in, nor of those behind it: their rows go in one by one, as
    // for a batch that fails at once.
    InsertInFlightOneByOne();
  }
  ReleaseInFlight();
}

namespace {

// The bytes the rows' values hold in memory.
qint64 ValueBytesOf(const TOrlRecords& rows) {
  qint64 bytes = 0;
  for (int i = 0; i < rows.Count(); ++i) bytes += rows.GetRecord(i)->ValueBytes();
  return bytes;
}

}  // namespace

void TInsertCacheXMLImport::Flush() {
  if (Records().Count() == 0) return;
  const bool blobsAfterRows = !BlobFields.isEmpty() && !BlobsWithRows();
  if (!blobsAfterRows)
    RowsInTable = -1;
  else if (RowsInTable < 0)
    RowsInTable = database_.CountTableRecords(Prefix + TableName);
  bool failed = false;
  try {
    InsertRows();
  } catch (const EOrlDbsWriteBehindFailed& e) {
    if (e.CommitFailed() || inFlight_.empty()) throw;
    // A batch in flight failed and nothing of those behind it nor of this one was written; this
    // one's warnings are out already.
    InsertInFlightOneByOne();
    ReleaseInFlight();
    try {
      InsertRows(false);
    } catch (const std::exception&) {
      failed = true;
    }
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) {
    // The batches in flight before this one come first, so that a key keeps its first row.
    ConfirmInFlight();
    std::vector<bool> written(size_t(Records().Count()));
    if (blobsAfterRows) {
      // The rows the failed insert left have no BLOB values yet: they are the batch's first rows,
      // as a driver writes the rows in their order and stops at the one that fails. (Where the
      // BLOB values go with the rows, the rows written have theirs.)
      const qint64 counted = database_.CountTableRecords(Prefix + TableName);
      std::fill_n(written.begin(), std::clamp<qint64>(counted - RowsInTable, 0, Records().Count()), true);
      RowsInTable = counted;
    }
    const qint64 inserted = InsertOneByOne(Records(), written);
    if (blobsAfterRows) RowsInTable += inserted;
    // A failure of these passes on: the rows are in, their BLOBs are not.
    WriteBlobsByKey(Records(), Blobs, written);
  } else if (database_.GetDriver()->WritesBehindPending()) {
    // The driver took the batch behind those in flight. Rows of a few dozen batches, or of 16 MB,
    // wait here at most: then they are all waited for.
    RowsWritten += Records().Count();
    bytesInFlight_ += ValueBytesOf(Records()) + blobBytes_;
    inFlight_.push_back({std::exchange(rows_, std::make_unique<TOrlRecords>()), std::exchange(Blobs, {})});
    blobBytes_ = 0;
    if (inFlight_.size() >= kBatchesInFlight || bytesInFlight_ >= kBytesInFlight) ConfirmInFlight();
    return;
  } else {
    ReleaseInFlight();
    // A failure of these passes on: the rows are in, their BLOBs are not.
    WriteBlobsByKey();
    if (blobsAfterRows) RowsInTable += Records().Count();
  }
  RowsWritten += Records().Count();
  ClearRows();
}

void TInsertCacheXMLImport::Finish() {
  Flush();
  ConfirmInFlight();
}

// ---- Import -------------------------------------------------------------------------------------

void FillLanguageDefaults(const QString& table, TOrlRecord& row) {
  const auto fill = [&row](const char* language, const char* view, const char* document) {
    const TOrlField* source = row.FieldByName(QString::fromLatin1(language));
    if (source == nullptr) return;
    for (const char* name : {view, document}) {
      const TOrlField* target = row.FieldByName(QString::fromLatin1(name));
      if (target == nullptr || target->Value().isEmpty()) row.SetValue(QString::fromLatin1(name), source->Value());
    }
  };
  if (table == u"KAPITEL") fill("K_SPRACH", "K_VSPRACH", "K_DSPRACH");
  if (table == u"DOKULINK") fill("D_SPRACH", "D_VSPRACH", "D_DSPRACH");
}

namespace {

// The rows a copy writes between two commits of its work so far.
constexpr qint64 kRowsPerCommit = 50;

// stagingPrefix empty: the table is filled as the copy "TMP_" + table, which replaces it at the
// end. Otherwise the rows go into stagingPrefix + table, which the caller puts in place or drops.
void ImportTable(TOrlDbsBase& database, const QString& table, const QString& cipherText, const QString& folder,
                 bool checkFirst, bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                 const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                 const TXmlProgressEvent& progress, const QString& stagingPrefix) {
  if (!cipherText.isEmpty())
    throw VQException(QStringLiteral("Verschlüsselte Austauschdateien werden nicht unterstützt."));
  const QString root = TrimExchangeFolder(folder);
  QStringList used;
  const auto useFile = [&](const QString& path) {
    used << path;
    if (usedFiles != nullptr) usedFiles->append(path);
  };

  TOrlDataBaseDescription description;
  database.GetConfig()->AssignDatabaseDescriptionTo(description);
  const TOrlDataBaseTable* described = description.FindTable(table);
  QStringList keyFields;
  std::vector<TImportField> fields;
  QStringList blobFields;
  std::vector<QByteArray> blobAttributes;
  if (described != nullptr) {
    described->GetPrimaryKeyFields(keyFields);
    for (int i = 0; i < described->FieldCount(); ++i) {
      const TOrlDataBaseField& field = *described->GetField(i);
      if (field.DataType() == dtBlob) {
        blobFields << field.Name();
        blobAttributes.push_back((field.Name() + QStringLiteral(".blob")).toUtf8());
      } else
        fields.push_back({field.Name(), field.Name().toUtf8(), field.IsInteger()});
    }
  }

  // The files the index names; every path is checked before anything changes.
  const QString indexFile = XmlFolderPath(root, XmlIndexFileName(table));
  QStringList dataFiles;
  const bool hasIndex = QFile::exists(indexFile);
  if (hasIndex) {
    useFile(indexFile);
    TXmlTableFileReader index(indexFile);
    index.ForEach(kFile, [&](const TXmlTableFileReader::TAttributeLookup& attribute) {
      QString name;
      attribute("Name", name);
      dataFiles << ResolveExchangePath(root, name);
      return true;
    });
    for (const QString& dataFile : dataFiles) {
      useFile(dataFile);
      if (!QFile::exists(dataFile)) RaiseMissingFile(dataFile);
    }
  }

  TThrottledProgress throttle(progress);
  bool cancel = false;
  qint32 total = 0;
  if (checkFirst && hasIndex) {
    const QString checking = TranslateWide(QStringLiteral("!!Importdaten werden geprüft"));
    throttle.Report(0, 0, checking, cancel);
    for (int n = 0; n < dataFiles.size() && !cancel; ++n) {
      const TXmlTableFileReader reader(dataFiles.at(n));
      total += reader.Count(kRecord);
      if (throttle.Due())
        throttle.Report(0, 0, checking + QStringLiteral(" (%1/%2)").arg(n + 1).arg(dataFiles.size()), cancel);
      reader.ForEachAttribute(kRecord, [&](const char* name, const char* value) {
        if (std::strstr(name, ".blob") == nullptr) return;
        const QString path = ResolveExchangePath(root, QString::fromUtf8(value));
        if (checkBlobFiles && !QFile::exists(path)) RaiseMissingFile(path);
      });
    }
  }
  if (cancel) return;

  const QString rowsText = TranslateWide(QStringLiteral("!!Datensätze wurden verarbeitet"));
  const QString ofText = TranslateWide(QStringLiteral("!!von"));
  const int fileCount = int(dataFiles.size());
  qint32 rowsRead = 0;
  int fileNumber = 0;
  const auto report = [&](bool done) {
    if (checkFirst) {
      throttle.Report(rowsRead, total,
                      IntToGroupedText(rowsRead) + u' ' + ofText + u' ' + IntToGroupedText(total) + u' ' + rowsText,
                      cancel);
    } else if (fileCount == 1) {
      const QString text = done ? QStringLiteral("!!Datei %s wurde verarbeitet") : QStringLiteral("!!Datei %s wird verarbeitet");
      throttle.Report(done ? fileNumber : std::max(fileNumber - 1, 0), 1,
                      TranslateWide(text).replace(QStringLiteral("%s"), QString::number(fileNumber)), cancel);
    } else {
      const QString files = TranslateWide(done ? QStringLiteral("!!Dateien wurde verarbeitet")
                                               : QStringLiteral("!!Dateien wird verarbeitet"));
      throttle.Report(done ? fileNumber : std::max(fileNumber - 1, 0), fileCount,
                      TranslateWide(QStringLiteral("!!Datei")) + u' ' + QString::number(fileNumber) + u' ' + ofText +
                          u' ' + QString::number(fileCount) + u' ' + files,
                      cancel);
    }
  };

  // KEYVALUE keeps its identification rows; rows with new keys are added to them within one
  // transaction that the driver does not commit in parts. Any other table is filled as a copy
  // under the prefix that replaces the table only once it is complete: a driver may commit a
  // table change at once, which may not show a half-filled target. The copy is filled in one
  // transaction as well: a driver's commit in parts may give its write access to another program
  // that waits and take it again for the next rows, which costs far more than the rows
  // themselves. Its work is made lasting after each batch and each data file without ending it
  // (CommitWorkSoFar).
  const bool keyValueTable = table == QString::fromUtf16(KeyValueTable);
  const bool asCopy = described != nullptr && !ImportsIntoExistingTable(database, table);
  const bool staged = !stagingPrefix.isEmpty();
  const QString prefix = !asCopy ? QString() : staged ? stagingPrefix : QString::fromUtf16(kCopyPrefix);
  bool replacing = false;
  bool indexesAfterRows = false;
  // The data files are read and their records made rows on threads of their own while this one
  // inserts the rows before.
  TRecordFileReader files(dataFiles, root, std::move(fields), std::move(blobAttributes), described != nullptr);
  const TWholeTransaction whole(*database.GetDriver());
  // Each batch of the copy is inserted while the next one is made ready.
  const TWritesBehind behind(*database.GetDriver(), asCopy);
  database.BeginTransaction();
  try {
    const TNotifyOff notifyOff(database);
    if (asCopy) {
      // Creating the copy drops one that an import killed on its way left behind. Where the
      // driver can, the copy gets the indexes besides its key once its rows are in: the engine
      // builds an index over the rows there in far less time than it grows one row by row.
      indexesAfterRows = database.GetDriver()->DoCreateTableWithoutIndexes(*described, prefix,
                                                                         database.GetConfig()->GetDatabaseVersion());
      if (!indexesAfterRows) {
        QStringList messages;
        database.CreateTableEx(*described, &messages, false, nullptr, prefix,
                               database.GetConfig()->GetDatabaseVersion());
        ReportMessages(onMessage, messages);
      }
    }
    std::optional<TBlobFilePrefetch> blobFiles;
    std::optional<TInsertCacheXMLImport> cache;
    qint64 committedRows = 0;
    // The rows in the table, handed on from file to file: a copy starts empty.
    qint64 rowsInTable = asCopy ? 0 : -1;
    for (bool more = true; more && !cancel;) {
      TParsedFilePart part = files.Next();
      switch (part.kind) {
        case TParsedFilePart::TKind::FileStart:
          // The BLOB files the records name, in their order, read on other threads ahead of the
          // rows that take them, while the rows before are inserted. A missing file gives no
          // bytes, which leaves the field empty.
          if (!blobFields.isEmpty()) blobFiles.emplace(std::move(part.blobPaths));
          cache.emplace(database, table, onMessage);
          cache->TakeWrittenRows = [&files](std::unique_ptr<TOrlRecords> rows) { files.Discard(std::move(rows)); };
          cache->Prefix = prefix;
          // The BLOB values go with their rows.
          cache->BlobFields = blobFields;
          cache->KeyFields = keyFields;
          cache->RowsInTable = rowsInTable;
          committedRows = 0;
          ++fileNumber;
          break;
        case TParsedFilePart::TKind::Records:
          for (TParsedRecord& parsed : part.records) {
            ++rowsRead;
            if (throttle.Due()) report(false);
            if (cancel) break;
            if (!parsed.row) continue;
            TOrlRecord& row = *parsed.row;
            if (onRecord)
              onRecord(table, row, version);
            else
              FillLanguageDefaults(table, row);
            // The row's BLOB files are taken whether the row goes in or not: the next row's follow.
            const bool skipped = keyValueTable && database.RecordExistsByPrimaryKey(table, row, prefix);
            std::vector<QByteArray> blobs(size_t(blobFields.size()));
            for (qsizetype f = 0; f < parsed.blobPaths.size(); ++f) {
              const QString& path = parsed.blobPaths.at(f);
              if (path.isEmpty()) continue;
              blobs[size_t(f)] = blobFiles->TakeNext();
              if (!skipped) useFile(path);
            }
            if (skipped) continue;
            cache->AddWithBlobs(std::move(parsed.row), std::move(blobs));
            // Nobody sees a copy before it replaces the table, so its rows so far may last: the
            // engine ends many short transactions faster than one long one.
            if (asCopy && cache->RowsWritten - committedRows >= kRowsPerCommit) {
              database.GetDriver()->CommitWorkSoFar();
              committedRows = cache->RowsWritten;
            }
          }
          break;
        case TParsedFilePart::TKind::FileEnd:
          cache->Finish();
          rowsInTable = cache->RowsInTable;
          if (asCopy) database.GetDriver()->CommitWorkSoFar();
          report(true);
          cache.reset();
          blobFiles.reset();
          break;
        case TParsedFilePart::TKind::Done:
          more = false;
          break;
      }
    }
    if (cancel && cache) cache->Records().Clear();
    if (indexesAfterRows && !cancel) database.GetDriver()->DoAddIndexes(*described, prefix);
    if (asCopy && !cancel && !staged) {
      // A replace that fails on its way may have taken the table already: the complete copy
      // then stays.
      replacing = true;
      database.ReplaceTable(table, prefix);
    }
  } catch (...) {
    database.Rollback();
    if (asCopy && !replacing && !staged) DropCopy(database, table, prefix);
    throw;
  }
  if (cancel) {
    database.Rollback();
    if (asCopy && !staged) DropCopy(database, table, prefix);
  } else {
    database.Commit();
  }
}

}  // namespace

void ImportTableFromXML(TOrlDbsBase& database, const QString& table, const QString& cipherText, const QString& folder,
                        bool checkFirst, bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                        const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                        const TXmlProgressEvent& progress) {
  ImportTable(database, table, cipherText, folder, checkFirst, checkBlobFiles, onMessage, onRecord, version, usedFiles,
              progress, QString());
}

void ImportTableFromXMLStaged(TOrlDbsBase& database, const QString& table, const QString& stagingPrefix,
                              const QString& folder, bool checkFirst, bool checkBlobFiles,
                              const TXmlMessageEvent& onMessage, const TXmlProgressEvent& progress) {
  if (stagingPrefix.isEmpty()) throw VQException(QStringLiteral("ImportTableFromXMLStaged: no staging prefix"));
  ImportTable(database, table, QString(), folder, checkFirst, checkBlobFiles, onMessage, {}, 0, nullptr, progress,
              stagingPrefix);
}

bool ImportsIntoExistingTable(TOrlDbsBase& database, const QString& table) {
  return table == QString::fromUtf16(KeyValueTable) && database.TableExists(table);
}

void ImportTableFromXMLChecked(TOrlDbsBase& database, const QString& table, const QString& folder,
                               bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                               const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                               const TXmlProgressEvent& progress) {
  ImportTableFromXML(database, table, QString(), folder, true, checkBlobFiles, onMessage, onRecord, version, usedFiles,
                     progress);
}

void ImportTableFromXMLUnchecked(TOrlDbsBase& database, const QString& table, const QString& cipherText,
                                 const QString& folder, bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                                 const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                                 const TXmlProgressEvent& progress) {
  ImportTableFromXML(database, table, cipherText, folder, false, checkBlobFiles, onMessage, onRecord, version,
                     usedFiles, progress);
}

// ---- Around the import --------------------------------------------------------------------------

void ListTableXMLFiles(const TOrlDataBaseDescription& description, const QString& folder, QStringList& list,
                       bool missing) {
  list.clear();
  const QString root = TrimExchangeFolder(folder);
  for (int i = 0; i < description.TableCount(); ++i) {
    const QString& name = description.GetTable(i)->Name;
    if (QFile::exists(XmlFolderPath(root, XmlIndexFileName(name))) != missing) list << name;
  }
}

bool CreateDatabaseWithRetry(TOrlDbsBase& database, bool setVersion, QStringList* messages, double version,
                             const QStringList* tableFilter, const QString& prefix) {
  for (;;) {
    try {
      database.CreateDatabase(setVersion, messages, version, tableFilter, prefix);
      return true;
    } catch (const Exception& error) {
      const bool viewerRunning =
          database.GetConfig()->IsVeldraMode() && dynamic_cast<const VQDBException*>(&error) == nullptr;
      const QString text =
          TranslateWide(viewerRunning ? QStringLiteral("!!Die Datenbank kann nicht erstellt werden, evtl. ist im "
                                                       "Moment der CD/DVD Viewer gestartet.")
                                      : QStringLiteral("!!Die Datenbank kann nicht erstellt werden.")) +
          QStringLiteral("\r\n\r\n") + TranslateWide(QStringLiteral("!!Die ursprüngliche Fehlermeldung ist:")) +
          QStringLiteral("\r\n") + error.Message();
      if (MessageDialogEx(text, mtError, TMsgDlgButtons{mbAbort, mbRetry}, mbAbort) != MsgDlgButtonResult(mbRetry))
        return false;
    }
  }
}

void RefillDrawingPool(TOrlDbsBase& database, const TXmlProgressEvent& progress) {
  const QString pool = QStringLiteral("POOL");
  const QString entry = QStringLiteral("POOLENTRY");
  const QStringList keyNames{QStringLiteral("PE_IMAGES"), QStringLiteral("PE_VER")};
  TOrlDbsBlockReader reader;
  reader.SetBlockSize(100);
  if (!reader.Open(database, pool)) return;
  const qint32 total = progress ? database.CountTableRecords(pool) : 0;
  const QString text = TranslateWide(QStringLiteral("!!Zeichnungspool befüllen"));
  TOrlRecord row;
  bool cancel = false;
  for (qint32 number = 0; !cancel && reader.ReadNext(row); ++number) {
    const auto value = [&row](const char* name) {
      const TOrlField* field = row.FieldByName(QString::fromLatin1(name));
      return field != nullptr ? field->Value() : QString();
    };
    const QStringList keyValues{value("P_IMAGES"), value("P_VER")};
    if (!database.RecordExists(entry, keyNames, keyValues)) {
      TOrlRecord added;
      added.SetValue(keyNames.at(0), keyValues.at(0));
      added.SetValue(keyNames.at(1), keyValues.at(1));
      if (row.HasField(QStringLiteral("P_BEM"))) added.SetValue(QStringLiteral("PE_BEM"), value("P_BEM"));
      added.SetValue(QStringLiteral("T_STAMP"), value("T_STAMP"));
      database.InsertRecord(entry, added, nullptr, QString());
    }
    if (progress) progress(number, total, text, cancel);
  }
}

void RefillDrawingPoolForOldData(TOrlDbsBase& database, double version, const TXmlProgressEvent& progress) {
  if (QString::number(version).toDouble() < 3.6) RefillDrawingPool(database, progress);
}
