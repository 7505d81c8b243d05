#include "database/exchange/ConvertOldUserData.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"
#include "foundation/system/_4FilesSearch.h"
#include "platform/FileLayer.h"
#include "platform/SharedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cstring>

#include <memory>
#include <optional>

namespace {

const QString kPreise = QStringLiteral("PREISE");

// A project and its database, opened for the carry-over; closed again when it goes.
struct TOpenProject {
  explicit TOpenProject(const QString& projectFile) {
    if (!config.OpenFile(projectFile, true)) return;
    database.SetConfig(&config);
    // The carry-over runs in the middle of an installation: a login stored for a database server
    // is the one to use, and only without one does the driver ask.
    database.SetActiveEx(true, false, true);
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

// Every file below the folder reaches the disk, so that the marker written after them (which
// syncs the folder's entries with it) never stands for files the system still held in memory.
// False when one could not be synced.
bool SyncFiles(const QString& folder) {
  bool synced = true;
  QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    platform::File file =
        platform::File::open(files.next(), platform::FileAccess::Read, platform::FileShare::DenyNone, platform::FileCreation::OpenExisting);
    if (!file.isOpen() || !file.sync()) synced = false;
  }
  return synced;
}

// Whether the folder is there with something in it.
bool HoldsEntries(const QString& folder) {
  return QFileInfo(folder).isDir() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Removes what an export left in its folder, and the folder. The folder itself may stay, empty,
// where the process may not remove it (a worker's in a folder of root's, which root removes).
void RemoveExport(const QString& folder) {
  if (!QFileInfo::exists(folder)) return;
  // The marker goes first: a folder that loses only part of its files is never taken as complete.
  QFile::remove(XmlFolderPath(folder, QString::fromUtf16(UserTableExportCompleteName)));
  QStringList errors;
  DeleteFolderTree(folder, false, false, &errors);
  if (HoldsEntries(folder))
    qWarning().noquote() << "The user-table export" << folder << "could not be removed:" << errors.join(QStringLiteral("; "));
  else
    QDir().rmdir(folder);
}

// The folders of the catalogue's and the user tables' H2 databases of a project that keeps them
// in files of its own; nothing for another database or an H2 server.
struct TH2Folders {
  QString data;
  QString local;
};
std::optional<TH2Folders> H2FoldersOf(const QString& projectFile) {
  TOrlConfigExe config;
  if (!config.OpenFile(projectFile, true) || config.GetDatabaseType() != QString::fromUtf16(H2DatabaseTypeName))
    return std::nullopt;
  const TH2Settings settings = TH2Settings::Read(config);
  if (settings.ServerMode) return std::nullopt;
  return TH2Folders{settings.DataFolder, config.GetH2LocalDir(settings.LocalFolder)};
}

// The user's local H2 database file, before the first try of an import, is kept in the export
// folder ("QXLocal.mv.db", or the marker "QXLocal.none" when there was none), and every later try
// starts from it again. The engine may leave the file it writes unreadable when its process is
// killed while it closes the file; the import makes every carried table anew anyway, and the
// tables it does not carry must come back as they were. Nothing for another database or an H2
// server's files (the server is no part of the killed process). False when the file could not be
// kept or put back.
bool KeepOrRestoreLocalDatabase(const QString& projectFile, const QString& folder) {
  const std::optional<TH2Folders> h2 = H2FoldersOf(projectFile);
  if (!h2) return true;
  const QString file = QDir(h2->local).filePath(QStringLiteral("QXLocal.mv.db"));
  const QString kept = XmlFolderPath(folder, QStringLiteral("QXLocal.mv.db"));
  const QString none = XmlFolderPath(folder, QStringLiteral("QXLocal.none"));
  bool done = true;
  if (QFileInfo::exists(kept)) {
    qInfo().noquote() << "An earlier import of the user tables was ended on its way; it starts again from the local database before it:" << file;
    done = platform::copyFile(kept, file, false);
  } else if (QFileInfo::exists(none)) {
    done = !QFileInfo::exists(file) || platform::deleteFile(file);
  } else if (QFileInfo::exists(file)) {
    // Copied under a temporary name and renamed: a kept file is always whole.
    done = platform::copyFile(file, kept, false);
  } else {
    done = platform::replaceFile(none, QByteArray(), 0644);
  }
  if (!done) qWarning().noquote() << "The local database" << file << "could not be kept or put back before the import.";
  return done;
}

// What the earlier installation's local H2 databases hold for the export, told without opening
// them: opening makes a database that is missing (or that a maker left half-made), and the export
// must never make one. Any other project (a server, another database) is opened.
enum class TOldDatabases { Open, NoUserTables, Missing, Unusable };
TOldDatabases OldH2Databases(const QString& projectFile) {
  const std::optional<TH2Folders> h2 = H2FoldersOf(projectFile);
  if (!h2) return TOldDatabases::Open;
  // A catalogue whose user tables were never made (the catalogue never ran) has none to export:
  // an empty export lets its files go as those of any earlier catalogue. Without the catalogue's
  // database the user tables' cannot be opened.
  if (const QString special = SpecialDatabaseFile({h2->data, h2->local}); !special.isEmpty()) {
    qWarning().noquote() << "The user tables are not exported:" << special << "is no regular file.";
    return TOldDatabases::Unusable;
  }
  if (H2DatabaseToBeMade(h2->data, QString::fromUtf16(kH2DataDatabase), false)) return TOldDatabases::Missing;
  if (H2DatabaseToBeMade(h2->local, QString::fromUtf16(kH2LocalDatabase), false))
    return TOldDatabases::NoUserTables;
  return TOldDatabases::Open;
}

// Writes the user tables of the project's database into the folder, each read back against the
// rows written, with a "table=rows" line each in the summary. False when the database does not
// open, or an export is cancelled or incomplete.
bool ExportTablesOf(const QString& projectFile, const QString& folder, const TXmlProgressEvent& progress, QStringList& summary) {
  TOpenProject project(projectFile);
  if (!project.database.GetActive()) return false;
  if (!QDir().mkpath(folder)) throw VQException(QStringLiteral("The folder %1 cannot be made.").arg(folder));
  for (const QString& table : OldUserTables()) {
    TExportTableToXMLClass exporter(project.database, folder);
    bool cancelled = false;
    if (progress)
      exporter.OnProgress = [&](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
        progress(position, maximum, text, cancel);
        cancelled = cancelled || cancel;
      };
    exporter.ExportTable(table, nullptr);
    if (cancelled) return false;
    if (project.database.TableExists(table) && !ReadBack(folder, table, exporter.RowsWritten)) return false;
    summary << table + u'=' + QString::number(exporter.RowsWritten);
  }
  return true;
}

}  // namespace

QStringList H2DatabaseFolders(const QString& projectFile) {
  if (!QFile::exists(projectFile)) return {};
  try {
    const std::optional<TH2Folders> h2 = H2FoldersOf(projectFile);
    if (h2) return {h2->data, h2->local};
  } catch (const std::exception& error) {
    qWarning() << "The project" << projectFile << "cannot be read:" << error.what();
  }
  return {};
}

QString SpecialDatabaseFile(const QStringList& folders) {
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
      if (!name.startsWith(QString::fromUtf16(kH2DataDatabase) + u'.', Qt::CaseInsensitive) &&
          !name.startsWith(QString::fromUtf16(kH2LocalDatabase) + u'.', Qt::CaseInsensitive))
        continue;
      // What the engine would open: a link is followed (a dangling one leads to no file yet).
      // A pipe, a device or a socket is neither a file nor a folder to Qt.
      const QFileInfo entry(dir.filePath(name));
      if (!entry.exists()) continue;
      if (!entry.isDir() && !entry.isFile()) return dir.filePath(name);
    }
  }
  return {};
}

