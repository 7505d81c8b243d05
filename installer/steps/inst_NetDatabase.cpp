#include "installer/steps/inst_NetDatabase.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/exchange/OrlDbsXMLFiles.h"
#include "installer/base/inst_CLASSES.h"

#include "platform/PathConvention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies the value, the attributes and the children of a key of one configuration to another key
// of another.
void copyKeyTree(TOrlConfig& source, const QString& from, TOrlConfig& target, const QString& to) {
  int type = cvtString;
  QString text;
  if (source.ReadRaw(from, type, text)) target.WriteRaw(to, type, text);
  QStringList lines;
  source.GetAttributes(from, lines);
  for (const QString& line : lines) {
    const qsizetype bar = line.indexOf(u'|');
    target.WriteAttribute(to, bar < 0 ? line : line.left(bar), bar < 0 ? QString() : line.mid(bar + 1));
  }
  QStringList names;
  source.GetChildNames(from, names);
  for (const QString& name : names) copyKeyTree(source, from + u'\\' + name, target, to + u'\\' + name);
}

}  // namespace

QString NetInstallFile(const QString& name) { return JoinInstallPath(GetInstDir(), name); }

bool NetTargetNeedsCopy(const QString& targetType) { return targetType != QString::fromUtf16(kNetH2DatabaseType); }

bool ApplyConfiguredNetDatabase(TOrlConfig& installConfig, TOrlConfig& project) {
  const QString key = QString::fromUtf16(kNetDatabaseKey);
  const QString type = installConfig.ReadString(key + QStringLiteral("\\TYP"), QString()).trimmed();
  if (type.isEmpty()) return false;
  project.BeginCache();
  try {
    project.WriteString(QStringLiteral("DATABASE\\TYP"), type);
    project.DeleteKey(QStringLiteral("DATABASE\\") + type);
    copyKeyTree(installConfig, key + u'\\' + type, project, QStringLiteral("DATABASE\\") + type);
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

void CleanUpNetCopy(const QStringList& exportedFiles) {
  QStringList files = exportedFiles;
  const QDir data(platform::toFileSystemPath(NetInstallFile(QStringLiteral("DATA"))));
  for (const QString& name : data.entryList({QStringLiteral("*.adt"), QStringLiteral("*.adi"), QStringLiteral("*.adm")},
                                            QDir::Files | QDir::Hidden | QDir::System))
    files << data.filePath(name);
  files << NetInstallFile(QString::fromUtf16(kNetDeliveredProjectFileName));
  for (const QString& file : std::as_const(files)) QFile::remove(platform::toFileSystemPath(file));
}
