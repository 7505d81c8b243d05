/*
 * Gives process, version, checksum and service operations Windows-style results on top of the
 * platform layer. Program names and folders pass through platform::resolvePathCase before use.
 * StartProgram chooses between launching, the desktop's document opener and an error code, while
 * RunProgramIn and RunAndWait start detached or attached children and throw Exception on failure.
 * The service functions use the application context's ServiceManager and act only on the local
 * machine. Starting and stopping share changeServiceState, which polls the status until it
 * settles.
 */
#include "foundation/system/_4process.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"
#include "platform/ChildProcess.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/ProcessLauncher.h"
#include "platform/SystemInfo.h"
#include "platform/VersionResource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// Names of programs and files come from media and configuration files written on Windows,
// where letter case does not matter.

}  // namespace

// ---- Versions, checksums and drives ------------------------------------------------------------

int CompareVersionParts(const QString& a, const QString& b) {
  // Both parts are trimmed; when both are whole numbers they compare numerically, so 10 comes
  // after 9. Otherwise the Windows-1252 bytes are compared one by one, and the result is the
  // difference of the first unequal bytes or of the lengths: 1a against 1b gives -1, beta against
  // b gives 3. Only the sign carries meaning.
  const QString left = a.trimmed();
  const QString right = b.trimmed();
  if (IsIntegerText(left) && IsIntegerText(right)) {
    const int x = left.toInt();
    const int y = right.toInt();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const QByteArray l = WideToCp1252(left);
  const QByteArray r = WideToCp1252(right);
  const qsizetype common = std::min(l.size(), r.size());
  for (qsizetype i = 0; i < common; ++i) {
    const int difference = static_cast<unsigned char>(l.at(i)) - static_cast<unsigned char>(r.at(i));
    if (difference != 0) return difference;
  }
  return static_cast<int>(l.size() - r.size());
}

int CompareVersions(const QString& a, const QString& b) {
  QString left = a;
  QString right = b;
  // Commas count as dots, so 1,2,9 equals 1.2.9.
  left.replace(QLatin1Char(','), QLatin1Char('.'));
  right.replace(QLatin1Char(','), QLatin1Char('.'));
  int result = 0;
  qsizetype leftDot = left.indexOf(QLatin1Char('.'));
  qsizetype rightDot = right.indexOf(QLatin1Char('.'));
  // Example 1.2.10 against 1.2.9: 1 and 1, then 2 and 2 are equal; neither rest then has a dot, so
  // the last comparison sees 10 against 9 and gives 1.
  while (result == 0 && leftDot >= 0 && rightDot >= 0) {
    result = CompareVersionParts(left.left(leftDot), right.left(rightDot));
    left = left.mid(leftDot + 1);
    right = right.mid(rightDot + 1);
    leftDot = left.indexOf(QLatin1Char('.'));
    rightDot = right.indexOf(QLatin1Char('.'));
  }
  if (result != 0) return result;
  // Parts beyond the end of the shorter text are never looked at.
  return CompareVersionParts(leftDot >= 0 ? left.left(leftDot) : left, rightDot >= 0 ? right.left(rightDot) : right);
}

namespace {

std::optional<platform::VersionResource> versionResourceOf(const QString& fileName) {
  // An empty name means the running program's own file.
  const QString file = platform::resolvePathCase(fileName.isEmpty() ? GetExeName() : fileName);
  return platform::readVersionResource(file);
}

}  // namespace

QString GetFileVersionText(const QString& fileName) {
  const auto resource = versionResourceOf(fileName);
  if (!resource) return {};
  QString version = resource->value(QStringLiteral("FileVersion"));
  // Falls back to the value under the translation 040904E4 when the default lookup gives nothing.
  if (version.isEmpty()) version = resource->value(QStringLiteral("FileVersion"), QStringLiteral("040904E4"));
  return version;
}

QString GetProductNameLower(const QString& fileName) {
  const auto resource = versionResourceOf(fileName);
  if (!resource) return {};
  return WideLowerCase(resource->value(QStringLiteral("ProductName")));
}

quint32 FileCrc32(const QString& fileName) {
  QFile file(platform::resolvePathCase(fileName));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // zlib's initial value. A file that cannot be opened returns 0, which is also the CRC of an
  // empty file.
  uLong crc = crc32(0L, Z_NULL, 0);
  // The block size of the original reader; it has no effect on the value.
  QByteArray block(65521, '\0');
  for (;;) {
    const qint64 got = file.read(block.data(), block.size());
    // A read error ends the loop just as end of file does, keeping the CRC of what was read so
    // far.
    if (got <= 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(got));
  }
  return static_cast<quint32>(crc);
}

bool FileCrcInList(const QString& fileName, const QList<quint32>& values) {
  // Only an existing regular file is hashed, so a missing file cannot match a 0 in the list.
  if (!QFileInfo(platform::resolvePathCase(fileName)).isFile()) return false;
  return values.contains(FileCrc32(fileName));
}

qint64 GetDiskFreeBytes(const QString& path) {
  // Texts shorter than two characters, such as an empty text or a lone letter, give -1 without
  // asking the platform.
  if (path.size() < 2) return -1;
  return platform::diskFreeBytes(platform::resolvePathCase(path));
}

// Returns the path unchanged.
QString MappedPathToUNC(const QString& path) { return path; }

// ---- Programs ----------------------------------------------------------------------------------

namespace {

bool isLink(const QString& target) {
  const qsizetype colon = target.indexOf(QLatin1Char(':'));
  // "C:\..." is a Windows path, not a scheme.
  return colon > 1 && (target.mid(colon, 3) == QLatin1String("://") || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive));
}

// Decided by extension alone, ignoring case.
bool looksLikeWindowsProgram(const QString& name) {
  for (const char* extension : {".exe", ".msi", ".bat", ".cmd", ".com"})
    if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return true;
  return false;
}

// A program text as callers write it: a path with blanks may come in double quotes.
QString unquoted(const QString& program) {
  const QString trimmed = program.trimmed();
  // Only a pair of quotes around the whole text is removed; a lone quote stays.
  if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) && trimmed.endsWith(QLatin1Char('"')))
    return trimmed.mid(1, trimmed.size() - 2);
  return trimmed;
}