QStringList OldUserTables() {
  return {QStringLiteral("NOTIZ"),  QStringLiteral("BEST_H"),   QStringLiteral("BESTELL"),
          kPreise,                  QStringLiteral("SBDETAIL"), QStringLiteral("SBADR")};
}

QStringList CarriedUserTables(TOrlConfig& project) {
  QStringList tables = OldUserTables();
  tables.removeAll(kPreise);
  if (project.ReadBool(QString::fromUtf16(CopyPreiseKey), false)) tables << kPreise;
  return tables;
}

QString UserTableExportFolder(const QString& projectFile) {
  return XmlFolderPath(QFileInfo(projectFile).absolutePath(), QString::fromUtf16(UserTableExportFolderName));
}

bool IsCompleteUserTableExport(const QString& folder) {
  return !folder.isEmpty() && QFileInfo(XmlFolderPath(folder, QString::fromUtf16(UserTableExportCompleteName))).isFile();
}

bool ExportOldUserTables(const QString& projectFile, QString& outFolder, const TXmlProgressEvent& progress) {
  const QString folder = UserTableExportFolder(projectFile);
  outFolder.clear();
  if (IsCompleteUserTableExport(folder)) {
    // An earlier run finished this export and was ended before its import was through: the
    // database it was read from may be gone or half-filled by now, so the export is what counts.
    qInfo().noquote() << "A complete export of the user tables is there from an earlier run; it is imported:" << folder;
    outFolder = folder;
    return true;
  }
  if (HoldsEntries(folder)) {
    qInfo().noquote() << "An incomplete export of the user tables from an earlier run is discarded:" << folder;
    RemoveExport(folder);
  }
  if (!QFile::exists(projectFile)) return false;
  const TOldDatabases old = OldH2Databases(projectFile);
  if (old == TOldDatabases::Unusable) return false;
  if (old == TOldDatabases::Missing) {
    qInfo().noquote() << "The earlier installation has no database: there are no user tables to export.";
    return false;
  }
  QStringList summary;
  bool complete = false;
  try {
    if (old == TOldDatabases::NoUserTables) {
      if (!QDir().mkpath(folder)) throw VQException(QStringLiteral("The folder %1 cannot be made.").arg(folder));
      for (const QString& table : OldUserTables()) summary << table + QStringLiteral("=0");
      complete = true;
    } else {
      complete = ExportTablesOf(projectFile, folder, progress, summary);
    }
  } catch (const std::exception& error) {
    qWarning() << "The user tables of" << projectFile << "could not be exported:" << error.what();
    complete = false;
  }
  // The marker is written last, after every file is on the disk, and appears whole by a rename.
  if (complete && !SyncFiles(folder)) complete = false;
  if (complete &&
      !platform::replaceFile(XmlFolderPath(folder, QString::fromUtf16(UserTableExportCompleteName)),
                             summary.join(QStringLiteral("\r\n")).toUtf8() + "\r\n", 0644)) {
    qWarning().noquote() << "The user-table export" << folder << "could not be marked complete.";
    complete = false;
  }
  if (!complete) {
    RemoveExport(folder);
    return false;
  }
  outFolder = folder;
  return true;
}

