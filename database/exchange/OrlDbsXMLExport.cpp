#include "database/exchange/OrlDbsXMLExport.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsBase.h"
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

void TExportTableToXMLClass::Progress(qint32 position, qint32 maximum, const QString& text, bool& cancel) {
  if (OnProgress) OnProgress(position, maximum, text, cancel);
}

void TExportTableToXMLClass::ReportSaving(const QString& fileName) {
  if (!OnProgress) return;
  bool ignored = false;
  OnProgress(0, -1, TranslateWide(QStringLiteral("!!Datei \"%s\" wird gespeichert")).replace(QStringLiteral("%s"), fileName),
             ignored);
}

QString TExportTableToXMLClass::NextBlobFolder() {
  ++BlobCount;
  if (!BlobFolders) return {};
  const QString sub = XmlBlobSubFolder(BlobCount);
  return QStringLiteral("Blobs/") + tableName_ + (sub.isEmpty() ? QString() : u'/' + sub);
}

QString TExportTableToXMLClass::WriteBlobFile(const QString& field, const TOrlRecord& row) {
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  const bool memo =
      database_.GetFieldInfo(tableName_, field, dataType, length, caseFlag, false) && dataType == dtMemo;
  const TOrlField* value = row.FieldByName(field);
  if (memo && (value == nullptr || value->Value().isEmpty())) return {};

  const QString relativeFolder = NextBlobFolder();
  const QString folder = relativeFolder.isEmpty() ? folder_ : XmlFolderPath(folder_, relativeFolder);
  if (!relativeFolder.isEmpty()) QDir().mkpath(folder);
  const QString fileName = GetUniqueFileName(folder, QStringLiteral("blob"));
  bool written = false;
  if (memo) {
    WriteTextFile(fileName, value->Value(), kEncodingUtf16BE);
    written = true;
  } else {
    QStringList keyValues;
    row.GetValues(keyFields_, keyValues);
    written = database_.ReadBlobToFile(tableName_, keyFields_, keyValues, field, fileName, 0) &&
              QFile::exists(fileName);
  }
  if (!written) {
    QFile::remove(fileName);
    return {};
  }
  WrittenFiles << fileName;
  const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
  return relativeFolder.isEmpty() ? name : relativeFolder + u'/' + name;
}

void TExportTableToXMLClass::WriteRecord(TXmlTableFileWriter& writer, const TOrlRecord& row) {
  const TOrlDataBaseTable* table = description_->FindTable(tableName_);
  const auto writeBlob = [&](const QString& field) {
    const QString blob = WriteBlobFile(field, row);
    if (!blob.isEmpty()) writer.AddAttribute(field + QStringLiteral(".blob"), BlobAttributeValue(blob));
  };
  writer.BeginElement(kRecord);
  for (int i = 0; i < row.FieldCount(); ++i) {
    const TOrlField& field = *row.GetField(i);
    const TOrlDataBaseField* described = table != nullptr ? table->FindField(field.Name()) : nullptr;
    if (described == nullptr) continue;
    if (described->DataType() != dtBlob) {
      writer.AddAttribute(field.Name(), field.Value());
      continue;
    }
    writeBlob(field.Name());
  }
  // Drivers that read BLOBs only on demand leave them out of the row: they follow its fields.
  if (table != nullptr)
    for (int i = 0; i < table->FieldCount(); ++i) {
      const TOrlDataBaseField& described = *table->GetField(i);
      if (described.DataType() == dtBlob && !row.HasField(described.Name())) writeBlob(described.Name());
    }
  writer.EndElement(kRecord);
}

void TExportTableToXMLClass::ExportTable(const QString& table, QStringList* messages) {
  WrittenFiles.clear();
  BlobCount = 0;
  RowsWritten = 0;
  tableName_ = table;
  if (!database_.TableExists(table)) return;

  description_ = database_.GetConfig()->GetDatabaseDescription();
  keyFields_.clear();
  if (const TOrlDataBaseTable* described = description_->FindTable(table)) {
    QStringList primary;
    described->GetPrimaryKeyFields(primary);
    for (const QString& field : primary)
      if (database_.FieldExists(table, field)) keyFields_ << field;
  }
  QDir().mkpath(folder_);

  int fileNumber = 1;
  const auto newDataFile = [&] {
    const QString fileName = XmlFolderPath(folder_, XmlDataFileName(table, fileNumber));
    WrittenFiles << fileName;
    return std::make_unique<TXmlTableFileWriter>(fileName);
  };
  const auto closeDataFile = [&](TXmlTableFileWriter& writer) {
    ReportSaving(XmlDataFileName(table, fileNumber));
    writer.Close();
  };
  std::unique_ptr<TXmlTableFileWriter> writer = newDataFile();

  const qint32 total = database_.CountTableRecords(table);
  const QString rowsText = TranslateWide(QStringLiteral("!!Datensätze wurden verarbeitet"));
  qint32 read = 0;
  int rowsInFile = 0;
  bool cancel = false;
  {
    TOrlDbsBlockReader reader;
    reader.Open(database_, table);
    TOrlRecord row;
    while (!cancel && reader.ReadNext(row)) {
      bool include = true;
      if (OnFilterRecord) OnFilterRecord(table, row, include);
      if (include) {
        WriteRecord(*writer, row);
        ++rowsInFile;
        ++RowsWritten;
      }
      ++read;
      if (rowsInFile == XmlRowsPerDataFile) {
        closeDataFile(*writer);
        ++fileNumber;
        writer = newDataFile();
        rowsInFile = 0;
      }
      if (OnProgress)
        Progress(read, total, ShowCount ? IntToGroupedText(read) + u' ' + rowsText : rowsText, cancel);
    }
  }
  closeDataFile(*writer);
  if (cancel) return;

  if (total != read) {
    QString message = TranslateWide(QStringLiteral(
        "!!Die Tabelle %s enthält %s Datensätze. Es wurden aber %s Datensätze exportiert."));
    for (const QString& arg : {table, QString::number(total), QString::number(read)})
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
  for (int n = 1; n <= fileNumber; ++n) {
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
    if (writtenFiles != nullptr) writtenFiles->append(exporter.WrittenFiles);
    throw;
  }
  if (writtenFiles != nullptr) writtenFiles->append(exporter.WrittenFiles);
}
