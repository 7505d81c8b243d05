#include "installer/steps/inst_CopySteps.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfigExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_CopyRun.h"
#include "installer/steps/inst_UserTableWorker.h"
#include "platform/FileLayer.h"

#include "platform/PathConvention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <functional>
#include <memory>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcCopySteps, "korvane.install.copy")

const QString kH2 = QStringLiteral("H2Database");
const QString kProjectFileName = QStringLiteral("Orl.vqk");
const QString kLocalDatabase = QStringLiteral("QXLocal");
constexpr char16_t kUserTablesNotImportedText[] =
    u"!!Die Benutzertabellen der früheren Installation konnten nicht übernommen werden.";
constexpr char16_t kOldDatabaseKeptText[] =
    u"!!Die Benutzertabellen der früheren Installation konnten nicht gesichert werden. Ihre Datenbank wurde aufbewahrt:";

QString installedProjectFile(const QString& installFolder) { return JoinInstallPath(installFolder, kProjectFileName); }

// Shows the dialog for a transfer, runs it, and hides the dialog again whatever happened.
template <typename Run>
auto withTransferDialog(TVQFortDLG* dialog, const char* text, Run run) {
  if (dialog != nullptr) {
    dialog->SetText(TranslateWide(QString::fromUtf8(text)) + QStringLiteral("\r\n") +
                    TranslateWide(QStringLiteral("!!Der Vorgang kann einige Minuten in Anspruch nehmen")));
    dialog->Start(TranslateWide(QStringLiteral("!!Information")), false, true, false);
  }
  struct Hide {
    TVQFortDLG* dialog;
    ~Hide() {
      if (dialog == nullptr) return;
      dialog->SetPosition(dialog->GetMax());
      dialog->hide();
    }
  } hide{dialog};
  const TUserTableProgress progress = [dialog](int position, const QString& caption, int maximum) {
    ReportUserTableProgress(dialog, position, caption, maximum);
  };
  return run(progress);
}

// The first of the numbered names that nothing in the file system takes (a dangling link counts).
template <typename Name>
QString firstFreeName(Name name) {
  for (int number = 1;; ++number) {
    const QString candidate = name(number);
    if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
  }
}

// Appends items to lists of the install log; a failure to write is logged, not raised.
void appendToUninstallLog(TInstallLog& log, const TInstallLogLists& lists, TInstallLog::TAppend append) {
  try {
    log.AppendToLists(lists, append);
  } catch (const std::exception& e) {
    qCWarning(lcCopySteps).noquote() << "Uninstall log not written:" << log.FileName() << e.what();
  }
}

// The step given, else the installation's real service set-up, which records into the run's log.
void runServiceStep(const std::function<void(const QString&)>& step, void (*setUp)(const QString&, TInstallLog&),
                    const TCopyStepState& state) {
  if (step)
    step(state.InstallFolder);
  else
    setUp(state.InstallFolder, *state.InstallLog);
}

}  // namespace

TUserTableTransfer OldUserTableTransfer() {
  // The exchange routines report position, maximum and text, and may be cancelled; the copy
  // page shows the progress and never cancels. The work is done by the owner of the database's
  // folder (inst_UserTableWorker.h).
  TUserTableTransfer transfer;
  transfer.ExportTables = [](const QString& projectFile, const TUserTableProgress& progress) {
    // An incomplete export gives no folder: nothing of the old tables may go then.
    return ExportUserTablesAsOwner(projectFile, progress);
  };
  transfer.ImportTables = [](const QString& projectFile, const QString& folder, const TUserTableProgress& progress) {
    return ImportUserTablesAsOwner(projectFile, folder, progress);
  };
  return transfer;
}

TCopyStepState CopyStepStateOf(const TCopyRun& run) {
  TCopyStepState state;
  state.Kind = TCopyPageKind::Plain;
  state.InstallFolder = run.InstallFolder;
  state.HasPreviousInstallation = run.HasPreviousInstallation;
  state.PreviousDatabaseOnServer = run.PreviousDatabaseOnServer;
  state.IsDraftdesk = run.IsDraftdesk;
  state.ViewerWithoutUserTables = run.ViewerWithoutUserTables();
  state.Aborted = run.Aborted();
  state.UserTableFolder = run.UserTableFolder;
  state.InstallLog = run.InstallLog.get();
  return state;
}