bool ImportOldUserTables(const QString& projectFile, const QString& folder, const TXmlProgressEvent& progress) {
  if (folder.isEmpty() || !QFile::exists(projectFile)) return false;
  if (!IsCompleteUserTableExport(folder)) {
    qWarning().noquote() << "The user-table export" << folder << "is not complete; it is not imported.";
    return false;
  }
  if (const QString special = SpecialDatabaseFile(H2DatabaseFolders(projectFile)); !special.isEmpty()) {
    qWarning().noquote() << "The user tables are not imported:" << special << "is no regular file.";
    return false;
  }
  if (!KeepOrRestoreLocalDatabase(projectFile, folder)) return false;
  try {
    TOpenProject project(projectFile);
    if (!project.database.GetActive()) return false;
    TOrlDataBaseDescription description;
    project.config.AssignDatabaseDescriptionTo(description);
    const QStringList tables = CarriedUserTables(project.config);
    project.database.CreateTables(description, tables, false, nullptr, QString(), nullptr, 0);
    // A cancelled table import ends without an error and leaves the table as it was: the tables
    // are not carried over then.
    bool cancelled = false;
    TXmlProgressEvent heeded;
    if (progress)
      heeded = [&](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
        progress(position, maximum, text, cancel);
        cancelled = cancelled || cancel;
      };
    for (const QString& table : tables) {
      ImportTableFromXMLChecked(project.database, table, folder, true, {}, {}, 0, nullptr, heeded);
      if (cancelled) {
        qWarning().noquote() << "The import of the user tables into" << projectFile << "was cancelled at" << table;
        return false;
      }
    }
  } catch (const std::exception& error) {
    qWarning() << "The user tables could not be carried over into" << projectFile << ":" << error.what();
    return false;
  }
  // Every table is in: the export has done its work.
  RemoveExport(folder);
  return true;
}
