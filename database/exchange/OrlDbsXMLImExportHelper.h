#pragma once
// Reading the folder format of OrlDbsXMLFiles.h back into a database, and the small routines the
// import dialog and the user-table carry-over use around it.
//
// An import of a table checks its files first (the data files the index names, and with
// checkBlobFiles every BLOB file the records name; a path that leaves the folder is refused),
// then, in one transaction, creates the table afresh as a copy under the prefix "TMP_" (a copy
// left over from an import that was killed goes first), reads every record into a row, completes
// the row and inserts the rows into the copy in batches of 50, each batch followed by the BLOB
// values of its rows from their files in one call per BLOB field; the copy's work is made lasting
// after each batch. Where the driver can, a batch of the copy and the commit after it are written
// behind, while the next batch is made ready; a batch that fails on its way falls back as one that
// fails at once. The data files are read and their records turned into rows on a thread of
// their own, a few batches ahead of the inserts; everything that touches the database, the
// callbacks and the progress stays on the calling thread. Only once every row and BLOB is in does
// the copy replace the table. A failure or a cancel
// rolls the transaction back and drops the copy: the target table is as it was before on every
// driver, also on one that commits a table change at once or a large transaction in parts.
// KEYVALUE keeps its table and its rows and gets the rows of new keys added within the
// transaction.

#include "database/exchange/OrlDbsXMLFiles.h"

#include "config/model/OrlDbsTypes.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TOrlDataBaseDescription;
class TOrlDbsBase;

// Called for every row read, in place of the language completion, with the version of the data.
using TImportRecordEvent = std::function<void(const QString& table, TOrlRecord& row, double version)>;

// Collects rows and inserts them in batches.
class TInsertCache {
 public:
  TInsertCache(TOrlDbsBase& database, const QString& table, TXmlMessageEvent onMessage);
  // Flushes what is left; an error of that last insert is not raised from here.
  virtual ~TInsertCache();
  TInsertCache(const TInsertCache&) = delete;
  TInsertCache& operator=(const TInsertCache&) = delete;

  // Appends a copy of the row; at BatchSize rows the cache is flushed.
  void Add(const TOrlRecord& row);
  // The same, taking the row itself.
  void Add(std::unique_ptr<TOrlRecord> row);
  // The same for a row with the bytes of its BLOB fields, one per BlobFields entry (none: the field
  // stays empty); the cache is flushed as well once the bytes waiting reach MaxBlobBytes.
  void AddWithBlobs(const TOrlRecord& row, std::vector<QByteArray> blobs);
  void AddWithBlobs(std::unique_ptr<TOrlRecord> row, std::vector<QByteArray> blobs);
  // Inserts the cached rows in one call into Prefix + TableName and reports the driver's messages
  // as warnings (also when the insert raises; the error passes on).
  virtual void Flush();

  // The rows collected and not yet written.
  TOrlRecords& Records() { return *rows_; }
  QString TableName;
  // The rows go into the copy of the table under this prefix (empty: into the table).
  QString Prefix;
  int BatchSize = 50;
  // The BLOB fields of the rows and the key fields by which a driver writes them after the rows.
  QStringList BlobFields;
  QStringList KeyFields;
  // The BLOB values of the cached rows, row after row.
  std::vector<QByteArray> Blobs;
  qint64 MaxBlobBytes = 16 << 20;
  QStringList Messages;
  TXmlMessageEvent OnMessage;
  // The rows this cache has written so far (its flushes that ended without an error).
  qint64 RowsWritten = 0;
  // Where set, takes the rows of each batch written instead of the cache freeing them here: the
  // import has them freed on the thread that made them.
  std::function<void(std::unique_ptr<TOrlRecords> rows)> TakeWrittenRows;

 protected:
  // The cached rows into the table, with their BLOB values where the driver carries them in the
  // rows' statements; the driver's messages reported (where report is set).
  void InsertRows(bool report = true);
  // Where the driver does not carry them: the BLOB values by the rows' keys, each key's first row
  // of the cache only.
  void WriteBlobsByKey();
  // The BLOB values of the rows chosen (each one's bytes in blobs, row after row), by their keys,
  // each key's first chosen row only.
  void WriteBlobsByKey(const TOrlRecords& rows, const std::vector<QByteArray>& blobs, const std::vector<bool>& chosen);
  bool BlobsWithRows();
  void ClearRows();

  TOrlDbsBase& database_;
  std::unique_ptr<TOrlRecords> rows_ = std::make_unique<TOrlRecords>();
  qint64 blobBytes_ = 0;
};