bool InstalledDatabaseOnServer(const QString& installFolder) {
  const QString projectFile = installedProjectFile(installFolder);
  if (!WideFileExists(projectFile)) return false;
  TOrlConfigExe project;
  if (!project.OpenFile(projectFile, false)) return false;
  return project.GetDatabaseType() != kH2;
}

bool ShouldExportUserTables(const TCopyStepState& state) {
  // The carry-over and the copy it keeps of a database it could not read are for user tables in
  // the installation's own files; tables on a server are not replaced by the copy of the files.
  return state.HasPreviousInstallation && !state.PreviousDatabaseOnServer && !state.IsDraftdesk &&
         !state.ViewerWithoutUserTables;
}

bool ShouldImportUserTables(const TCopyStepState& state) {
  return ShouldExportUserTables(state) && !state.UserTableFolder.isEmpty() && !state.Aborted;
}

bool IsH2NetworkMode() { return GetDatanbankAlias() == kH2 && GetSelectModeNumber() == QLatin1String("2"); }

bool ShouldRunH2ServiceSteps(const TCopyStepState& state) {
  return IsH2NetworkMode() && state.HasPreviousInstallation && !state.PreviousDatabaseOnServer;
}

void StorePersonalDataFolder() {
  if (IsUseLocalPath()) StorePersonalDataDir(GetPersonalDir(), true);
}

QString ProjectBackupFile(const QString& installFolder, const QDate& day, int number) {
  const QString numbered = number > 1 ? QLatin1Char('_') + QString::number(number) : QString();
  return JoinInstallPath(installFolder, QFileInfo(kProjectFileName).completeBaseName() + QLatin1Char('_') +
                                            day.toString(QStringLiteral("yyyyMMdd")) + numbered + QStringLiteral(".~wk"));
}

QString BackupProjectFile(const TCopyStepState& state, const QDate& day) {
  const QString& installFolder = state.InstallFolder;
  if (!state.HasPreviousInstallation) {
    if (!installFolder.isEmpty()) WideForceDirectories(installFolder);
    return {};
  }
  if (state.IsDraftdesk) return {};
  // The plain page in CD mode leaves the installed project as it is: the catalogue runs from the medium.
  if (state.Kind == TCopyPageKind::Plain && GetSelectModeNumber() == QLatin1String("1")) return {};
  const QString project = installedProjectFile(installFolder);
  if (!WideFileExists(project)) return {};
  // The copy never replaces a file: a backup that appears meanwhile moves it on to the next name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString backup = firstFreeName([&](int number) { return ProjectBackupFile(installFolder, day, number); });
    if (platform::copyFile(project, backup, true)) return backup;
    if (!QFileInfo::exists(backup)) {
      qCInfo(lcCopySteps).noquote() << "No backup of the project file:" << backup << LastErrorTextShort();
      return {};
    }
  }
  return {};
}

QString KeptH2DatabaseFolder(const QString& installFolder, const QDate& day, int number) {
  const QString numbered = number > 1 ? QLatin1Char('_') + QString::number(number) : QString();
  return JoinInstallPath(installFolder, QStringLiteral("QXData_") + day.toString(QStringLiteral("yyyyMMdd")) + numbered);
}

QString SetAsideOldH2Database(const QString& folder, const QDate& day) {
  const QString installFolder = ExistingInstallFolder(folder);
  if (installFolder.isEmpty()) return {};
  const QString kept = firstFreeName([&](int number) { return KeptH2DatabaseFolder(installFolder, day, number); });
  if (!MoveOldH2DatabaseAsOwner(installFolder, kept)) return {};
  qCWarning(lcCopySteps).noquote() << "The user tables of the earlier installation could not be exported; its database is kept in"
                                   << kept;
  return kept;
}

