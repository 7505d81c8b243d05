#include "installer/steps/inst_NetDatabase.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "config/store/OrlConfigFastDomXml.h"
#include "database/exchange/ConvertOldUserData.h"
#include "database/exchange/OrlDbsXMLFiles.h"
#include "foundation/base/VQTypes.h"
#include "installer/base/inst_CLASSES.h"

#include "platform/PathConvention.h"
#include "platform/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNetUserTables, "korvane.install.netdb")

namespace {

// In the saved user tables' folder: the run that saved them began to replace the target's tables.
QString replacingMark(const QString& folder) { return QDir(folder).filePath(QStringLiteral("TablesReplacing")); }

}  // namespace

QString NetInstallFile(const QString& installFolder, const QString& name) { return JoinInstallPath(installFolder, name); }

bool NetTargetNeedsCopy(const QString& targetType) { return targetType != QString::fromUtf16(kNetH2DatabaseType); }

bool ApplyConfiguredNetDatabase(TOrlConfig& installConfig, TOrlConfig& project) {
  const QString key = QString::fromUtf16(kNetDatabaseKey);
  const QString type = installConfig.ReadString(key + QStringLiteral("\\TYP"), QString()).trimmed();
  if (type.isEmpty()) return false;
  project.BeginCache();
  try {
    project.WriteString(QStringLiteral("DATABASE\\TYP"), type);
    project.DeleteKey(QStringLiteral("DATABASE\\") + type);
    CopyKeyTree(installConfig, key + u'\\' + type, project, QStringLiteral("DATABASE\\") + type);
  } catch (...) {
    project.EndCache();
    throw;
  }
  project.EndCache();
  return true;
}

QStringList NetExchangeFiles(const TOrlDataBaseDescription& description, const QString& folder) {
  QStringList files;
  const QString path = platform::toFileSystemPath(folder);
  for (int i = 0; i < description.TableCount(); ++i) files << ListExchangeFilesOf(path, description.GetTable(i)->Name);
  return files;
}

void CleanUpNetCopy(const QString& installFolder, const QStringList& exportedFiles) {
  QStringList files = exportedFiles;
  const QDir data(platform::toFileSystemPath(NetInstallFile(installFolder, QStringLiteral("DATA"))));
  for (const QString& name : data.entryList({QStringLiteral("*.adt"), QStringLiteral("*.adi"), QStringLiteral("*.adm")},
                                            QDir::Files | QDir::Hidden | QDir::System))
    files << data.filePath(name);
  files << NetInstallFile(installFolder, QString::fromUtf16(kNetDeliveredProjectFileName));
  for (const QString& file : std::as_const(files)) QFile::remove(platform::toFileSystemPath(file));
}

QString SaveNetUserTables(const QString& installFolder, const TXmlProgressEvent& progress, bool& fromEarlierRun) {
  const QString folder = NetInstallFile(installFolder, QString::fromUtf16(kNetUserTableExportFolderName));
  const QString path = platform::toFileSystemPath(folder);
  fromEarlierRun = IsCompleteUserTableExport(path);
  if (fromEarlierRun && !QFileInfo::exists(replacingMark(path))) {
    // The earlier run ended before it touched the target: its export may miss rows written since.
    qCInfo(lcNetUserTables).noquote() << "Network database: an earlier run's saved user tables are older than the target's; saved afresh";
    DiscardUserTableExport(path);
    fromEarlierRun = false;
  }
  qCInfo(lcNetUserTables).noquote() << "Network database: saving the user tables of the target";
  QString saved;
  if (!ExportOldUserTables(NetInstallFile(installFolder, QString::fromUtf16(kNetProjectFileName)), platform::toFileSystemPath(folder),
                           saved, progress))
    saved.clear();
  qCInfo(lcNetUserTables).noquote() << "Network database: user tables saved" << (saved.isEmpty() ? QStringLiteral("<none>") : saved);
  return saved;
}

void MarkNetTablesReplacing(const QString& folder) {
  if (!platform::replaceFile(replacingMark(platform::toFileSystemPath(folder)), QByteArray(), 0644))
    throw VQException(QStringLiteral("The saved user tables in %1 cannot be marked for the next run.").arg(folder));
}

bool RestoreNetUserTables(const QString& installFolder, const QString& folder, const TXmlProgressEvent& progress) {
  qCInfo(lcNetUserTables).noquote() << "Network database: putting the user tables back" << folder;
  const bool restored = ImportOldUserTables(NetInstallFile(installFolder, QString::fromUtf16(kNetProjectFileName)), folder, progress);
  qCInfo(lcNetUserTables).noquote() << "Network database: user tables" << (restored ? "back" : "not back; their export stays");
  return restored;
}
