#include "installer/steps/inst_UserTableWorker.h"

#include "database/exchange/ConvertOldUserData.h"
#include "foundation/base/_4UniFiles.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/steps/inst_H2Service.h"
#include "platform/ChildProcess.h"
#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/ProcessLauncher.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceUser.h"
#include "platform/SystemInfo.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcWorker, "korvane.install.usertables")

constexpr int kDone = 0;
constexpr int kNotDone = 1;
constexpr int kBadArguments = 2;
constexpr int kNothingToDo = 3;

const QString kH2 = QStringLiteral("H2Database");
const QString kDataFolderName = QStringLiteral("DATA");
// The longest progress line read from a worker; the rest of a longer one is dropped.
constexpr qsizetype kLongestReportLine = 4096;
// The longest a worker may run, however it reports: code in the database it works on could
// otherwise hold the run for ever by reporting progress.
constexpr int kLongestWorkSeconds = 2 * 60 * 60;

QString& workerProgram() {
  static QString program;
  return program;
}

// Long enough for the slowest step of a large database (the engine opening it, one big table),
// short enough that the service is back within minutes when a worker hangs.
constexpr std::chrono::milliseconds kQuietLimit = std::chrono::minutes(10);

// ---- The work itself, in whichever process does it ----

// Moves DATA/QXData.* into the kept folder, made when missing.
int moveOldH2Database(const QString& installFolder, const QString& kept) {
  const QString data = JoinInstallPath(installFolder, kDataFolderName);
  const QStringList names = QDir(data).entryList({QStringLiteral("QXData.*")}, QDir::Files | QDir::Dirs | QDir::Hidden |
                                                                                   QDir::System | QDir::NoDotAndDotDot);
  QStringList database;
  for (const QString& name : names)
    if (name.startsWith(QLatin1String("QXData."), Qt::CaseInsensitive)) database << name;
  if (database.isEmpty()) return kNothingToDo;
  if (!QDir().mkpath(kept)) {
    qCWarning(lcWorker).noquote() << "The earlier database could not be set aside: the folder" << kept << "cannot be made.";
    return kNotDone;
  }
  // Renamed within the installation's file system: each file is either still in DATA or kept.
  for (const QString& name : database)
    if (!platform::renameFile(JoinInstallPath(data, name), JoinInstallPath(kept, name)))
      qCWarning(lcWorker).noquote() << "Not set aside:" << JoinInstallPath(data, name) << platform::lastError().description();
  return kDone;
}

// ---- Root's side ----

// Makes the folder below the parent (when missing) and gives it, with what it holds, to the
// worker's user; links are followed neither at its name nor below it.
platform::Error prepareWorkerFolder(const QString& parent, const QString& name, const TDatabaseFolderWorker& worker) {
  const platform::OpenFolder top = platform::OpenFolder::openFollowingRootsLinks(QFileInfo(parent).absoluteFilePath());
  if (!top.isOpen()) return platform::Error{platform::ErrorKind::NotFound, platform::lastError().code, QStringLiteral("Cannot open %1.").arg(parent)};
  const platform::OpenFolder made = top.makeSubFolder(QFile::encodeName(name), 0700);
  if (!made.isOpen())
    return platform::Error{platform::ErrorKind::Refused, platform::lastError().code, QStringLiteral("%1/%2 cannot be made, or is no folder.").arg(parent, name)};
  return platform::giveFolderTo(JoinInstallPath(parent, name), {worker.uid, worker.gid});
}

// Removes the folder below the parent when it is empty; a folder with something in it stays.
void removeEmptyFolder(const QString& parent, const QString& name) {
  const platform::OpenFolder top = platform::OpenFolder::openFollowingRootsLinks(QFileInfo(parent).absoluteFilePath());
  if (top.isOpen()) top.removeFolder(QFile::encodeName(name));
}

// Hands one report line of a worker to the progress function; true when it was a progress line
// (lines of another form are left out).
bool takeReport(const QByteArray& line, const TUserTableProgress& progress) {
  if (!line.startsWith("progress ")) return false;
  const QList<QByteArray> parts = line.mid(9).split(' ');
  if (parts.size() < 2) return false;
  bool positionRead = false;
  bool maximumRead = false;
  const int position = parts.at(0).toInt(&positionRead);
  const int maximum = parts.at(1).toInt(&maximumRead);
  if (!positionRead || !maximumRead) return false;
  const qsizetype textStart = 9 + parts.at(0).size() + 1 + parts.at(1).size() + 1;
  if (progress) progress(position, textStart < line.size() ? LogEscaped(QString::fromUtf8(line.mid(textStart))) : QString(), maximum);
  return true;
}

