/*
 * Works out the network installation's database steps: paths in the installation folder, whether
 * the target needs the catalogue copied, and the target an unattended run configures.
 * ApplyConfiguredNetDatabase writes the configured type and driver section into the project,
 * NetExchangeFiles gathers what an export wrote, and CleanUpNetCopy removes those files with the
 * delivered database afterwards. NetKeptUserTables names the user tables the copy leaves on the
 * server.
 */
#include "installer/steps/inst_NetDatabase.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "config/store/OrlConfigFastDomXml.h"
#include "database/exchange/ConvertOldUserData.h"
#include "database/exchange/OrlDbsXMLFiles.h"
#include "installer/base/inst_CLASSES.h"

#include "platform/PathConvention.h"

#include <QDir>
#include <QFile>

QString NetInstallFile(const QString& installFolder, const QString& name) { return JoinInstallPath(installFolder, name); }

bool NetTargetNeedsCopy(const QString& targetType) { return targetType != QString::fromUtf16(kNetH2DatabaseType); }

bool ApplyConfiguredNetDatabase(TOrlConfig& installConfig, TOrlConfig& project) {
  const QString key = QString::fromUtf16(kNetDatabaseKey);
  const QString type = installConfig.ReadString(key + QStringLiteral("\\TYP"), QString()).trimmed();
  if (type.isEmpty()) return false;
  // The cache is ended on both paths: after the writes, and before an exception from any of them
  // is passed on.
  project.BeginCache();
  try {
    project.WriteString(QStringLiteral("DATABASE\\TYP"), type);
    // The section is cleared first, so entries the project's earlier section held that the
    // configured one lacks do not survive the copy.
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
  // QFile::remove's result is not checked, so a file that stays is passed over and the rest are
  // still tried.
  for (const QString& file : std::as_const(files)) QFile::remove(platform::toFileSystemPath(file));
}

QStringList NetKeptUserTables(TOrlConfig& project) {
  const QString prices = QStringLiteral("PREISE");
  const bool carriesPrices = CarriedUserTables(project).contains(prices);
  const double version = project.GetDatabaseVersion();
  const TSharedDataBaseDescription description = project.GetDatabaseDescription();
  QStringList tables;
  for (int i = 0; i < description->TableCount(); ++i) {
    const QString& table = description->GetTable(i)->Name;
    // PREISE is kept only when CarriedUserTables lists it; every other user table is kept.
    if (project.IsUserTable(table, version) && (table != prices || carriesPrices)) tables << table;
  }
  return tables;
}
