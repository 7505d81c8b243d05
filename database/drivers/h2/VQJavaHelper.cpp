#include "database/drivers/h2/VQJavaHelper.h"

#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "platform/JavaRuntime.h"
#include "platform/PathConvention.h"
#include "platform/TrustedPath.h"

#include <algorithm>
#include <vector>

namespace {

struct ClassPathEntry {
  QString path;      // relative to the program's folder
  QString fallback;  // absolute; used when the program's file is missing
  bool optional = false;
};

struct JavaRuntimeFound {
  // Where to look, set at start-up; the look itself waits for the first question, so that a
  // program that names another folder first (a copy of a medium: the medium's) never looks
  // beside itself.
  QString folder;
  QStringList systemHomes;
  bool looked = true;
  TJavaEnvProps props;
  QStringList searched;
  std::vector<ClassPathEntry> classPath;
};

// The runtime of the program's folder; one per process, as the process has one VM.
JavaRuntimeFound& programRuntime() {
  static JavaRuntimeFound found;
  return found;
}

const JavaRuntimeFound& lookedUpRuntime() {
  JavaRuntimeFound& found = programRuntime();
  if (!found.looked) {
    found.looked = true;
    GetJavaEnvProps(found.folder, found.props, found.systemHomes, &found.searched);
  }
  return found;
}

QString parentOf(const QString& path) { return path.left(qMax(0, path.lastIndexOf(QLatin1Char('/')))); }

TJavaEnvProps runtimeAt(const QString& javaDir, const QString& binDir) {
  const QString home = parentOf(binDir);
  return {javaDir, binDir, binDir + QStringLiteral("/java"), home + QStringLiteral("/lib/server/libjvm.so")};
}

bool isComplete(const TJavaEnvProps& props) { return WideFileExists(props.JavaExe) && WideFileExists(props.JvmDll); }

// The VM runs as the installer's user: a runtime another user may change is skipped as if absent.
bool isUsable(const TJavaEnvProps& props) {
  return isComplete(props) && platform::isTrustedOrSkipped(props.JvmDll, QStringLiteral("Java runtime")) &&
         platform::isTrustedOrSkipped(props.JavaExe, QStringLiteral("Java runtime"));
}

}  // namespace

QStringList DefaultSystemJavaHomes() {
  QStringList homes;
  const QString configured = qEnvironmentVariable("JAVA_HOME");
  if (!configured.isEmpty()) homes << StripTrailingPathDelimiters(configured);
  homes << QString::fromLatin1(platform::kDefaultJavaHome);
  return homes;
}

void GetJavaEnvProps(const QString& folder, TJavaEnvProps& props, const QStringList& systemHomes,
                     QStringList* searched) {
  const QString base = StripTrailingPathDelimiters(platform::toFileSystemPath(folder));
  const QString parent = parentOf(base);
  const QString privateFolder = QLatin1Char('/') + QString::fromUtf16(kPrivateJavaFolder);
  for (const char16_t* name : kPrivateJavaRuntimes) {
    // The folder's own "VQJava" wins as soon as it exists, also when the runtime is the parent's.
    const QString javaDir = WideDirectoryExists(base + privateFolder) ? base + privateFolder : parent + privateFolder;
    const QString runtime = privateFolder + QLatin1Char('/') + QString::fromUtf16(name) + QStringLiteral("/bin");
    const QString binDir = WideDirectoryExists(base + runtime) ? base + runtime : parent + runtime;
    props = runtimeAt(javaDir, binDir);
    if (searched) *searched << parentOf(binDir);
    if (isUsable(props)) return;
  }
  for (const QString& home : systemHomes) {
    props = runtimeAt(parentOf(home), home + QStringLiteral("/bin"));
    if (searched) *searched << home;
    if (isUsable(props)) return;
  }
  props = TJavaEnvProps{};
}

void GetJavaEnvProps(const QString& folder, TJavaEnvProps& props) {
  GetJavaEnvProps(folder, props, DefaultSystemJavaHomes());
}

QString GetJavaExePath() { return lookedUpRuntime().props.JavaExe; }
QString GetJvmDllPath() { return lookedUpRuntime().props.JvmDll; }
QString GetJvmBinDir() { return lookedUpRuntime().props.BinDir; }
QStringList GetJavaSearchedPlaces() { return lookedUpRuntime().searched; }

void InitializeVQJavaHelper() { InitializeVQJavaHelper(GetExeDir(), DefaultSystemJavaHomes()); }

void InitializeVQJavaHelper(const QString& programFolder, const QStringList& systemHomes) {
  JavaRuntimeFound& found = programRuntime();
  found.folder = programFolder;
  found.systemHomes = systemHomes;
  found.looked = false;
  found.props = TJavaEnvProps{};
  found.searched.clear();
}

void AddJavaClassPath(const QString& path, const QString& fallback, bool optional) {
  QString entry = path;
  if (!entry.isEmpty() && platform::isPathDelimiter(entry.front())) entry.remove(0, 1);
  auto& classPath = programRuntime().classPath;
  const bool known = std::any_of(classPath.begin(), classPath.end(),
                                 [&](const ClassPathEntry& e) { return e.path == entry && e.fallback == fallback; });
  if (!known) classPath.push_back({entry, fallback, optional});
}

QString JavaClassPathOption(const QString& programFolder, QStringList* missing) {
  QStringList files;
  for (const ClassPathEntry& entry : programRuntime().classPath) {
    const QString own = platform::toFileSystemPath(IncludeTrailingBackslashW(programFolder) + entry.path);
    // The classes run in the VM as the program's own: a file another user may change is skipped.
    const auto usable = [](const QString& file) {
      return WideFileExists(file) && platform::isTrustedOrSkipped(file, QStringLiteral("Java class-path file"));
    };
    if (usable(own)) {
      files << own;
    } else if (!entry.fallback.isEmpty() && usable(entry.fallback)) {
      files << entry.fallback;
    } else if (missing && !entry.optional) {
      *missing << own;
      if (!entry.fallback.isEmpty()) *missing << entry.fallback;
    }
  }
  return QStringLiteral("-Djava.class.path=") + files.join(QLatin1Char(':'));
}


QString MissingClassPathText() {
  QStringList missing;
  JavaClassPathOption(GetExeDir(), &missing);
  return missing.isEmpty() ? QString() : QStringLiteral("\r\nClass path files not found: ") + missing.join(QStringLiteral(", "));
}
