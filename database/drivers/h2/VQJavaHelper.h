#pragma once
// Where the Java runtime and the class-path files are.
//
// A program may bring its own runtime in a folder "VQJava" beside it (or beside its folder), as
// "VQJava/Java6u14" or "VQJava/Java"; otherwise the system's runtime is used: JAVA_HOME when it
// names a complete runtime, else the distribution's default runtime (/usr/lib/jvm/default-java,
// OpenJDK 17 on Debian 12). Other runtimes that happen to lie under /usr/lib/jvm are never
// chosen. A runtime is complete when it has both "bin/java" and "lib/server/libjvm.so". A runtime
// or class-path file another user may change (platform::isTrustedPath) is skipped as if absent,
// with an info line: the VM runs with the program's rights, as root in the installer.

#include <QString>
#include <QStringList>

// The paths of the runtime in use. All four are empty when no complete runtime was found.
struct TJavaEnvProps {
  QString JavaDir;  // the folder that holds the runtime (a program's "VQJava" folder)
  QString BinDir;   // the runtime's "bin" folder
  QString JavaExe;  // BinDir + "/java"
  QString JvmDll;   // the VM library, "<runtime>/lib/server/libjvm.so"
};

// The program's own runtimes, in the order they are preferred.
inline constexpr const char16_t* kPrivateJavaFolder = u"VQJava";
inline constexpr const char16_t* kPrivateJavaRuntimes[] = {u"Java6u14", u"Java"};

// The system runtimes tried after the program's own: $JAVA_HOME (when set), then the
// distribution's default runtime.
QStringList DefaultSystemJavaHomes();

// Finds the runtime for a program folder: its own runtimes (in the folder's "VQJava", else in
// the parent folder's), then the system homes in order. `searched`, when given, receives every
// runtime folder that was looked at, for an error text that says where.
void GetJavaEnvProps(const QString& folder, TJavaEnvProps& props, const QStringList& systemHomes,
                     QStringList* searched = nullptr);
void GetJavaEnvProps(const QString& folder, TJavaEnvProps& props);

// The runtime found for the program's own folder at start-up; empty when there is none.
QString GetJavaExePath();
QString GetJvmDllPath();
QString GetJvmBinDir();
// The runtime folders that were looked at for it.
QStringList GetJavaSearchedPlaces();

// Registers a class-path entry relative to the program's folder (one leading delimiter is
// dropped); when that file is missing, the fallback (an absolute path) is used when it exists.
// Entries registered after the VM started have no effect. An optional entry serves where it is
// found and is never reported missing (a library whose absence only costs speed).
void AddJavaClassPath(const QString& path, const QString& fallback = QString(), bool optional = false);
// "-Djava.class.path=" and the files of the registered entries that exist, joined by ":".
// `missing`, when given, receives the places looked at for every entry of which no file exists.
QString JavaClassPathOption(const QString& programFolder, QStringList* missing = nullptr);

// CR LF and the class-path files that were looked for in vain, for the text of an error that a
// missing library explains ("Class path files not found: ..."); empty when every entry was found.
QString MissingClassPathText();

// Start-up step of this unit: names the program's folder as the one to find the runtime for; the
// search runs at the first question (GetJvmDllPath and kin). The overload serves programs that
// run from a copy and look beside the original (a CD set's temporary copy: beside its medium),
// and tests that choose the folder and the system homes themselves; named again before the
// first question, only the last folder is looked in.
void InitializeVQJavaHelper();
void InitializeVQJavaHelper(const QString& programFolder, const QStringList& systemHomes);
