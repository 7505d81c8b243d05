#include "platform/SpecialFolders.h"

#include "platform/FolderWrites.h"
#include "platform/PosixFiles.h"
#include "platform/SystemInfo.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcUserFolders, "korvane.trust")

// The variables the per-user folders are taken from.
constexpr const char* kUserFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

// A run of root started in a desktop user's session keeps that user's folders here for the
// entries it writes into their home, while the process's own HOME and XDG variables (which Qt and
// fontconfig read) name root's. Set once in main before any thread starts, read-only after.
std::optional<std::map<QByteArray, QString>>& keptUserFolders() {
  static std::optional<std::map<QByteArray, QString>> kept;
  return kept;
}

QString userVariable(const char* name) {
  if (const auto& kept = keptUserFolders()) {
    const auto found = kept->find(QByteArray(name));
    if (found != kept->end()) return found->second;
  }
  return qEnvironmentVariable(name);
}

QString home() {
  const QString value = userVariable("HOME");
  return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString baseFolder(const char* variable, const char* fallbackBelowHome) {
  const QString value = userVariable(variable);
  // The XDG base-directory rules ignore relative values.
  if (value.startsWith(QLatin1Char('/'))) return QDir::cleanPath(value);
  return home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

QString dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
QString cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

// The special folders are asked for many times a run: each refusal is said once.
void warnOnce(const QString& text) {
  static std::mutex guard;
  static QSet<QString> said;
  const std::lock_guard lock(guard);
  if (said.contains(text)) return;
  said.insert(text);
  qCWarning(lcUserFolders).noquote() << text;
}

// Whether the home the per-user folders lie in is another user's, or one they may change: what
// it names is theirs to choose, and root follows it only into their own places.
bool homeOfAnotherUser() { return ::geteuid() == 0 && othersMayRedirect(home()); }

// Whether a folder that another user's settings name is one of theirs: inside their home, or
// owned by them. Anything else (a root-only folder such as /etc/xdg/autostart) would make root
// write where that user may not.
bool isTheirFolder(const QString& folder) {
  const QString theirHome = home();
  if (folder == theirHome || folder.startsWith(theirHome + QLatin1Char('/'))) return true;
  struct stat homeStatus {}, folderStatus {};
  return ::stat(nativeName(theirHome).constData(), &homeStatus) == 0 &&
         ::stat(nativeName(folder).constData(), &folderStatus) == 0 && homeStatus.st_uid != 0 &&
         folderStatus.st_uid == homeStatus.st_uid;
}

// The bytes of user-dirs.dirs when it is a regular file: a pipe there is never waited on, and
// another user's link is not followed.
QByteArray userDirsFile(bool ofAnotherUser) {
  const QByteArray path = nativeName(configHome() + QStringLiteral("/user-dirs.dirs"));
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (ofAnotherUser ? O_NOFOLLOW : 0));
  if (fd < 0) return {};
  struct stat status {};
  QByteArray bytes;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !readWholeFile(fd, bytes)) bytes.clear();
  ::close(fd);
  return bytes;
}

// A user directory ("DOCUMENTS"): the environment's XDG_<NAME>_DIR, else the entry of
// user-dirs.dirs, else $HOME/<fallback>. In another user's home a folder named outside it that
// is not theirs gives the fallback, with a warning: the entries still land in their home, where
// they can find and move them, rather than nowhere.
QString userDirectory(const QString& name, const QString& fallback) {
  const QString key = QStringLiteral("XDG_%1_DIR").arg(name);
  const bool ofAnotherUser = homeOfAnotherUser();
  const auto theirs = [&](const QString& folder, const QString& namedBy) {
    if (!ofAnotherUser || isTheirFolder(folder)) return true;
    warnOnce(QStringLiteral("The folder %1 that %2 names lies outside %3 and is not that user's; it is not used")
                 .arg(folder, namedBy, home()));
    return false;
  };
  const QString fromEnvironment = qEnvironmentVariable(key.toLatin1().constData());
  if (fromEnvironment.startsWith(QLatin1Char('/'))) {
    const QString folder = QDir::cleanPath(fromEnvironment);
    return theirs(folder, key) ? folder : home() + QLatin1Char('/') + fallback;
  }
  for (const QByteArray& bytes : userDirsFile(ofAnotherUser).split('\n')) {
    const QString line = QString::fromUtf8(bytes).trimmed();
    if (!line.startsWith(key + QLatin1Char('='))) continue;
    QString value = line.mid(key.size() + 1);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    if (value.startsWith(QLatin1String("$HOME"))) value = home() + value.mid(5);
    if (!value.startsWith(QLatin1Char('/'))) continue;
    const QString folder = QDir::cleanPath(value);
    if (theirs(folder, configHome() + QStringLiteral("/user-dirs.dirs"))) return folder;
    break;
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

void keepUserFoldersAndUseRootsHome() {
  if (::geteuid() != 0 || keptUserFolders()) return;
  std::map<QByteArray, QString> started;
  for (const char* name : kUserFolderVariables) started[name] = qEnvironmentVariable(name);
  const QString theirHome = qEnvironmentVariable("HOME");
  const QString theirRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const auto othersChoose = [](const QString& folder) { return folder.startsWith(QLatin1Char('/')) && othersMayRedirect(folder); };
  bool changed = false;
  if (othersChoose(theirHome)) {
    const std::optional<UserAccount> root = userAccount(0);
    qputenv("HOME", QFile::encodeName(root && !root->home.isEmpty() ? root->home : QStringLiteral("/")));
    // The X server's key, where the session does not name it, lies in the user's home; read
    // only, it keeps the wizard on their display.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("XAUTHORITY"))
      qputenv("XAUTHORITY", QFile::encodeName(QDir::cleanPath(theirHome) + QStringLiteral("/.Xauthority")));
    changed = true;
  }
  // Unset, they follow the new HOME.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    if (!othersChoose(qEnvironmentVariable(name))) continue;
    qunsetenv(name);
    changed = true;
  }
  if (othersChoose(theirRuntime)) {
    // The display server's socket stays where the session has it: a relative WAYLAND_DISPLAY is
    // taken from the runtime folder, so it is named in full before that folder changes.
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty() && !wayland.startsWith(QLatin1Char('/')))
      qputenv("WAYLAND_DISPLAY", QFile::encodeName(QDir::cleanPath(theirRuntime) + QLatin1Char('/') + wayland));
    const QString rootsRuntime = QStringLiteral("/run/user/0");
    if (QFileInfo(rootsRuntime).isDir() && !othersMayRedirect(rootsRuntime))
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(rootsRuntime));
    else
      qunsetenv("XDG_RUNTIME_DIR");
    changed = true;
  }
  if (changed) keptUserFolders() = std::move(started);
}

QString programFilesFolder() { return systemPath(QStringLiteral("/opt")); }

QString systemFolder() { return QStringLiteral("/usr/lib"); }

}  // namespace platform
