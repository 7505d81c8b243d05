#include "installer/steps/inst_CopySteps.h"

#include "config/store/OrlConfigExe.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_VQCopyFileDLG.h"

#include "platform/PathConvention.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcCopySteps, "korvane.install.copy")

const QString kH2 = QStringLiteral("H2Database");
const QString kProjectFileName = QStringLiteral("Orl.vqk");
const QString kLocalDatabase = QStringLiteral("QXLocal");

QString installedProjectFile() { return JoinInstallPath(GetInstDir(), kProjectFileName); }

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

// The step given, else the installation's real service set-up.
void runServiceStep(const std::function<void(const QString&)>& step, void (*setUp)(const QString&)) {
  (step ? step : setUp)(GetInstDir());
}

}  // namespace

TCopyStepState CopyStepStateOf(TCopyFileDLg& page) {
  TCopyStepState state;
  state.Kind = TCopyPageKind::Plain;
  state.HasPreviousInstallation = page.HasPreviousInstallation;
  state.IsDraftdesk = page.IsDraftdesk;
  state.ViewerWithoutUserTables = page.IsTablet() || page.IsCdAndTablet() || page.IsJavaViewerCd();
  state.Aborted = page.Aborted();
  state.UserTableFolder = page.UserTableFolder;
  return state;
}

bool ShouldExportUserTables(const TCopyStepState& state) {
  return state.HasPreviousInstallation && !state.IsDraftdesk && !state.ViewerWithoutUserTables;
}

bool ShouldImportUserTables(const TCopyStepState& state) {
  return ShouldExportUserTables(state) && !state.UserTableFolder.isEmpty() && !state.Aborted;
}

bool IsH2NetworkMode() { return GetDatanbankAlias() == kH2 && GetSelectModeNumber() == QLatin1String("2"); }

void StorePersonalDataFolder() {
  if (IsUseLocalPath()) StorePersonalDataDir(GetPersonalDir(), true);
}

QString ProjectBackupFile(const QString& installFolder, const QDate& day) {
  return JoinInstallPath(installFolder, QFileInfo(kProjectFileName).completeBaseName() + QLatin1Char('_') +
                                            day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".~wk"));
}

QString BackupProjectFile(const TCopyStepState& state, const QDate& day) {
  const QString installFolder = GetInstDir();
  if (!state.HasPreviousInstallation) {
    if (!installFolder.isEmpty()) WideForceDirectories(installFolder);
    return {};
  }
  if (state.IsDraftdesk) return {};
  // The plain page in CD mode leaves the installed project as it is: the catalogue runs from the medium.
  if (state.Kind == TCopyPageKind::Plain && GetSelectModeNumber() == QLatin1String("1")) return {};
  const QString backup = ProjectBackupFile(installFolder, day);
  try {
    CopyFileWithProgress(installedProjectFile(), backup);
  } catch (const std::exception& e) {
    qCInfo(lcCopySteps).noquote() << "No backup of the project file:" << backup << e.what();
    return {};
  }
  return backup;
}