// The quiet limit a run uses: the fixed one, or a shorter one from the environment. The variable
// can only shorten the limit, so whoever sets it can at most end a worker early, which keeps the
// earlier database and fails the run; it lets no worker run longer than the limit allows.
std::chrono::milliseconds quietLimit() {
  std::chrono::milliseconds limit = kQuietLimit;
  bool read = false;
  const qint64 fromEnvironment = qEnvironmentVariable(kWorkerQuietLimitVariable).toLongLong(&read);
  if (read && fromEnvironment > 0) limit = std::min(limit, std::chrono::milliseconds(fromEnvironment));
  return limit;
}

// Whether the worker's user is the H2 service's, and a service manager runs the service: the
// worker then runs in the service's sandbox, so that code in the service's databases can do no
// more in the worker than in the service.
bool runsInServiceSandbox(const TDatabaseFolderWorker& worker) {
  if (!platform::serviceManagerRuns()) return false;
  const auto service = platform::systemUserIds(QString::fromUtf16(kH2ServiceUser));
  return service && service->uid == worker.uid;
}

// Runs the work as the H2 service's user in a transient unit of the service's sandbox, which may
// write the writable folders alone; how it ended.
platform::Result<platform::WorkerEnd> runInServiceSandbox(const QStringList& work, const QStringList& writable, const platform::WorkerRun& run) {
  // The manager starts the program by its path, after this process may have ended: the file
  // itself, where nobody but root may change it (/proc/self/exe would name the manager's own).
  const QString program = QFileInfo(workerProgram()).canonicalFilePath();
  if (program.isEmpty() || !platform::isTrustedPath(program))
    return platform::Error{platform::ErrorKind::Refused, platform::kErrorSuccess,
                           QStringLiteral("%1 is not started in the H2 service's sandbox: %2")
                               .arg(workerProgram(), program.isEmpty() ? QStringLiteral("it is gone") : platform::untrustedReason(program))};
  platform::ServiceDefinition sandbox;
  sandbox.program = program;
  sandbox.arguments = QStringList{QString::fromLatin1(kUserTableWorkerArgument)} + work;
  sandbox.workingDirectory = QStringLiteral("/");
  sandbox.user = QString::fromUtf16(kH2ServiceUser);
  // A missing folder would fail the unit; the worker has nothing to do in it.
  for (const QString& folder : writable)
    if (QFileInfo::exists(folder)) sandbox.writablePaths << QFileInfo(folder).absoluteFilePath();
  sandbox.writablePaths.removeDuplicates();
  static int started = 0;  // one installer runs its workers one after the other
  const QString unit = QStringLiteral("korvane-user-tables-%1-%2.service").arg(platform::currentProcessId()).arg(++started);
  return platform::runAsTransientService(sandbox, unit, run);
}

// Runs the work as the worker's user and waits for its end; its exit code, nullopt when it could
// not be started. Its reports go to the progress function as they come, what it writes to
// standard error into the log.
std::optional<int> runWorker(const TDatabaseFolderWorker& worker, const char* what, const QStringList& work,
                             const QStringList& writable, const TUserTableProgress& progress) {
  platform::WorkerRun run;
  run.onOutputLine = [&](const QByteArray& line) { return takeReport(line, progress); };
  // The worker's messages may come from what the database holds: escaped, and only so many.
  run.onErrorLine = [](const QByteArray& line) { qCInfo(lcWorker).noquote() << "Worker:" << LogEscaped(QString::fromUtf8(line)); };
  run.longestLine = kLongestReportLine;
  run.quietLimit = quietLimit();
  run.runLimit = std::chrono::seconds(kLongestWorkSeconds);
  platform::Result<platform::WorkerEnd> end = platform::WorkerEnd{};
  if (runsInServiceSandbox(worker)) {
    end = runInServiceSandbox(work, writable, run);
  } else {
    platform::ProcessStart start;
    start.program = workerProgram();
    start.arguments = QStringList{QString::fromLatin1(kUserTableWorkerArgument)} + work;
    // The user's name and home play no part: the worker writes nothing into a home.
    platform::UserAccount account;
    account.uid = worker.uid;
    account.gid = worker.gid;
    start.runAs = account;
    start.confined = true;
    start.workingDirectory = QStringLiteral("/");
    end = platform::runWorker(start, run);
  }
  if (!end) {
    qCWarning(lcWorker).noquote() << "The carry-over's worker cannot be started:" << end.error().description();
    return std::nullopt;
  }
  if (end->errorLinesLeftOut > 0) qCInfo(lcWorker).noquote() << "Worker:" << end->errorLinesLeftOut << "more lines left out.";
  if (end->endedForQuiet) {
    qCWarning(lcWorker).noquote() << "Not done:" << what << "- its worker reported no progress for"
                                  << QString::number(run.quietLimit.count() / 1000.0) << "seconds and was ended with all it started.";
    return std::nullopt;
  }
  if (end->endedForRunTime) {
    qCWarning(lcWorker).noquote() << "Not done:" << what << "- its worker still ran after" << QString::number(kLongestWorkSeconds / 3600.0)
                                  << "hours and was ended with all it started.";
    return std::nullopt;
  }
  return end->exitCode;
}