QStringList InstallationDatabaseFiles(const QString& installFolder) {
  QStringList files;
  // The folders may belong to the H2 service's user: they are read through open folders, and a
  // link in them (or one at their own names) leads nowhere, so the list names nothing outside.
  const platform::OpenFolder installation = platform::OpenFolder::open(installFolder);
  const std::function<void(const platform::OpenFolder&, const QString&)> below = [&](const platform::OpenFolder& folder, const QString& path) {
    for (const QByteArray& name : folder.entryNames()) {
      const std::optional<platform::FileStatus> status = folder.entryStatus(name, false);
      if (!status) continue;
      const QString entry = JoinInstallPath(path, QFile::decodeName(name));
      if (status->isRegular) files << entry;
      if (status->isDirectory) below(folder.subFolder(name), entry);
    }
  };
  for (const char* folderName : {"DATA", "LOCAL"}) {
    const platform::OpenFolder folder = installation.subFolder(folderName);
    const QString path = JoinInstallPath(installFolder, QLatin1String(folderName));
    // Only what lies directly in the folder under a database's name is searched: the rest of the
    // catalogue's data, many files, is none of it.
    for (const QByteArray& name : folder.entryNames()) {
      const QString fileName = QFile::decodeName(name);
      if (!fileName.startsWith(QLatin1String("QXData."), Qt::CaseInsensitive) && !fileName.startsWith(kLocalDatabase + u'.', Qt::CaseInsensitive))
        continue;
      const std::optional<platform::FileStatus> status = folder.entryStatus(name, false);
      if (!status) continue;
      if (status->isDirectory)
        below(folder.subFolder(name), JoinInstallPath(path, fileName));
      else
        files << JoinInstallPath(path, fileName);
    }
  }
  files.sort();
  return files;
}

void RecordInUninstallLog(TInstallLog& log, const QStringList& files) {
  if (!files.isEmpty()) appendToUninstallLog(log, {{QStringLiteral("Files"), files}}, TInstallLog::TAppend::OnlyNew);
}

void BackupFilesFromList(const QString& installFolder, const QStringList& sourceFiles, const QStringList& targetFiles) {
  QHash<QString, QString> sourceOf;
  for (qsizetype i = 0; i < targetFiles.size() && i < sourceFiles.size(); ++i)
    if (!targetFiles[i].isEmpty()) sourceOf.insert(QDir::cleanPath(platform::toFileSystemPath(targetFiles[i])), sourceFiles[i]);
  BackupListedFiles(installFolder, GetBackupList(), false, [&](const QString& file, const QString& backup) {
    const auto source = sourceOf.constFind(QDir::cleanPath(file));
    // Without a new version coming the file goes into the backup folder, as the list asks.
    if (source == sourceOf.constEnd()) return TListedFileBackup::Move;
    // The copy replaces the file by a rename when its new version is complete: until then the old
    // one stays where the catalogue looks for it, whenever the run ends.
    // The new version is there already (a run that ended before its last steps; a copy takes the
    // source's size and modification time): the backup of the old one stays as that run made it.
    if (WideFileExists(backup) && FileSizesEqual(*source, file) && FileDatesEqual(*source, file)) return TListedFileBackup::Keep;
    return TListedFileBackup::Copy;
  });
}

void AdjustInstalledProject(const QString& installFolder, TCopyPageKind kind, bool keepUserDatabase) {
  const QString projectFile = installedProjectFile(installFolder);
  if (!WideFileExists(projectFile)) return;
  TOrlConfigExe project;
  project.OpenFile(projectFile, true);
  project.BeginCache();
  project.WriteBool(QStringLiteral("VIEWER\\CD-Start"), false);
  const QString local = JoinInstallPath(installFolder, QStringLiteral("LOCAL"));
  // A network installation keeps its user tables beside the catalogue in DATA, which the
  // database server serves, whether it came from a CD set or not; a copy in LOCAL would be one
  // that neither the server nor the next update sees.
  const bool userTablesOnServer = IsH2NetworkMode();
  if (kind == TCopyPageKind::CdSet && !userTablesOnServer)
    CopyLocalUserData(project, JoinInstallPath(installFolder, QStringLiteral("DATA")), local, keepUserDatabase);
  if (GetDatanbankAlias() == kH2 && !userTablesOnServer) {
    TH2Settings folders;
    folders.LocalFolder = local;
    folders.Write(project, QString::fromUtf16(kH2SettingsKey), TH2Settings::Local);
  }
  // The column types the schema fixes (the price column of PREISE) are written into the project
  // whenever a database description is made from it. Made here, they are in the project of every
  // update, whether or not the user tables' import ran: a re-run after a kill and an update whose
  // export failed write the same project file as an update that ran through.
  TOrlDataBaseDescription description;
  project.AssignDatabaseDescriptionTo(description);
  project.EndCache();
}

