#include "database/exchange/ConvertOldUserData.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cstring>
#include <memory>

namespace {

const QString kPreise = QStringLiteral("PREISE");

// A project and its database, opened for the carry-over; closed again when it goes.
struct TOpenProject {
  explicit TOpenProject(const QString& projectFile) {
    if (!config.OpenFile(projectFile, true)) return;
    database.SetConfig(&config);
    database.SetActive(true);
  }
  ~TOpenProject() {
    try {
      database.SetActive(false);
    } catch (const std::exception&) {
      // Closing after a failure: nothing more can go wrong that the caller could mend.
    }
  }
  TOpenProject(const TOpenProject&) = delete;
  TOpenProject& operator=(const TOpenProject&) = delete;

  TOrlConfigExe config;
  TOrlDbsExe database;
};

// The exported files of the table hold every row written, and every BLOB file they name is there.
bool ReadBack(const QString& folder, const QString& table, qint32 rowsWritten) {
  const QString index = XmlFolderPath(folder, XmlIndexFileName(table));
  if (!QFile::exists(index)) return false;
  qint64 rows = 0;
  bool complete = true;
  TXmlTableFileReader(index).ForEach("File", [&](const TXmlTableFileReader::TAttributeLookup& attribute) {
    QString name;
    attribute("Name", name);
    const TXmlTableFileReader data(ResolveExchangePath(folder, name));
    rows += data.Count("Record");
    data.ForEachAttribute("Record", [&](const char* field, const char* value) {
      if (std::strstr(field, ".blob") != nullptr && !QFile::exists(ResolveExchangePath(folder, QString::fromUtf8(value))))
        complete = false;
    });
    return complete;
  });
  return complete && rows == rowsWritten;
}

}  // namespace

QStringList OldUserTables() {
  return {QStringLiteral("NOTIZ"),  QStringLiteral("BEST_H"),   QStringLiteral("BESTELL"),
          kPreise,                  QStringLiteral("SBDETAIL"), QStringLiteral("SBADR")};
}

bool ExportOldUserTables(const QString& projectFile, QString& outFolder, const TXmlProgressEvent& progress) {
  outFolder.clear();
  if (!QFile::exists(projectFile)) return false;
  const QString folder = QFileInfo(projectFile).absolutePath();
  QStringList written;
  bool complete = false;
  try {
    TOpenProject project(projectFile);
    if (!project.database.GetActive()) return false;
    complete = true;
    for (const QString& table : OldUserTables()) {
      TExportTableToXMLClass exporter(project.database, folder);
      bool cancelled = false;
      if (progress)
        exporter.OnProgress = [&](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
          progress(position, maximum, text, cancel);
          cancelled = cancelled || cancel;
        };
      try {
        exporter.ExportTable(table, nullptr);
      } catch (...) {
        written << exporter.WrittenFiles;
        throw;
      }
      written << exporter.WrittenFiles;
      if (cancelled) complete = false;
      if (!complete) break;
      if (project.database.TableExists(table)) complete = ReadBack(folder, table, exporter.RowsWritten);
      if (!complete) break;
    }
  } catch (const std::exception& error) {
    qWarning() << "The user tables of" << projectFile << "could not be exported:" << error.what();
    complete = false;
  }
  if (!complete) {
    for (const QString& file : written) QFile::remove(file);
    return false;
  }
  outFolder = folder;
  return true;
}

void ImportOldUserTables(const QString& projectFile, const QString& folder, const TXmlProgressEvent& progress) {
  if (folder.isEmpty() || !QFile::exists(projectFile)) return;
  try {
    TOpenProject project(projectFile);
    const bool copyPreise = project.config.ReadBool(QString::fromUtf16(CopyPreiseKey), false);
    if (!project.database.GetActive()) return;
    TOrlDataBaseDescription description;
    project.config.AssignDatabaseDescriptionTo(description);
    QStringList tables = OldUserTables();
    tables.removeAll(kPreise);
    if (copyPreise) tables << kPreise;
    project.database.CreateTables(description, tables, false, nullptr, QString(), nullptr, 0);
    QStringList files;
    for (const QString& table : tables)
      ImportTableFromXMLChecked(project.database, table, folder, true, {}, {}, 0, &files, progress);
    if (!copyPreise) files << ListExchangeFilesOf(folder, kPreise);
    files.removeDuplicates();
    for (const QString& file : files) QFile::remove(file);
  } catch (const std::exception& error) {
    qWarning() << "The user tables could not be carried over into" << projectFile << ":" << error.what();
  }
}