// Does the work where the worker of the folders does it: here (inProcess) or in a worker; in the
// H2 service's sandbox the worker may write the writable folders alone (those of the work, made
// by prepare, among them).
template <typename InProcess>
std::optional<int> dispatch(const QStringList& folders, const QStringList& writable, const char* what, const QStringList& work,
                            const TUserTableProgress& progress, InProcess inProcess,
                            const std::function<platform::Error(const TDatabaseFolderWorker&)>& prepare = {}) {
  const TDatabaseFolderWorker worker = DatabaseFolderWorker(folders);
  if (!worker.refusal.isEmpty()) {
    qCWarning(lcWorker).noquote() << "Not done:" << what << "-" << worker.refusal;
    return std::nullopt;
  }
  if (worker.ownProcess) return inProcess();
  if (workerProgram().isEmpty()) {
    qCWarning(lcWorker).noquote() << "Not done:" << what << "- the database's folder belongs to user" << worker.uid
                                  << "and this program has no worker to start as that user.";
    return std::nullopt;
  }
  if (prepare) {
    if (const platform::Error prepared = prepare(worker); !prepared.ok()) {
      qCWarning(lcWorker).noquote() << "Not done:" << what << "-" << prepared.description();
      return std::nullopt;
    }
  }
  qCInfo(lcWorker).noquote() << "Done as user" << worker.uid << "(the owner of the database's folder):" << what;
  return runWorker(worker, what, work, writable, progress);
}

// The exchange's progress for a transfer's progress function.
TXmlProgressEvent exchangeProgress(const TUserTableProgress& progress) {
  if (!progress) return {};
  return [progress](qint32 position, qint32 maximum, const QString& text, bool&) { progress(position, text, maximum); };
}

QString exportFolderName() { return QString::fromUtf16(UserTableExportFolderName); }

}  // namespace

TDatabaseFolderWorker DatabaseFolderWorker(const QStringList& folders) {
  TDatabaseFolderWorker worker;
  if (!platform::isSuperUser()) return worker;
  for (const QString& folder : folders) {
    if (folder.isEmpty() || !QFileInfo::exists(folder) || platform::isTrustedPath(folder)) continue;
    const std::optional<platform::SystemUserIds> owner = platform::nearestOwnerOtherThanRoot(folder);
    if (!owner) {
      worker.refusal = QStringLiteral("%1 is not to be trusted: %2").arg(folder, platform::untrustedReason(folder));
      return worker;
    }
    if (!worker.ownProcess && worker.uid != owner->uid) {
      worker.refusal = QStringLiteral("the database's folders belong to different users (%1 and %2)").arg(worker.uid).arg(owner->uid);
      return worker;
    }
    worker.ownProcess = false;
    worker.uid = owner->uid;
    // The user's own group, or the folder's where the user database does not know the user.
    const std::optional<platform::UserAccount> account = platform::userAccount(owner->uid);
    worker.gid = account ? account->gid : owner->gid;
  }
  return worker;
}

void SetUserTableWorkerProgram(const QString& program) { workerProgram() = program; }

QString ExportUserTablesAsOwner(const QString& projectFile, const TUserTableProgress& progress) {
  const QString installFolder = QFileInfo(projectFile).absolutePath();
  const QStringList folders = H2DatabaseFolders(projectFile);
  const std::optional<int> result = dispatch(
      folders, folders + QStringList{UserTableExportFolder(projectFile)}, "the export of the user tables",
      {QStringLiteral("export"), projectFile}, progress,
      [&] {
        QString folder;
        return ExportOldUserTables(projectFile, folder, exchangeProgress(progress)) ? kDone : kNotDone;
      },
      [&](const TDatabaseFolderWorker& worker) { return prepareWorkerFolder(installFolder, exportFolderName(), worker); });
  if (result == kDone) return UserTableExportFolder(projectFile);
  // An export that is not complete leaves nothing; the folder made for it goes.
  removeEmptyFolder(installFolder, exportFolderName());
  return {};
}