void CopyLocalUserData(TOrlConfig& config, const QString& sourceFolder, const QString& targetFolder, bool keepExisting) {
  if (config.GetDatabaseType() != kH2) return;
  const auto copy = [keepExisting](const QString& source, const QString& target) {
    if (keepExisting && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) return;
    CopyFileWithProgress(source, target);
  };
  QStringList names;
  FindFilesInFolderW(names, sourceFolder, kLocalDatabase + QStringLiteral(".*.*"), false, false, false);
  for (const QString& name : names) copy(JoinInstallPath(sourceFolder, name), JoinInstallPath(targetFolder, name));
  const QString lobs = kLocalDatabase + QStringLiteral(".lobs.db");
  QStringList lobFiles;
  FindFilesInFolderW(lobFiles, JoinInstallPath(sourceFolder, lobs), QStringLiteral("*.db"), false, false, false);
  for (const QString& name : lobFiles)
    copy(JoinInstallPath(JoinInstallPath(sourceFolder, lobs), name), JoinInstallPath(JoinInstallPath(targetFolder, lobs), name));
}

void ReportUserTableProgress(TVQFortDLG* dialog, int position, const QString& text, int maximum) {
  if (dialog == nullptr || !dialog->isVisible()) return;
  dialog->ShowProgressBar(true);
  if (maximum == -1) {
    // Without a total the bar runs round.
    dialog->SetMax(10000);
    if (position > 9999) position %= 10000;
  } else {
    dialog->SetText(text);
    dialog->SetMax(maximum);
  }
  dialog->SetPosition(position);
  // Every hundredth report lets the dialog take its own input; a cancel is not offered and not heeded.
  if (position % 100 == 0) dialog->Cancelled();
}

QString ExportUserTablesStep(const QString& installFolder, const TUserTableTransfer& transfer, TVQFortDLG* dialog, const QDate& day,
                             QString* keptDatabase) {
  if (!transfer.ExportTables) {
    qCInfo(lcCopySteps).noquote() << "User tables of the earlier installation not carried over: no transfer in this installer.";
    return {};
  }
  qCInfo(lcCopySteps).noquote() << "User tables: export begins";
  const QString folder = withTransferDialog(dialog, "!!Lokale Tabellen werden gesichert.", [&](const TUserTableProgress& progress) {
    return transfer.ExportTables(installedProjectFile(installFolder), progress);
  });
  qCInfo(lcCopySteps).noquote() << "User tables: export ends" << (folder.isEmpty() ? QStringLiteral("without an export") : folder);
  // The old database files go only after a complete export; after one that failed they are kept,
  // away from the new database.
  if (!folder.isEmpty()) {
    DeleteOldH2DatabaseAsOwner(installFolder);
  } else {
    const QString kept = SetAsideOldH2Database(installFolder, day);
    if (keptDatabase != nullptr) *keptDatabase = kept;
  }
  return folder;
}

void RecordKeptH2Database(TInstallLog& log, const QString& kept) {
  if (kept.isEmpty()) return;
  // The users' tables were not carried over: the run has failed. The kept database is the
  // user's, so no uninstall record lists it.
  appendToUninstallLog(log, {{QStringLiteral("Error"), {kept}}, {QStringLiteral("Errortext"), {QString::fromUtf16(kOldDatabaseKeptText)}}},
                       TInstallLog::TAppend::All);
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
}

void ImportUserTablesStep(const QString& installFolder, TInstallLog& log, const TUserTableTransfer& transfer, const QString& folder,
                          TVQFortDLG* dialog) {
  if (!transfer.ImportTables) {
    qCInfo(lcCopySteps).noquote() << "User tables not imported: no transfer in this installer.";
    return;
  }
  qCInfo(lcCopySteps).noquote() << "User tables: import begins" << folder;
  const bool imported = withTransferDialog(dialog, "!!Lokale Tabellen werden konvertiert.", [&](const TUserTableProgress& progress) {
    return transfer.ImportTables(installedProjectFile(installFolder), folder, progress);
  });
  qCInfo(lcCopySteps).noquote() << "User tables: import ends" << (imported ? "" : "without carrying them over");
  if (imported) return;
  // The export stays for the next run, which imports it; the run itself has failed.
  qCWarning(lcCopySteps).noquote() << "The user tables could not be imported; the export stays for the next run:" << folder;
  appendToUninstallLog(log, {{QStringLiteral("Error"), {folder}}, {QStringLiteral("Errortext"), {QString::fromUtf16(kUserTablesNotImportedText)}}},
                       TInstallLog::TAppend::All);
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
}

