/*
 * Exports one table into a folder as numbered XML data files, BLOB files and an index file that
 * lists the data files. ExportTable resets the per-table state, finds the table's description and
 * the key fields that exist, and calls WriteDataFiles. It first tries table order, and only for
 * tables without BLOB or memo fields; otherwise, or when that order breaks, it calls StartOver and
 * writes again by key ranges. WriteDataFiles writes each row from the query's values in place
 * where it can, or else as a TOrlRecord through WriteRecord. The column plan made from the first
 * record decides which path later rows take. Every file written is added to WrittenFiles.
 */
#include "database/exchange/OrlDbsXMLExport.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsBase.h"
#include "database/exchange/OrlDbsBlobFiles.h"
#include "database/exchange/OrlDbsBlockReader.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"

#include <QDir>
#include <QFile>


namespace {

constexpr char kRecord[] = "Record";
constexpr char kFile[] = "File";

}  // namespace

TExportTableToXMLClass::TExportTableToXMLClass(TOrlDbsBase& database, const QString& folder)
    : database_(database), folder_(TrimExchangeFolder(folder)) {}

TExportTableToXMLClass::~TExportTableToXMLClass() = default;

// The folder is set on every call because with BlobFolders it changes as the running number grows.
// StartOver drops the writer, so the next try makes a new one.
TBlobFileWriter& TExportTableToXMLClass::BlobWriter(const QString& folder) {
  if (!blobWriter_) blobWriter_ = std::make_unique<TBlobFileWriter>();
  blobWriter_->SetFolder(folder);
  return *blobWriter_;
}

void TExportTableToXMLClass::Progress(qint32 position, qint32 maximum, const QString& text, bool& cancel) {
  if (OnProgress) OnProgress(position, maximum, text, cancel);
}

// Position 0 with maximum -1 goes to the handler; any cancel it sets here is dropped, so the save
// goes on.
void TExportTableToXMLClass::ReportSaving(const QString& fileName) {
  if (!OnProgress) return;
  bool ignored = false;
  OnProgress(0, -1, TranslateWide(QStringLiteral("!!Datei \"%s\" wird gespeichert")).replace(QStringLiteral("%s"), fileName),
             ignored);
}

// BlobCount grows even without BlobFolders, so every BLOB takes a number. The folder is made only
// when the relative path differs from the last one, not once per file.
QString TExportTableToXMLClass::NextBlobFolder() {
  ++BlobCount;
  if (!BlobFolders) return {};
  const QString sub = XmlBlobSubFolder(BlobCount);
  QString relative = QStringLiteral("Blobs/") + tableName_ + (sub.isEmpty() ? QString() : u'/' + sub);
  if (relative != lastBlobFolder_) {
    QDir().mkpath(XmlFolderPath(folder_, relative));
    lastBlobFolder_ = relative;
  }
  return relative;
}

// Both results are cached, false too, so GetFieldInfo runs at most once per field until
// ExportTable clears memo_. A failed lookup counts as not memo.
bool TExportTableToXMLClass::IsMemo(const QString& field) {
  auto known = memo_.constFind(field);
  if (known != memo_.constEnd()) return *known;
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  const bool memo =
      database_.GetFieldInfo(tableName_, field, dataType, length, caseFlag, false) && dataType == dtMemo;
  memo_.insert(field, memo);
  return memo;
}

QString TExportTableToXMLClass::WriteBlobFile(const QString& field, const TOrlRecord& row) {
  const bool memo = IsMemo(field);
  const TOrlField* value = row.FieldByName(field);
  // An empty memo takes no running number, unlike an empty BLOB in WriteBlobBytes. A plain BLOB is
  // read from the database whether or not the row holds it.
  if (memo && (value == nullptr || value->Value().isEmpty())) return {};

  const QString relativeFolder = NextBlobFolder();
  const QString folder = relativeFolder.isEmpty() ? folder_ : XmlFolderPath(folder_, relativeFolder);
  // A name the writer knows as taken, so that the files it writes meanwhile keep theirs.
  const QString fileName = XmlFolderPath(folder, BlobWriter(folder).NewName());
  bool written = false;
  if (memo) {
    WriteTextFile(fileName, value->Value(), kEncodingUtf16BE);
    written = true;
  } else {
    QStringList keyValues;
    // The values follow keyFields_, which holds only primary key fields that exist in the
    // database.
    row.GetValues(keyFields_, keyValues);
    written = database_.ReadBlobToFile(tableName_, keyFields_, keyValues, field, fileName, 0) &&
              QFile::exists(fileName);
  }
  // A failed read or a missing file leaves no file behind and no attribute in the record.
  if (!written) {
    QFile::remove(fileName);
    return {};
  }
  WrittenFiles << fileName;
  // The path is relative to the export folder: name N under relative folder Blobs/T gives
  // "Blobs/T/N", and just "N" without BLOB folders.
  const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
  return relativeFolder.isEmpty() ? name : relativeFolder + u'/' + name;
}