platform::ProcessStart programStart(const QString& program, const QString& parameters, const QString& folder) {
  platform::ProcessStart start;
  start.program = platform::resolvePathCase(unquoted(program));
  // splitCommand keeps quoted words together, so "a b" c gives two arguments.
  start.arguments = QProcess::splitCommand(parameters);
  start.workingDirectory = platform::resolvePathCase(folder);
  return start;
}

int startProgramResult(int error) {
  // Maps the errno of a start to ShellExecute-style codes; an errno without a match gives 0.
  switch (error) {
    case 0:
      return kStartProgramSuccess;
    case ENOENT:
      return SE_ERR_FNF;
    case ENOTDIR:
      return SE_ERR_PNF;
    case EACCES:
    case EPERM:
      return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
      return ERROR_BAD_FORMAT;
    default:
      return 0;
  }
}

[[noreturn]] void raiseStartError(const QString& errorFormat, const QString& program, const platform::Error& error) {
  // The platform error is recorded first so callers can read it after catching; errorFormat takes
  // the program and then the error code.
  platform::setLastError(error);
  throw Exception(WideFormat(errorFormat, {program, error.code}));
}

// Waits for an attached child; keeps the application's events flowing on its thread.
int waitForChild(pid_t pid) {
  QCoreApplication* application = QCoreApplication::instance();
  // The event loop is used only on the application's main thread while an application exists;
  // anywhere else waitForExit blocks.
  const platform::ChildProcess watched =
      application && QThread::currentThread() == application->thread() ? platform::ChildProcess(pid) : platform::ChildProcess();
  if (!watched.isValid()) return platform::waitForExit(pid);
  std::optional<int> exitCode = platform::tryReap(pid);  // it may have ended already
  if (!exitCode) {
    QEventLoop loop;
    QSocketNotifier notifier(watched.descriptor(), QSocketNotifier::Read);
    // Each readiness of the descriptor tries to reap; the loop quits only once an exit code is in
    // hand.
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
      exitCode = platform::tryReap(pid);
      if (exitCode) loop.quit();
    });
    loop.exec();
  }
  // The loop also ends when the application is told to quit; the program has still to be
  // waited for, and the application ends once its caller returns to the main loop.
  return exitCode ? *exitCode : platform::waitForExit(pid);
}

}  // namespace