bool ImportUserTablesAsOwner(const QString& projectFile, const QString& folder, const TUserTableProgress& progress) {
  const QStringList folders = H2DatabaseFolders(projectFile);
  const std::optional<int> result = dispatch(
      folders, folders + QStringList{folder}, "the import of the user tables", {QStringLiteral("import"), projectFile, folder},
      progress,
      [&] { return ImportOldUserTables(projectFile, folder, exchangeProgress(progress)) ? kDone : kNotDone; },
      [&](const TDatabaseFolderWorker& worker) {
        // The new database files the copy put into the user's database folders are root's, and
        // the worker could not open them for writing. The folders are the user's already (the
        // user could replace whatever lies in them), so what is in them becomes the user's too;
        // the folders of root's stay as they are.
        for (const QString& databaseFolder : folders)
          if (QFileInfo::exists(databaseFolder) && !platform::isTrustedPath(databaseFolder))
            if (const platform::Error given = platform::giveFolderTo(databaseFolder, {worker.uid, worker.gid}); !given.ok()) return given;
        // The export may be an earlier run's, made by root: the worker removes it once imported.
        return QFileInfo(folder).isDir() ? platform::giveFolderTo(folder, {worker.uid, worker.gid}) : platform::Error{};
      });
  if (result != kDone) return false;
  // The worker emptied the export; the folder itself lies in root's installation folder.
  removeEmptyFolder(QFileInfo(folder).absolutePath(), QFileInfo(folder).fileName());
  return true;
}

void DeleteOldH2DatabaseAsOwner(const QString& installFolder) {
  const QString folder = ExistingInstallFolder(installFolder);
  if (folder.isEmpty()) return;
  const QString data = JoinInstallPath(folder, kDataFolderName);
  dispatch({data}, {data}, "the removal of the earlier database", {QStringLiteral("delete"), folder}, {},
           [&] {
             DeleteH2DataFiles(folder, kH2);
             return kDone;
           });
}

bool MoveOldH2DatabaseAsOwner(const QString& installFolder, const QString& kept) {
  const QString parent = QFileInfo(kept).absolutePath();
  const QString name = QFileInfo(kept).fileName();
  const std::optional<int> result = dispatch(
      // Each writable folder of a sandbox is a mount of its own, and no file is renamed from one
      // mount to another: the installation's folder holds both DATA and the kept folder.
      {JoinInstallPath(installFolder, kDataFolderName)}, {installFolder}, "setting the earlier database aside",
      {QStringLiteral("set-aside"), installFolder, kept}, {}, [&] { return moveOldH2Database(installFolder, kept); },
      [&](const TDatabaseFolderWorker& worker) { return prepareWorkerFolder(parent, name, worker); });
  if (result == kDone) return true;
  removeEmptyFolder(parent, name);
  return false;
}

int RunUserTableWorker(const QStringList& arguments) {
  const QString work = arguments.value(0);
  // The transfer's progress as lines on standard output, one write each.
  const TUserTableProgress report = [](int position, const QString& text, int maximum) {
    QByteArray line = "progress " + QByteArray::number(position) + ' ' + QByteArray::number(maximum) + ' ' +
                      text.toUtf8().replace('\n', ' ').replace('\r', ' ') + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
  };
  if (work == QLatin1String("export") && arguments.size() == 2) {
    QString folder;
    return ExportOldUserTables(arguments.at(1), folder, exchangeProgress(report)) ? kDone : kNotDone;
  }
  if (work == QLatin1String("import") && arguments.size() == 3)
    return ImportOldUserTables(arguments.at(1), arguments.at(2), exchangeProgress(report)) ? kDone : kNotDone;
  if (work == QLatin1String("delete") && arguments.size() == 2) {
    DeleteH2DataFiles(arguments.at(1), kH2);
    return kDone;
  }
  if (work == QLatin1String("set-aside") && arguments.size() == 3) return moveOldH2Database(arguments.at(1), arguments.at(2));
  qCWarning(lcWorker).noquote() << "The carry-over's worker does not know this work:" << arguments.join(u' ');
  return kBadArguments;
}