QString TExportTableToXMLClass::WriteBlobBytes(const char* data, qint32 count) {
  // A NULL or empty BLOB takes its running number as well, as when read on its own.
  const QString relativeFolder = NextBlobFolder();
  // The number is already taken, so the files that follow keep the same names as when each BLOB is
  // read on its own.
  if (count <= 0) return {};
  const QString folder = relativeFolder.isEmpty() ? folder_ : XmlFolderPath(folder_, relativeFolder);
  // Written on the writer's threads while the rows go on; Finish waits for them before the index.
  const QString name = BlobWriter(folder).Write(data, count);
  WrittenFiles << XmlFolderPath(folder, name);
  return relativeFolder.isEmpty() ? name : relativeFolder + u'/' + name;
}

void TExportTableToXMLClass::AddBlobAttribute(TXmlTableFileWriter& writer, const QString& field, const QString& blob) {
  // An empty path adds no attribute, so a field without a file is absent from the Record element.
  if (!blob.isEmpty()) writer.AddAttribute(field + QStringLiteral(".blob"), BlobAttributeValue(blob));
}

void TExportTableToXMLClass::PlanColumns(const TOrlRecord& row) {
  columns_.clear();
  missingBlobs_.clear();
  recordsOnly_ = false;
  for (int i = 0; i < row.FieldCount(); ++i) {
    TColumn column;
    column.name = row.GetField(i)->Name();
    column.head = TXmlTableFileWriter::AttributeHead(column.name);
    // A field the description lacks keeps the Skip role and is never written.
    if (const TOrlDataBaseField* described = table_ != nullptr ? table_->FindField(column.name) : nullptr) {
      column.role = described->DataType() == dtBlob ? TColumn::Blob : TColumn::Text;
      if (column.role == TColumn::Blob && IsMemo(column.name)) recordsOnly_ = true;
    }
    columns_.push_back(std::move(column));
  }
  // Drivers that read BLOBs only on demand leave them out of the row: they follow its fields.
  if (table_ != nullptr)
    for (int i = 0; i < table_->FieldCount(); ++i) {
      const TOrlDataBaseField& described = *table_->GetField(i);
      if (described.DataType() == dtBlob && !row.HasField(described.Name())) missingBlobs_ << described.Name();
    }
  // Those are read by the row's key, as are memo texts kept in files.
  recordsOnly_ = recordsOnly_ || !missingBlobs_.isEmpty();
  planned_ = true;
}

bool TExportTableToXMLClass::MatchesPlan(const TOrlRecord& row) const {
  // Columns match by position and name; any difference makes WriteRecord plan again.
  if (!planned_ || size_t(row.FieldCount()) != columns_.size()) return false;
  for (int i = 0; i < row.FieldCount(); ++i)
    if (row.GetField(i)->Name() != columns_[size_t(i)].name) return false;
  return true;
}

void TExportTableToXMLClass::WriteRecord(TXmlTableFileWriter& writer, const TOrlRecord& row) {
  if (!MatchesPlan(row)) PlanColumns(row);
  writer.BeginElement(kRecord);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TColumn& column = columns_[i];
    if (column.role == TColumn::Text)
      writer.AddAttributeValue(column.head, row.GetField(int(i))->Value());
    else if (column.role == TColumn::Blob)
      AddBlobAttribute(writer, column.name, WriteBlobFile(column.name, row));
  }
  for (const QString& field : missingBlobs_) AddBlobAttribute(writer, field, WriteBlobFile(field, row));
  writer.EndElement(kRecord);
}

