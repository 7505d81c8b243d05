#pragma once
// The export of one catalogue table into a folder of XML files (format: OrlDbsXMLFiles.h). The
// table is read in blocks (OrlDbsBlockReader.h), so a table of any size is never held in memory;
// large values go into BLOB files of their own.

#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsQuery.h"
#include "database/exchange/OrlDbsXMLFiles.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TOrlDataBaseTable;
class TOrlDbsBase;
class TOrlRecord;
class TBlobFileWriter;
class TXmlTableFileWriter;

// Asked for every row read: clearing include leaves the row out (it still counts as read).
using TExportFilterRecordEvent = std::function<void(const QString& table, const TOrlRecord& row, bool& include)>;

class TExportTableToXMLClass {
 public:
  TExportTableToXMLClass(TOrlDbsBase& database, const QString& folder);
  ~TExportTableToXMLClass();

  // Writes every data, BLOB and index file of the table. A table the database lacks writes
  // nothing. After a cancel the data files written so far stay and no index file is written.
  // A row count that differs from the rows read is reported to messages (when given) and, with
  // AskOnCountMismatch, asked about: Cancel raises EAbort before the index file is written.
  void ExportTable(const QString& table, QStringList* messages);

  TXmlProgressEvent OnProgress;
  TExportFilterRecordEvent OnFilterRecord;
  bool AskOnCountMismatch = false;
  // BLOB files go under Blobs/T with one sub-folder level per thousand files; else into F.
  bool BlobFolders = false;
  // The count message gets "[W] " in front.
  bool WarningPrefix = false;
  // Progress texts carry the row count.
  bool ShowCount = true;
  // The table's ranges of rows are read by streamed queries where the driver can
  // (TOrlDbsBlockReader::StreamRanges); the files are the same either way.
  bool StreamRanges = true;
  // A table without BLOB or memo fields is read in one streamed query in the order the database
  // keeps it, where the driver can (TOrlDbsBlockReader::TableOrder). At the first row out of key
  // order the export starts over in key ranges from the first file (progress and the filter start
  // over too; files of the first try not written again are removed): the files are the same
  // either way.
  bool TableOrder = true;
  // The current table was read in table order, in one try.
  bool ReadInTableOrder = false;
  // Every file written for the current table: data files, BLOB files, index file.
  QStringList WrittenFiles;
  // The running number of the BLOB files of the current table.
  int BlobCount = 0;
  // The Record elements written for the current table.
  qint32 RowsWritten = 0;
  // Of those, the rows written from the values in place (DbQuery::valueView), not as records.
  qint32 RowsInPlace = 0;

 private:
  // A column of the rows read, by position, and what the export makes of it.
  struct TColumn {
    enum TRole { Skip, Text, Blob } role = Skip;
    QString name;
    // ` NAME="`, encoded once.
    QByteArray head;
  };

  // Where the data files of one try stand.
  struct TDataFiles {
    int number = 1;
    qint32 read = 0;
    qint32 total = 0;
    bool cancel = false;
  };
  // Writes the data files; false (nothing reported as saved) when the rows read in table order
  // left key order.
  bool WriteDataFiles(const QString& table, bool tableOrder, TDataFiles& files);
  // Forgets the files and counts of a try.
  void StartOver();
  // The table has BLOB or memo fields, or no description.
  bool HasBlobOrMemoFields() const;
  void WriteRecord(TXmlTableFileWriter& writer, const TOrlRecord& row);
  // The row on which the query stands, from its values in place; false (nothing written) when
  // the query gives no view of a value the export needs.
  bool WriteRowInPlace(TXmlTableFileWriter& writer, DbQuery& query);
  // The columns of rows read as this one, and the BLOB fields they lack.
  void PlanColumns(const TOrlRecord& row);
  bool MatchesPlan(const TOrlRecord& row) const;
  // The BLOB field keeps texts (the driver stores it as a memo): asked once per field.
  bool IsMemo(const QString& field);
  void AddBlobAttribute(TXmlTableFileWriter& writer, const QString& field, const QString& blob);
  // The BLOB file of one field of the row; its path relative to the folder, empty when none.
  QString WriteBlobFile(const QString& field, const TOrlRecord& row);
  // The same for bytes read with the row; none for no bytes.
  QString WriteBlobBytes(const char* data, qint32 count);
  // The folder of the next BLOB file, relative to the export folder ("" for the folder itself),
  // created when it is new.
  QString NextBlobFolder();
  // The writer of BLOB files, made on first use, set to that folder.
  TBlobFileWriter& BlobWriter(const QString& folder);
  void Progress(qint32 position, qint32 maximum, const QString& text, bool& cancel);
  void ReportSaving(const QString& fileName);

  TOrlDbsBase& database_;
  QString folder_;
  QString tableName_;
  TSharedDataBaseDescription description_;
  const TOrlDataBaseTable* table_ = nullptr;
  QStringList keyFields_;
  std::vector<TColumn> columns_;
  bool planned_ = false;
  // Some column needs the record: every row goes as a record.
  bool recordsOnly_ = false;
  QStringList missingBlobs_;
  QMap<QString, bool> memo_;
  QString lastBlobFolder_;
  std::unique_ptr<TBlobFileWriter> blobWriter_;
  std::vector<DbValueView> views_;
};

// Exports the table with these settings and adds the names of every written file to
// writtenFiles when given.
void ExportTableToXML(TOrlDbsBase& database, const QString& table, const QString& folder,
                      const TXmlProgressEvent& progress, QStringList* writtenFiles, QStringList* messages,
                      bool askOnCountMismatch, bool warningPrefix, bool blobFolders,
                      const TExportFilterRecordEvent& filter);
