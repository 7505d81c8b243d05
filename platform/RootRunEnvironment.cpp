#include "platform/RootRunEnvironment.h"

#include "platform/SystemInfo.h"
#include "platform/SystemRoot.h"
#include "platform/TrustedPath.h"

#include <QFile>

#include <cstdlib>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Read by the loader and the C library as the process starts: removing them later changes
// nothing (the library search path stays as it was read), so a process started with them is
// started anew.
bool isReadAtStart(const QByteArray& name) { return name.startsWith("LD_") || name == "GLIBC_TUNABLES"; }

// Variables that make a library of the run load code, or options and files that decide what it
// loads or does, from wherever they point. Names of plugins the system itself installed (the Qt
// platform, theme, style or input method a variable chooses) stay: they load nothing of the user's.
bool isLoadingVariable(const QByteArray& name) {
  static const char* const exact[] = {
      // What the C library leaves out for a program that gains rights at its start: module and
      // data folders (character conversions, locales, messages, time zones) and resolver files.
      "GCONV_PATH", "GETCONF_DIR", "HOSTALIASES", "LOCALDOMAIN", "LOCPATH", "MALLOC_TRACE", "NIS_PATH", "NLSPATH",
      "RESOLV_HOST_CONF", "RES_OPTIONS", "TZDIR",
      // The Java VM's options: an -agentpath or -javaagent there runs the user's code in the VM.
      "_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "CLASSPATH",
      // Qt's plugin and import folders, generic input plugins with their devices, its font folder.
      "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH", "QT_QPA_GENERIC_PLUGINS",
      "QT_QPA_FONTDIR",
      // Fontconfig's configuration, which names the folders fonts are read from and caches written to.
      "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
      // GLib, GIO and GTK modules, which a desktop's Qt theme may bring in.
      "GIO_EXTRA_MODULES", "GIO_MODULE_DIR", "GTK_MODULES", "GTK3_MODULES", "GTK_PATH", "GTK_EXE_PREFIX",
      "GTK_DATA_PREFIX", "GTK_IM_MODULE_FILE", "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR",
      // ODBC's configuration files name the driver libraries it loads.
      "ODBCSYSINI", "ODBCINSTINI", "ODBCINI", "ODBCSEARCH",
      // The MariaDB client's plugin folder, its plugins to load, and its option files' folders.
      "MARIADB_PLUGIN_DIR", "LIBMYSQL_PLUGIN_DIR", "LIBMYSQL_PLUGINS", "MARIADB_HOME", "MYSQL_HOME",
      // OpenSSL's configuration, engines and providers.
      "OPENSSL_CONF", "OPENSSL_CONF_INCLUDE", "OPENSSL_ENGINES", "OPENSSL_MODULES",
  };
  if (isReadAtStart(name)) return true;
  for (const char* variable : exact)
    if (name == variable) return true;
  return false;
}

QByteArray nameOf(const QByteArray& entry) {
  const qsizetype equals = entry.indexOf('=');
  return equals < 0 ? entry : entry.left(equals);
}

QList<QByteArray> currentEnvironment() {
  QList<QByteArray> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.append(QByteArray(*entry));
  return entries;
}

// What this process removed as a run as root, and whether it did. The environment is the
// process's own, as global as these; both are set once in main before anything starts.
struct RemovedVariables {
  bool rootRun = false;
  QList<QByteArray> entries;
};
RemovedVariables& removed() {
  static RemovedVariables variables;
  return variables;
}

// Starts this program again with the environment less the variables read at start. Returns only
// when that cannot be done; the run then goes on with them removed from its environment.
void restartWithoutStartVariables(char* argv[]) {
  std::vector<char*> kept;
  bool found = false;
  for (char** entry = environ; entry && *entry; ++entry) {
    if (isReadAtStart(nameOf(QByteArray(*entry))))
      found = true;
    else
      kept.push_back(*entry);
  }
  if (!found || argv == nullptr) return;
  kept.push_back(nullptr);
  ::execve("/proc/self/exe", argv, kept.data());
}

bool isKeptForRootsPrograms(const QByteArray& name) {
  static const char* const kept[] = {"LANG", "LANGUAGE", "TERM", "DISPLAY", "XAUTHORITY", kSystemRootVariable};
  if (name.startsWith("LC_")) return true;
  for (const char* variable : kept)
    if (name == variable) return true;
  return false;
}

QList<QByteArray> shortEnvironment() {
  QList<QByteArray> entries{QByteArray("PATH=") + kSystemProgramPath};
  if (const std::optional<UserAccount> account = processAccount()) {
    entries << "HOME=" + QFile::encodeName(account->home) << "USER=" + account->name.toUtf8()
            << "LOGNAME=" + account->name.toUtf8();
  }
  for (const QByteArray& entry : currentEnvironment()) {
    const QByteArray name = nameOf(entry);
    if (isKeptForRootsPrograms(name)) entries << entry;
  }
  // The run's own temporary folder, where it is one root may use.
  const QByteArray temporary = qgetenv("TMPDIR");
  if (!temporary.isEmpty() && isTrustedPath(QFile::decodeName(temporary))) entries << "TMPDIR=" + temporary;
  return entries;
}

}  // namespace

QString keepOnlyWhatARootRunNeeds(char* argv[]) {
  if (!isSuperUser()) return {};
  restartWithoutStartVariables(argv);
  RemovedVariables& variables = removed();
  variables.rootRun = true;
  for (const QByteArray& entry : currentEnvironment()) {
    const QByteArray name = nameOf(entry);
    if (!isLoadingVariable(name)) continue;
    variables.entries << entry;
    ::unsetenv(name.constData());
  }
  const QString root = systemRoot();
  if (root == QLatin1String("/")) return {};
  const QString reason = untrustedReasonForWrites(root);
  if (reason.isEmpty()) return {};
  return QStringLiteral("the system root %1 that %2 names is not to be trusted: %3; a run as root uses one only where "
                        "nobody but root may change it")
      .arg(root, QLatin1String(kSystemRootVariable), reason);
}

QList<QByteArray> programEnvironment(StartedProgram program) {
  const RemovedVariables& variables = removed();
  if (!variables.rootRun) return currentEnvironment();
  switch (program) {
    case StartedProgram::Other:
      return shortEnvironment();
    case StartedProgram::UsersOwn:
      return currentEnvironment() + variables.entries;
    case StartedProgram::ThisProgram:
    case StartedProgram::HandedOver:
      break;
  }
  return currentEnvironment();
}

QStringList programEnvironmentText(StartedProgram program) {
  QStringList entries;
  for (const QByteArray& entry : programEnvironment(program)) entries << QFile::decodeName(entry);
  return entries;
}

}  // namespace platform