// A batch that fails (a key that is there already) falls back to single inserts of the rows not
// yet in the table; the batch's error is not passed on, that of a single insert is. A row whose
// key was there writes nothing, its BLOB values neither. Each row's messages are reported once,
// when its batch is handed in (the batch insert fits every row before it writes one). Where the
// driver writes behind (SetWritesBehind), the batches it took stay here, in flight, until a batch
// written at once, Finish, their number or their size confirms them; when one of them failed on
// its way, they all go in row by row, in their order, each row only where its key is not in the
// table yet (the rows of the batches before the failed one are, those of the failed one and of the
// batches behind it, which the driver did not write, are not): the same rows as batches written
// one at a time.
class TInsertCacheXMLImport : public TInsertCache {
 public:
  using TInsertCache::TInsertCache;
  // A batch still in flight is given up: the caller rolls back.
  ~TInsertCacheXMLImport() override;
  void Flush() override;
  // Flushes and waits until every row handed in is written (or written one by one).
  void Finish();

  // The rows in the table, kept only where the driver writes the BLOB values after the rows
  // (elsewhere -1; -1 there: counted before the first batch). A batch that fails there may have
  // left its first rows in the table without their BLOB values; the count before it tells them
  // from rows of their keys that were there already. The import sets it where it knows it (a copy
  // starts empty) and hands it on from file to file.
  qint64 RowsInTable = -1;

 private:
  // The rows one by one, each only where its key is not in the table yet, marked in written;
  // the number that went in.
  qint64 InsertOneByOne(TOrlRecords& rows, std::vector<bool>& written);
  // The batches in flight, oldest first, one by one.
  void InsertInFlightOneByOne();
  // Waits for the batches in flight; where one failed, they go in one by one.
  void ConfirmInFlight();
  void ReleaseInFlight();

  struct TBatch {
    std::unique_ptr<TOrlRecords> rows;
    std::vector<QByteArray> blobs;
  };
  std::deque<TBatch> inFlight_;
  // The text and BLOB bytes of the rows in flight.
  qint64 bytesInFlight_ = 0;
};

// The import of one table from the folder. checkFirst runs the check pass before anything
// changes and reports progress by rows. usedFiles receives the index, data and BLOB files read.
// A cipher text is for enciphered files, which this exchange does not write; a non-empty one
// raises VQException.
void ImportTableFromXML(TOrlDbsBase& database, const QString& table, const QString& cipherText, const QString& folder,
                        bool checkFirst, bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                        const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                        const TXmlProgressEvent& progress);
void ImportTableFromXMLChecked(TOrlDbsBase& database, const QString& table, const QString& folder,
                               bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                               const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                               const TXmlProgressEvent& progress);
void ImportTableFromXMLUnchecked(TOrlDbsBase& database, const QString& table, const QString& cipherText,
                                 const QString& folder, bool checkBlobFiles, const TXmlMessageEvent& onMessage,
                                 const TImportRecordEvent& onRecord, double version, QStringList* usedFiles,
                                 const TXmlProgressEvent& progress);

// The import of a table that is one of many moved together (a whole database): the rows go into
// stagingPrefix + table, made afresh here, and nothing replaces the table; the caller puts every
// copy in place once all tables are in, or drops them all after a failure or a cancel, so that no
// table changes unless all do. A table that ImportsIntoExistingTable names is filled directly.
void ImportTableFromXMLStaged(TOrlDbsBase& database, const QString& table, const QString& stagingPrefix,
                              const QString& folder, bool checkFirst, bool checkBlobFiles,
                              const TXmlMessageEvent& onMessage, const TXmlProgressEvent& progress);
// KEYVALUE, when the database has it: it keeps its identification rows and gets the rows of new
// keys added, with no copy.
bool ImportsIntoExistingTable(TOrlDbsBase& database, const QString& table);

// KAPITEL and DOKULINK: empty view and document languages take the row's language.
void FillLanguageDefaults(const QString& table, TOrlRecord& row);

// In description order, the tables whose index file is in the folder (missing false) or is not
// (missing true).
void ListTableXMLFiles(const TOrlDataBaseDescription& description, const QString& folder, QStringList& list,
                       bool missing);

// Creates the database until it works (true) or the user gives up on the error (false).
bool CreateDatabaseWithRetry(TOrlDbsBase& database, bool setVersion, QStringList* messages, double version,
                             const QStringList* tableFilter, const QString& prefix);

// Adds a POOLENTRY row for every POOL row that has none (same PE_IMAGES and PE_VER).
void RefillDrawingPool(TOrlDbsBase& database, const TXmlProgressEvent& progress);
// RefillDrawingPool for data older than version 3.6.
void RefillDrawingPoolForOldData(TOrlDbsBase& database, double version, const TXmlProgressEvent& progress);
