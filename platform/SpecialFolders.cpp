#include "platform/SpecialFolders.h"

#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

QString home() {
  const QString value = qEnvironmentVariable("HOME");
  return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString baseFolder(const char* variable, const char* fallbackBelowHome) {
  const QString value = qEnvironmentVariable(variable);
  // The XDG base-directory rules ignore relative values.
  if (value.startsWith(QLatin1Char('/'))) return QDir::cleanPath(value);
  return home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

QString dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
QString cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

// A user directory ("DOCUMENTS"): the environment's XDG_<NAME>_DIR, else the entry of
// user-dirs.dirs, else $HOME/<fallback>.
QString userDirectory(const QString& name, const QString& fallback) {
  const QString key = QStringLiteral("XDG_%1_DIR").arg(name);
  const QString fromEnvironment = qEnvironmentVariable(key.toLatin1().constData());
  if (fromEnvironment.startsWith(QLatin1Char('/'))) return QDir::cleanPath(fromEnvironment);
  QFile file(configHome() + QStringLiteral("/user-dirs.dirs"));
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      if (!line.startsWith(key + QLatin1Char('='))) continue;
      QString value = line.mid(key.size() + 1);
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      if (value.startsWith(QLatin1String("$HOME")))
        value = home() + value.mid(5);
      if (value.startsWith(QLatin1Char('/'))) return QDir::cleanPath(value);
    }
  }
  return home() + QLatin1Char('/') + fallback;
}

}  // namespace

QString configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

QString specialFolderPath(int csidl) {
  switch (csidl) {
    case 0:   // desktop
    case 16:  // desktop directory
      return userDirectory(QStringLiteral("DESKTOP"), QStringLiteral("Desktop"));
    case 2:   // programs
    case 11:  // start menu
      return dataHome() + QStringLiteral("/applications");
    case 5: {  // documents: the fail log and the personal data live there, so it must exist
      const QString documents = userDirectory(QStringLiteral("DOCUMENTS"), QStringLiteral("Documents"));
      return QFileInfo(documents).isDir() ? documents : home();
    }
    case 7:  // startup
      return configHome() + QStringLiteral("/autostart");
    case 20:  // fonts
      return dataHome() + QStringLiteral("/fonts");
    case 21:  // templates
      return userDirectory(QStringLiteral("TEMPLATES"), QStringLiteral("Templates"));
    case 22:  // common start menu
    case 23:  // common programs
      return systemPath(QStringLiteral("/usr/share/applications"));
    case 24:  // common startup
      return systemPath(QStringLiteral("/etc/xdg/autostart"));
    case 26:  // application data
      return configHome();
    case 28:  // local application data
      return dataHome();
    case 32:  // internet cache
      return cacheHome();
    case 35:  // common application data
      return systemPath(QStringLiteral("/var/lib"));
    case 40:  // user profile
      return home();
    default:
      return {};
  }
}

QString programFilesFolder() { return systemPath(QStringLiteral("/opt")); }

QString systemFolder() { return QStringLiteral("/usr/lib"); }

}  // namespace platform