void BackupFilesFromList(const QStringList& sourceFiles, const QStringList& targetFiles) {
  QHash<QString, QString> sourceOf;
  for (qsizetype i = 0; i < targetFiles.size() && i < sourceFiles.size(); ++i)
    if (!targetFiles[i].isEmpty()) sourceOf.insert(QDir::cleanPath(platform::toFileSystemPath(targetFiles[i])), sourceFiles[i]);
  BackupListedFiles(GetBackupList(), false, [&](const QString& file, const QString& backup) {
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

void AdjustInstalledProject(TCopyPageKind kind) {
  const QString projectFile = installedProjectFile();
  if (!WideFileExists(projectFile)) return;
  TOrlConfigExe project;
  project.OpenFile(projectFile, true);
  project.BeginCache();
  project.WriteBool(QStringLiteral("VIEWER\\CD-Start"), false);
  const QString installFolder = GetInstDir();
  const QString local = JoinInstallPath(installFolder, QStringLiteral("LOCAL"));
  if (kind == TCopyPageKind::CdSet) CopyLocalUserData(project, JoinInstallPath(installFolder, QStringLiteral("DATA")), local);
  // A network installation keeps its database on the server.
  if (GetDatanbankAlias() == kH2 && (kind == TCopyPageKind::CdSet || !IsH2NetworkMode()))
    project.WritePath(QStringLiteral("DATABASE\\H2Database\\Verzeichnis\\Local"), local);
  project.EndCache();
}

void CopyLocalUserData(TOrlConfig& config, const QString& sourceFolder, const QString& targetFolder) {
  if (config.GetDatabaseType() != kH2) return;
  QStringList names;
  FindFilesInFolderW(names, sourceFolder, kLocalDatabase + QStringLiteral(".*.*"), false, false, false);
  for (const QString& name : names) CopyFileWithProgress(JoinInstallPath(sourceFolder, name), JoinInstallPath(targetFolder, name));
  const QString lobs = kLocalDatabase + QStringLiteral(".lobs.db");
  QStringList lobFiles;
  FindFilesInFolderW(lobFiles, JoinInstallPath(sourceFolder, lobs), QStringLiteral("*.db"), false, false, false);
  for (const QString& name : lobFiles)
    CopyFileWithProgress(JoinInstallPath(JoinInstallPath(sourceFolder, lobs), name),
                         JoinInstallPath(JoinInstallPath(targetFolder, lobs), name));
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

QString ExportUserTablesStep(const TUserTableTransfer& transfer, TVQFortDLG* dialog) {
  if (!transfer.ExportTables) {
    qCInfo(lcCopySteps).noquote() << "User tables of the earlier installation not carried over: no transfer in this installer.";
    return {};
  }
  const QString folder = withTransferDialog(dialog, "!!Lokale Tabellen werden gesichert.", [&](const TUserTableProgress& progress) {
    return transfer.ExportTables(installedProjectFile(), progress);
  });
  // The old database files go only after a complete export.
  if (!folder.isEmpty()) DeleteH2DataFiles(kH2);
  return folder;
}

void ImportUserTablesStep(const TUserTableTransfer& transfer, const QString& folder, TVQFortDLG* dialog) {
  if (!transfer.ImportTables) {
    qCInfo(lcCopySteps).noquote() << "User tables not imported: no transfer in this installer.";
    return;
  }
  withTransferDialog(dialog, "!!Lokale Tabellen werden konvertiert.", [&](const TUserTableProgress& progress) {
    transfer.ImportTables(installedProjectFile(), folder, progress);
  });
}

TCopySurroundingSteps PlainCopyPageSteps(TUserTableTransfer transfer, TH2ServiceSteps service, std::function<QDate()> today) {
  struct Shared {
    TUserTableTransfer transfer;
    TH2ServiceSteps service;
    std::function<QDate()> today;
    std::unique_ptr<TVQFortDLG> dialog;
    // The page's window owns the dialog's place on the screen; made at the first transfer only.
    // A page the wizard does not show (the unattended run) transfers without a window.
    TVQFortDLG* Dialog(TCopyFileDLg& page) {
      if (!page.WizardActive()) return nullptr;
      if (!dialog) dialog = std::make_unique<TVQFortDLG>(page.parentWidget());
      return dialog.get();
    }
  };
  auto shared = std::make_shared<Shared>(Shared{std::move(transfer), std::move(service), std::move(today), nullptr});
  TCopySurroundingSteps steps;
  steps.BeforeCopy = [shared](TCopyFileDLg& page) {
    StorePersonalDataFolder();
    TCopyStepState state = CopyStepStateOf(page);
    BackupProjectFile(state, shared->today());
    page.UserTableFolder.clear();
    if (ShouldExportUserTables(state))
      page.UserTableFolder = ExportUserTablesStep(shared->transfer, shared->transfer.ExportTables ? shared->Dialog(page) : nullptr);
    if (IsH2NetworkMode() && state.HasPreviousInstallation) runServiceStep(shared->service.Remove, RemoveH2ServiceStep);
  };
  steps.BackupListedFiles = [](TCopyFileDLg& page) { BackupFilesFromList(page.SourceFiles, page.TargetFiles); };
  steps.AfterCopy = [shared](TCopyFileDLg& page) {
    const TCopyStepState state = CopyStepStateOf(page);
    AdjustInstalledProject(TCopyPageKind::Plain);
    if (IsH2NetworkMode() && state.HasPreviousInstallation) runServiceStep(shared->service.Update, UpdateH2ServiceStep);
    if (ShouldImportUserTables(state))
      ImportUserTablesStep(shared->transfer, state.UserTableFolder, shared->transfer.ImportTables ? shared->Dialog(page) : nullptr);
  };
  return steps;
}