bool TExportTableToXMLClass::WriteRowInPlace(TXmlTableFileWriter& writer, DbQuery& query) {
  // planned_ is false at the start of each table, so the first row always goes through
  // WriteRecord, which makes the plan. The query's value i is then read for column i.
  if (!planned_ || recordsOnly_) return false;
  views_.resize(columns_.size());
  // Every value is looked at before anything is written: a row goes either way as a whole.
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].role == TColumn::Skip) continue;
    DbValueView& value = views_[i];
    if (!query.valueView(int(i), value)) return false;
    // Text takes null, UTF-16, Latin-1 or integer values and a BLOB takes null or bytes. Any other
    // kind sends the whole row down the record path.
    const bool usable = columns_[i].role == TColumn::Text
                            ? value.kind == DbValueView::Null || value.kind == DbValueView::Utf16 ||
                                  value.kind == DbValueView::Latin1 || value.kind == DbValueView::Int
                            : value.kind == DbValueView::Null || value.kind == DbValueView::Bytes;
    if (!usable) return false;
  }
  writer.BeginElement(kRecord);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TColumn& column = columns_[i];
    const DbValueView& value = views_[i];
    if (column.role == TColumn::Text) {
      if (value.kind == DbValueView::Int)
        writer.AddAttributeInt(column.head, value.number);
      else if (value.kind == DbValueView::Latin1)
        writer.AddAttributeLatin1(column.head, value.data, value.count);
      else
        writer.AddAttributeUtf16(column.head, value.data, value.kind == DbValueView::Utf16 ? value.count : 0);
    } else if (column.role == TColumn::Blob) {
      const bool bytes = value.kind == DbValueView::Bytes;
      // A null BLOB takes a running number but writes no file and no attribute.
      AddBlobAttribute(writer, column.name, WriteBlobBytes(bytes ? value.data : nullptr, bytes ? value.count : 0));
    }
  }
  writer.EndElement(kRecord);
  ++RowsInPlace;
  return true;
}

// The column plan and memo cache stay, so a second try keeps them. Numbering restarts at one.
void TExportTableToXMLClass::StartOver() {
  WrittenFiles.clear();
  BlobCount = 0;
  RowsWritten = 0;
  RowsInPlace = 0;
  lastBlobFolder_.clear();
  blobWriter_.reset();
}

bool TExportTableToXMLClass::HasBlobOrMemoFields() const {
  // A table without a description counts as having such fields, so it is never read in table
  // order.
  if (table_ == nullptr) return true;
  for (int i = 0; i < table_->FieldCount(); ++i)
    if (table_->GetField(i)->DataType() == dtBlob || table_->GetField(i)->DataType() == dtMemo) return true;
  return false;
}

bool TExportTableToXMLClass::WriteDataFiles(const QString& table, bool tableOrder, TDataFiles& files) {
  files.number = 1;
  files.read = 0;
  files.cancel = false;
  const auto newDataFile = [&] {
    const QString fileName = XmlFolderPath(folder_, XmlDataFileName(table, files.number));
    WrittenFiles << fileName;
    return std::make_unique<TXmlTableFileWriter>(fileName);
  };
  const auto closeDataFile = [&](TXmlTableFileWriter& writer) {
    ReportSaving(XmlDataFileName(table, files.number));
    writer.Close();
  };
  // Data file 1 opens before any row is read, so an empty table still has one data file in the
  // index.
  std::unique_ptr<TXmlTableFileWriter> writer = newDataFile();

  files.total = database_.CountTableRecords(table);
  const QString rowsText = TranslateWide(QStringLiteral("!!Datensätze wurden verarbeitet"));
  int rowsInFile = 0;
  TOrlDbsBlockReader reader;
  try {
    // BLOBs come with their rows where the driver can do so, instead of a query each.
    reader.BlobsWithRows = true;
    reader.StreamRanges = StreamRanges;
    reader.TableOrder = tableOrder;
    reader.Open(database_, table);
    TOrlRecord row;
    while (!files.cancel && reader.MoveNext()) {
      bool include = true;
      // The values in place where the driver gives them; a record where not, or for the filter.
      if (OnFilterRecord || !WriteRowInPlace(*writer, *reader.Query())) {
        reader.ReadCurrent(row);
        if (OnFilterRecord) OnFilterRecord(table, row, include);
        if (include) WriteRecord(*writer, row);
      }
      // A row the filter leaves out still counts as read, which keeps the count check in
      // ExportTable honest.
      if (include) {
        ++rowsInFile;
        ++RowsWritten;
      }
      ++files.read;
      // A file closes exactly at XmlRowsPerDataFile rows and the next opens at once. When the last
      // row fills a file, an empty final file is closed after the loop and listed in the index.
      if (rowsInFile == XmlRowsPerDataFile) {
        closeDataFile(*writer);
        ++files.number;
        writer = newDataFile();
        rowsInFile = 0;
      }
      if (OnProgress)
        Progress(files.read, files.total, ShowCount ? IntToGroupedText(files.read) + u' ' + rowsText : rowsText,
                 files.cancel);
    }
    // Every BLOB file is whole before the index file says that the export is complete.
    if (blobWriter_) blobWriter_->Finish();
  } catch (...) {
    // No file is written after the export gave up.
    blobWriter_.reset();
    throw;
  }
  if (reader.OrderBroken()) {
    // Written again by the next try.
    writer->Close();
    return false;
  }
  closeDataFile(*writer);
  ReadInTableOrder = reader.InTableOrder();
  return true;
}