TCopySurroundingSteps PlainCopyPageSteps(TUserTableTransfer transfer, TH2ServiceSteps service, std::function<QDate()> today,
                                         TTransferDialogParent dialogParent) {
  struct Shared {
    TUserTableTransfer transfer;
    TH2ServiceSteps service;
    std::function<QDate()> today;
    TTransferDialogParent dialogParent;
    std::unique_ptr<TVQFortDLG> dialog;
    // The installation's database files before the run: those that the run makes besides the
    // copied ones go into the uninstall record.
    QStringList databaseFilesBefore;
    QString keptDatabase;
    // The page's window owns the dialog's place on the screen; made at the first transfer only.
    // A run no window shows (the unattended run) transfers without one.
    TVQFortDLG* Dialog() {
      QWidget* parent = dialogParent ? dialogParent() : nullptr;
      if (parent == nullptr) return nullptr;
      if (!dialog) dialog = std::make_unique<TVQFortDLG>(parent);
      return dialog.get();
    }
  };
  auto shared = std::make_shared<Shared>(
      Shared{std::move(transfer), std::move(service), std::move(today), std::move(dialogParent), nullptr, {}, {}});
  TCopySurroundingSteps steps;
  steps.BeforeCopy = [shared](TCopyRun& run) {
    StorePersonalDataFolder();
    TCopyStepState state = CopyStepStateOf(run);
    shared->databaseFilesBefore = InstallationDatabaseFiles(state.InstallFolder);
    shared->keptDatabase.clear();
    BackupProjectFile(state, shared->today());
    run.UserTableFolder.clear();
    // The service stops before the export: a workstation connected to the users' database would
    // keep it from being read whole, and could write into it after its export.
    if (ShouldRunH2ServiceSteps(state))
      runServiceStep(shared->service.Remove, RemoveH2ServiceStep, state);
    if (ShouldExportUserTables(state))
      run.UserTableFolder = ExportUserTablesStep(state.InstallFolder, shared->transfer,
                                                 shared->transfer.ExportTables ? shared->Dialog() : nullptr, shared->today(),
                                                 &shared->keptDatabase);
  };
  steps.BackupListedFiles = [](TCopyRun& run) { BackupFilesFromList(run.InstallFolder, run.SourceFiles, run.TargetFiles); };
  steps.AfterCopy = [shared](TCopyRun& run) {
    const TCopyStepState state = CopyStepStateOf(run);
    AdjustInstalledProject(state.InstallFolder, TCopyPageKind::Plain);
    const bool served = ShouldRunH2ServiceSteps(state);
    if (served) {
      runServiceStep(shared->service.Update, SetUpH2ServiceStep, state);
      // What the copy put into the folders the service serves is root's until they are given to
      // the service's user, who then imports the users' tables into them.
      HandOverH2ServiceFoldersStep(state.InstallFolder, *state.InstallLog);
    }
    if (ShouldImportUserTables(state))
      ImportUserTablesStep(state.InstallFolder, *state.InstallLog, shared->transfer, state.UserTableFolder,
                           shared->transfer.ImportTables ? shared->Dialog() : nullptr);
    // The workstations reach the users' database again once their tables are in it.
    if (served) runServiceStep(shared->service.Start, StartH2ServiceStep, state);
    // The database files the run made (the user tables' database of an installation that had
    // none, say) belong to the installation like the copied ones.
    QStringList made;
    for (const QString& file : InstallationDatabaseFiles(state.InstallFolder))
      if (!shared->databaseFilesBefore.contains(file)) made << file;
    RecordInUninstallLog(*state.InstallLog, made);
    RecordKeptH2Database(*state.InstallLog, shared->keptDatabase);
  };
  return steps;
}