int StartProgram(const QString& file, const QString& parameters, const QString& folder, int /*showMode*/) {
  // Checks run in this order: empty name, link, folder, lookup, Windows program, executable, other
  // file. Links and folders go to the document opener.
  if (file.isEmpty()) return SE_ERR_FNF;
  if (isLink(file)) return Context().DocumentOpener().Open(file) ? kStartProgramSuccess : SE_ERR_NOASSOC;
  const platform::ProcessStart start = programStart(file, parameters, folder);
  const QFileInfo target(start.program);
  if (target.isDir()) return Context().DocumentOpener().Open(target.absoluteFilePath()) ? kStartProgramSuccess : SE_ERR_NOASSOC;
  const QString program = platform::resolveProgram(start.program);
  // Lookup failed. A name without a slash was searched for on PATH. For a path, an existing folder
  // means the file is missing (SE_ERR_FNF); otherwise the folder is missing, so /opt/none/run with
  // no /opt/none gives SE_ERR_PNF.
  if (program.isEmpty()) {
    if (!start.program.contains(QLatin1Char('/'))) return SE_ERR_FNF;  // not in PATH
    return QFileInfo(target.path()).isDir() ? SE_ERR_FNF : SE_ERR_PNF;
  }
  const QFileInfo found(program);
  // A Windows program is never run, nor handed to a desktop that might run it.
  if (platform::isWindowsProgram(program) || (looksLikeWindowsProgram(program) && !found.isExecutable()))
    return ERROR_BAD_FORMAT;
  // Executables start detached and their errno maps to the result; any other file, such as a
  // document, goes to the document opener.
  if (found.isExecutable()) return startProgramResult(platform::startDetached(start).error.code);
  return Context().DocumentOpener().Open(found.absoluteFilePath()) ? kStartProgramSuccess : SE_ERR_NOASSOC;
}

bool StartProgramUnelevated(const QString& file, const QString& parameters, const QString& folder) {
  platform::ProcessStart start = programStart(file, parameters, folder);
  // Without a folder, the program runs in its own folder.
  if (start.workingDirectory.isEmpty()) start.workingDirectory = QFileInfo(start.program).path();
  // When the process runs as the superuser, the program is started under the desktop user's
  // account; without such a user or account it is not started at all.
  if (platform::isSuperUser()) {
    const auto uid = platform::desktopUserId();
    if (!uid) {
      DebugTrace(QStringLiteral("No desktop user to start the program for"));
      return false;
    }
    start.runAs = platform::userAccount(*uid);
    if (!start.runAs) {
      DebugTrace(QStringLiteral("The desktop user has no account"));
      return false;
    }
  }
  const platform::StartedProcess started = platform::startDetached(start);
  if (!started.ok()) DebugTrace(QStringLiteral("Start failed:  ") + started.error.description());
  return started.ok();
}

bool StartProgramAsUser(const QString& file, const QString& parameters, const QString& folder) {
  if (StartProgramUnelevated(file, parameters, folder)) return true;
  // Falls back to StartProgram and treats any result above 32 as started.
  return StartProgram(file, parameters, folder, SW_SHOWNORMAL) > 32;
}

int RunProgram(const QString& program, const QString& parameters, const QString& windowTitle,
               const QString& errorFormat, int showMode) {
  // Passes a null start folder, which programStart uses as the working directory.
  return RunProgramIn(program, parameters, windowTitle, errorFormat, QString(), showMode);
}