void TExportTableToXMLClass::ExportTable(const QString& table, QStringList* messages) {
  StartOver();
  ReadInTableOrder = false;
  tableName_ = table;
  table_ = nullptr;
  columns_.clear();
  missingBlobs_.clear();
  memo_.clear();
  planned_ = recordsOnly_ = false;
  // A missing table returns before the folder is created, so nothing is written.
  if (!database_.TableExists(table)) return;

  description_ = database_.GetConfig()->GetDatabaseDescription();
  table_ = description_->FindTable(table);
  keyFields_.clear();
  if (const TOrlDataBaseTable* described = table_) {
    QStringList primary;
    described->GetPrimaryKeyFields(primary);
    for (const QString& field : primary)
      if (database_.FieldExists(table, field)) keyFields_ << field;
  }
  QDir().mkpath(folder_);

  // Rows in table order where they come in key order. BLOB files are named anew each time they
  // are written, so a table with BLOBs keeps the key ranges: a second try could not write the
  // same files.
  TDataFiles files;
  // Files of the table-order try that the key-range try does not write again are removed. For
  // example, if the first try wrote data files 1 to 3 and the second only 1 and 2, file 3 goes.
  QStringList firstTry;
  const auto removeFirstTry = [&] {
    for (const QString& file : firstTry)
      if (!WrittenFiles.contains(file)) QFile::remove(file);
  };
  try {
    // The key-range call runs when TableOrder is off, when the table has BLOB or memo fields, or
    // when table order breaks. Its result is not checked, because it never reads in table order.
    if (!(TableOrder && !HasBlobOrMemoFields() && WriteDataFiles(table, true, files))) {
      // A row out of key order, or the connection closed under the query: the key ranges write
      // the same files anew, from the first.
      firstTry = WrittenFiles;
      StartOver();
      WriteDataFiles(table, false, files);
    }
  } catch (...) {
    removeFirstTry();
    throw;
  }
  removeFirstTry();
  // After a cancel there is no count check and no index file.
  if (files.cancel) return;

  if (files.total != files.read) {
    QString message = TranslateWide(QStringLiteral(
        "!!Die Tabelle %s enthält %s Datensätze. Es wurden aber %s Datensätze exportiert."));
    for (const QString& arg : {table, QString::number(files.total), QString::number(files.read)})
      message.replace(message.indexOf(QStringLiteral("%s")), 2, arg);
    if (messages != nullptr) messages->append(WarningPrefix ? QStringLiteral("[W] ") + message : message);
    if (AskOnCountMismatch &&
        MessageDialogEx(message, mtWarning, TMsgDlgButtons{mbCancel, mbIgnore}, mbCancel) ==
            MsgDlgButtonResult(mbCancel))
      Abort();
  }

  const QString indexName = XmlIndexFileName(table);
  TXmlTableFileWriter index(XmlFolderPath(folder_, indexName));
  WrittenFiles << index.FileName();
  // Data files 1 to files.number are listed, the empty last one included.
  for (int n = 1; n <= files.number; ++n) {
    index.BeginElement(kFile);
    index.AddAttribute(QStringLiteral("Name"), XmlDataFileName(table, n));
    index.EndElement(kFile);
  }
  ReportSaving(indexName);
  index.Close();
}

void ExportTableToXML(TOrlDbsBase& database, const QString& table, const QString& folder,
                      const TXmlProgressEvent& progress, QStringList* writtenFiles, QStringList* messages,
                      bool askOnCountMismatch, bool warningPrefix, bool blobFolders,
                      const TExportFilterRecordEvent& filter) {
  TExportTableToXMLClass exporter(database, folder);
  exporter.OnProgress = progress;
  exporter.OnFilterRecord = filter;
  exporter.AskOnCountMismatch = askOnCountMismatch;
  exporter.WarningPrefix = warningPrefix;
  exporter.BlobFolders = blobFolders;
  try {
    exporter.ExportTable(table, messages);
  } catch (...) {
    // The files are passed on before rethrowing, so the caller also learns of the files a failed
    // export wrote.
    if (writtenFiles != nullptr) writtenFiles->append(exporter.WrittenFiles);
    throw;
  }
  if (writtenFiles != nullptr) writtenFiles->append(exporter.WrittenFiles);
}