int RunProgramIn(const QString& program, const QString& parameters, const QString& /*windowTitle*/,
                 const QString& errorFormat, const QString& startFolder, int /*showMode*/) {
  // Detached start: returns 0 at once without waiting, and a failed start throws through
  // raiseStartError. The window title and show mode are not used.
  const platform::StartedProcess started = platform::startDetached(programStart(program, parameters, startFolder));
  if (!started.ok()) raiseStartError(errorFormat, program, started.error);
  return 0;
}

int RunAndWait(const QString& program, const QString& parameters, const QString& /*windowTitle*/,
               const QString& errorFormat, int /*showMode*/, const QString& startFolder) {
  const platform::StartedProcess started = platform::startAttached(programStart(program, parameters, startFolder));
  if (!started.ok()) raiseStartError(errorFormat, program, started.error);
  // Returns the child's exit code, waiting with the event loop where possible.
  return waitForChild(started.pid);
}

bool StartCommandLine(const QString& program, const QString& parameters, const QString& /*windowTitle*/,
                      int /*showMode*/) {
  // The texts are joined as they stand, so parameters needs its own leading blank: notepad with "
  // a.txt" gives two words, notepad with "a.txt" gives one.
  QStringList words = QProcess::splitCommand(program + parameters);
  if (words.isEmpty()) return false;
  platform::ProcessStart start;
  start.program = platform::resolvePathCase(words.takeFirst());
  start.arguments = words;
  return platform::startDetached(start).ok();
}

QStringList GetRunningProcesses() { return platform::runningProcessNames(); }

bool IsProcessRunning(const QString& name, bool fullPath, QStringList* strings) {
  const QStringList running = GetRunningProcesses();
  // The whole process list is handed back whether or not a match is found.
  if (strings) *strings = running;
  // For a name ending in .exe the name without it is tried too, so app.exe also matches a process
  // listed as app.
  const QString bare = name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : QString();
  for (const QString& entry : running) {
    // Without fullPath only the file name of each entry is compared.
    const QString candidate = fullPath ? entry : QFileInfo(platform::resolvePathCase(entry)).fileName();
    if (WideCompareText(candidate, name) == 0) return true;
    if (!bare.isEmpty() && WideCompareText(candidate, bare) == 0) return true;
  }
  return false;
}

// ---- Services ----------------------------------------------------------------------------------

namespace {

// Services of other machines cannot be reached; the local one may be named.
bool isLocalMachine(const QString& machine) {
  QString name = machine.trimmed();
  while (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
  return name.isEmpty() || WideCompareText(name, platform::computerName()) == 0 ||
         WideCompareText(name, QStringLiteral("localhost")) == 0 || name == QLatin1String("127.0.0.1");
}

// Waits while the service is in a pending state on its way to `wanted`. The wait ends when the
// state is no longer pending, when the check point has not moved for longer than the service's
// wait hint, when a query fails, or after kServiceWaitLimitMs: a service that hangs, or gives no
// wait hint, cannot keep the caller waiting for ever.
quint32 waitForServiceState(platform::ServiceControl& control, const QString& name, platform::ServiceStatus status,
                            quint32 wanted) {
  constexpr qint64 kShortestPauseMs = 100;
  constexpr qint64 kLongestPauseMs = 10000;
  platform::MonotonicClock& clock = Context().Clock();
  const qint64 begin = clock.nowMs();
  qint64 lastProgress = begin;
  while (status.state != wanted && platform::isPendingServiceState(status.state)) {
    if (clock.nowMs() - begin >= kServiceWaitLimitMs) break;
    // The pause is the wait hint kept between 100 ms and 10 s. A hint of 0 pauses 100 ms and
    // allows a 100 ms stall; a hint of 30000 pauses 10 s but allows a 30 s stall.
    const qint64 hint = std::max<qint64>(status.waitHintMs, kShortestPauseMs);
    clock.sleepMs(std::min(hint, kLongestPauseMs));
    const auto next = control.queryStatus(name);
    if (!next) break;
    // Progress is a change of state or a higher check point; either one restarts the stall timer.
    const bool progress = next->state != status.state || next->checkPoint > status.checkPoint;
    status = *next;
    if (progress)
      lastProgress = clock.nowMs();
    else if (clock.nowMs() - lastProgress > hint)
      break;
  }
  // The last state seen, which may still be pending when a limit ended the wait.
  return status.state;
}

// The steps StartWinServiceEx and StopWinServiceEx share.
bool changeServiceState(const QString& machine, const QString& name, QString& error, bool starting) {
  // A remote machine gives false and leaves error as it was.
  if (!isLocalMachine(machine)) return false;
  platform::ServiceControl& control = Context().ServiceManager();
  // The service manager's own words, as the design's routines pass them on.
  const platform::Error opened = control.openService(name);
  if (!opened.ok()) {
    // Only starting supplies fallback texts when the service manager gives none; stopping passes
    // an empty text on.
    error = starting && opened.text.isEmpty() ? QStringLiteral("OpenService: invalid handle") : opened.text;
    return false;
  }
  error.clear();
  const quint32 wanted = starting ? SERVICE_RUNNING : SERVICE_STOPPED;
  const platform::Error requested = starting ? control.start(name) : control.stop(name);
  if (!requested.ok()) {
    error = starting && requested.text.isEmpty() ? QStringLiteral("StartService: failed") : requested.text;
    return false;
  }
  const auto status = control.queryStatus(name);
  // If the status cannot be read after the request, the result is false with error left empty.
  if (!status) return false;
  // True only when the service reached the wanted state within the wait.
  return waitForServiceState(control, name, *status, wanted) == wanted;
}

}  // namespace

bool IsWinServiceInstalled(const QString& name, QStringList* list) {
  if (list) list->clear();
  const auto services = Context().ServiceManager().services();
  // A failed listing gives false with the list left empty.
  if (!services) return false;
  bool found = false;
  const QString wanted = WideUpperCase(name);
  // Runs through every service without stopping at a match, so the list is complete; names are
  // compared in upper case.
  for (const platform::ServiceEntry& service : *services) {
    if (list) list->append(service.name + QStringLiteral(" : ") + service.displayName);
    if (WideUpperCase(service.name) == wanted) found = true;
  }
  return found;
}

bool DeleteWinServiceEx(const QString& name, QString& error) {
  platform::ServiceControl& control = Context().ServiceManager();
  // A service that cannot be opened gives false and leaves error untouched; otherwise error takes
  // the removal text, which may be empty on success.
  if (!control.openService(name).ok()) return false;
  const platform::Error removed = control.remove(name);
  error = removed.text;
  return removed.ok();
}

bool InstallWinServiceEx(const platform::ServiceDefinition& service, QString& error) {
  const platform::Error installed = Context().ServiceManager().install(service);
  // error is cleared on success and gets the full description on failure.
  error = installed.ok() ? QString() : installed.description();
  return installed.ok();
}

bool DeleteWinService(const QString& name) {
  QString error;
  return DeleteWinServiceEx(name, error);
}

bool StartWinServiceEx(const QString& machine, const QString& name, QString& error) {
  return changeServiceState(machine, name, error, true);
}

bool StartWinService(const QString& machine, const QString& name) {
  QString error;
  return StartWinServiceEx(machine, name, error);
}

bool StopWinServiceEx(const QString& machine, const QString& name, QString& error) {
  return changeServiceState(machine, name, error, false);
}

bool StopWinService(const QString& machine, const QString& name) {
  QString error;
  return StopWinServiceEx(machine, name, error);
}

quint32 GetWinServiceState(const QString& machine, const QString& name) {
  // 0 for a remote machine or a failed query.
  if (!isLocalMachine(machine)) return 0;
  const auto status = Context().ServiceManager().queryStatus(name);
  return status ? status->state : 0;
}

bool IsWinServiceRunning(const QString& machine, const QString& name) {
  return GetWinServiceState(machine, name) == SERVICE_RUNNING;
}
