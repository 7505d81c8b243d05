#include "installer/pages/inst_VQNetCopyDB.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfigDomXml.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsData.h"
#include "database/core/OrlDbsExe.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/pages/InstPagePanel.h"
#include "installer/pages/Inst_NeuerKatalog.h"
#include "installer/steps/FExportDataBaseToXML.h"
#include "installer/steps/FImportDataBaseFromXML.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_NetDatabase.h"

#include "platform/PathConvention.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNetDb, "korvane.install.netdb")

namespace {

// The texts the page records in the install log's "Errortext", kept as their "!!" keys: the
// error details show them in the reader's language.
const QString kFailureText = QStringLiteral("!!Fehler oder Abbruch durch Benutzer");
const QString kNoDatabaseText = QStringLiteral("!!Die Datenbank kann nicht geöffnet werden.");
const QString kTargetBusyText = QStringLiteral(
    "!!Eine andere Installation kopiert gerade in diese Datenbank; die Installation hat zu lange auf ihr Ende gewartet.");
const QString kWaitingForTargetText =
    QStringLiteral("!!Eine andere Installation kopiert gerade in diese Datenbank; es wird gewartet, bis sie fertig ist.");
const QString kLockLostText = QStringLiteral(
    "!!Die Installation hat die Sperre der Datenbank während des Kopierens verloren; eine andere Installation kann in sie kopieren.");
const QString kWaitingForTablesText =
    QStringLiteral("!!Es wird auf andere Arbeitsplätze gewartet, die diese Tabellen benutzen:");
// Where a failed import left the target: what a rerun finds, and that the users' rows are there.
const QString kCatalogueNotReplacedText = QStringLiteral(
    "!!Die Katalogtabellen der Datenbank wurden nicht ersetzt; die Benutzertabellen behalten alle ihre Daten. Ein neuer Lauf "
    "der Installation kopiert den Katalog.");
const QString kCataloguePartlyReplacedText = QStringLiteral(
    "!!Die Katalogtabellen der Datenbank wurden ganz oder zum Teil ersetzt; die Benutzertabellen behalten alle ihre Daten. Ein "
    "neuer Lauf der Installation vervollständigt den Katalog.");
// A marker or copy of the installation's names that it did not make: a rerun meets it as it is.
const QString kNotOwnTableText = QStringLiteral(
    "The catalogue tables of the database were not replaced; the user tables keep all their data. A table on the server bears a name of "
    "the installation's own but was not made by it (see the message before); until it is removed or renamed, every run of the "
    "installation ends here.");
// A users' table that cannot take the new layout: a rerun meets it as it is.
const QString kUserTableNotAdaptedText = QStringLiteral(
    "!!Die Katalogtabellen der Datenbank wurden nicht ersetzt; die Benutzertabellen behalten alle ihre Daten. Eine "
    "Benutzertabelle auf dem Server passt nicht zur neuen Version (siehe die Meldung davor); solange sie nicht angepasst ist, "
    "endet jeder Lauf der Installation hier.");

QString deliveredProject() { return NetInstallFile(GetInstDir(), QString::fromUtf16(kNetDeliveredProjectFileName)); }
QString installedProject() { return NetInstallFile(GetInstDir(), QString::fromUtf16(kNetProjectFileName)); }

}  // namespace

TCopyDbDLG::TCopyDbDLG(QObject* owner)
    : TInstBaseForm(owner),
      TargetLockWaitMs(kNetCopyLockWaitMs),
      TablesWaitMs(kReplaceWaitMs),
      project_(std::make_unique<TOrlConfigExe>()),
      database_(std::make_unique<TOrlDbsExe>()) {
  setObjectName(QStringLiteral("CopyDbDLG"));
  database_->SetConfig(project_.get());
  const TInstPagePanel frame = MakeInstPagePanel(this);
  Panelmain = frame.Panel;
  VQTitle = frame.Title;
  lb_Message = MakePageLabel(QStringLiteral("lb_Message"), frame.Body);
  Lb_Pfade = MakePageLabel(QStringLiteral("Lb_Pfade"), frame.Body);
  Lb_Database = MakePageLabel(QStringLiteral("Lb_Database"), frame.Body);
  for (QLabel* label : {lb_Message, Lb_Pfade, Lb_Database}) frame.BodyLayout->addWidget(label);
  PanelDlg = new QWidget(frame.Body);
  PanelDlg->setObjectName(QStringLiteral("PanelDlg"));
  auto* dlgLayout = new QVBoxLayout(PanelDlg);
  dlgLayout->setContentsMargins(0, 8, 0, 0);
  frame.BodyLayout->addWidget(PanelDlg);
  frame.BodyLayout->addStretch(1);
  SetMainPanel(Panelmain);
  RunOptionsWizard = [](TCopyDbDLG& page, QString& exportFolder) {
    return RunNetworkOptionsWizard(&page, exportFolder, page.InstallLog);
  };
  EnterPage();
  SetWizardActive(false);
  TranslateTexts();
}

TCopyDbDLG::~TCopyDbDLG() {
  try {
    unlockTarget();
    closeDatabase();
  } catch (const std::exception&) {
    // The page goes with the window; a database that cannot close is closed by its driver.
  }
}

TOrlConfig* TCopyDbDLG::GetConfig() { return project_.get(); }

TOrlDbs* TCopyDbDLG::GetDbs() { return database_.get(); }

void TCopyDbDLG::TranslateTexts() {
  TInstBaseForm::TranslateTexts();
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Kopieren")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!%s wird auf Ihrem System installiert.")).replace(QStringLiteral("%s"), GetInstName()));
}

void TCopyDbDLG::ShowInHost(QWidget* host) {
  TInstBaseForm::ShowInHost(host);
  if (host == nullptr) return;
  project_->OpenFile(installedProject(), false);
  Panelmain->update();
}

void TCopyDbDLG::LayoutPage() {
  QCoreApplication::processEvents();
  if (!Started) PostWindowMessage(this, WM_NETDB_START_EXPORT, 0, 0);
}

void TCopyDbDLG::EnterPage() {
  Started = false;
  Importing = false;
  Failed = false;
  finished_ = false;
  // Every showing starts one run: an Abort of an earlier one is over.
  TInstBaseForm::SetAbort(false);
  ExportedFiles.clear();
  WrittenFiles.clear();
  deliveredCopied_ = false;
  ErrorPaths.clear();
  ErrorTexts.clear();
  loggedErrors_ = 0;
  TranslateTexts();
  for (QLabel* label : {lb_Message, Lb_Pfade, Lb_Database}) label->clear();
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(14, false, false);
    host->SetNavButtonState(0, false, false);
    host->SetNavButtonState(33, false, true);
  }
}

bool TCopyDbDLG::openDatabase() {
  // The target's login comes from its stored login when there is one (an unattended run has no
  // user to ask); otherwise the driver asks.
  database_->SetActiveEx(true, false, true);
  return database_->GetActive();
}

QString TCopyDbDLG::targetName(TOrlDbsExe& database) {
  QString entry = database.GetDatabaseType();
  if (TOrlDbsDataBase* driver = database.GetDriver(); driver != nullptr && !driver->ServerAddress().isEmpty())
    entry += u' ' + driver->ServerAddress();
  if (TOrlDbsDataBase* driver = database.GetDriver(); driver != nullptr && !driver->DatabaseName().isEmpty())
    entry += u'/' + driver->DatabaseName();
  return entry;
}

QString TCopyDbDLG::unopenedDatabase(TOrlDbsExe& database) {
  QString entry = targetName(database);
  if (TOrlDbsDataBase* driver = database.GetDriver(); driver != nullptr && !driver->ConnectFailure().isEmpty())
    entry += QStringLiteral(": ") + driver->ConnectFailure();
  return entry;
}

bool TCopyDbDLG::lockTarget() {
  lock_ = std::make_unique<TOrlDbsExe>();
  lock_->SetConfig(project_.get());
  lock_->SetActiveEx(true, false, true);
  TOrlDbsDataBase* driver = lock_->GetDriver();
  if (!lock_->GetActive() || driver == nullptr) {
    AddError(kNoDatabaseText, unopenedDatabase(*lock_));
    unlockTarget();
    return false;
  }
  const QString name = QString::fromUtf16(kNetCopyLockName);
  if (driver->TakeServerLock(name, 0)) return true;
  const QString target = targetName(*lock_);
  qCInfo(lcNetDb).noquote() << "Network database: another installation is copying into" << target << "; waiting up to"
                            << TargetLockWaitMs / 1000 << "s for it to end";
  lb_Message->setText(TranslateWide(kWaitingForTargetText));
  QElapsedTimer waited;
  waited.start();
  // Short waits on the server, so that the window stays responsive and an Abort ends the wait.
  while (!Failed && waited.elapsed() < TargetLockWaitMs) {
    QCoreApplication::processEvents();
    const int left = int(std::min<qint64>(TargetLockWaitMs - waited.elapsed(), 500));
    if (left > 0 && driver->TakeServerLock(name, left)) {
      qCInfo(lcNetDb).noquote() << "Network database: the other installation's copy into" << target << "has ended";
      return true;
    }
  }
  if (!Failed) AddError(kTargetBusyText, target);
  unlockTarget();
  return false;
}

void TCopyDbDLG::unlockTarget() {
  if (lock_ == nullptr) return;
  lock_->SetActive(false);
  lock_.reset();
}

void TCopyDbDLG::closeDatabase() {
  if (database_ != nullptr) database_->SetActive(false);
}

void TCopyDbDLG::runTarget(bool& result, QString& errorText) {
  if (unattended()) {
    // The target the installation configuration names; without one the delivered settings stay.
    TInstBaseForm* owner = OwningInstForm();
    TOrlConfig* installConfig = owner != nullptr ? owner->GetConfig() : nullptr;
    if (installConfig != nullptr) ApplyConfiguredNetDatabase(*installConfig, *project_);
    project_->OpenFile(installedProject(), true);
    // A target on an H2 server is served by the installation's H2 database service; an update
    // has set it up already and a running service is left alone.
    if (!NetTargetNeedsCopy(project_->GetDatabaseType())) UpdateH2ServiceStep(GetInstDir(), *InstallLog);
    result = true;
    return;
  }
  TInstBaseForm* host = Host();
  if (host != nullptr) host->hide();
  try {
    result = RunOptionsWizard(*this, ExportFolder);
  } catch (const std::exception& e) {
    errorText = ExceptionMessageW(e);
    result = false;
  }
  if (host != nullptr) {
    host->SetReShown(true);
    host->show();
  }
}

void TCopyDbDLG::StartExport(int mode) {
  mode_ = mode;
  Started = true;
  bool result = false;
  ExportFolder = NetInstallFile(GetInstDir(), QString::fromUtf16(kNetExportFolderName));
  InstallLog->Open(NetInstallFile(GetInstDir(), GetLogFile()));
  logOpen_ = true;
  // The first read makes or loads the file: a log that cannot be had fails the run here.
  InstallLog->ReadList(QStringLiteral("Error"));
  // An Abort pressed before the run began ends it before anything is made.
  if (Aborted()) {
    AddError(kFailureText, QString());
    return;
  }
  project_->OpenFile(installedProject(), true);
  try {
    CopyFileWithProgress(installedProject(), deliveredProject());
  } catch (const std::exception&) {
    // Without the delivered settings there is no source to copy from, nor anything to go back to.
    AddError(QStringLiteral("!!Datei kann nicht kopiert werden"), installedProject());
    return;
  }
  deliveredCopied_ = true;
  QString errorText = kFailureText;
  runTarget(result, errorText);
  // From here on an Abort takes the failure path at once (SetAbort); the run then stops at the
  // next step.
  if (Failed) return;
  if (!result) {
    AddError(errorText, QString());
    return;
  }
  // The target decides: a delivered H2 catalogue goes to a MySQL server as any other would.
  if (!NetTargetNeedsCopy(project_->GetDatabaseType())) {
    // Nothing is copied, so no clean-up follows: the delivered settings stay, for the uninstaller
    // to remove.
    recordCreatedFiles({deliveredProject()});
    finished_ = true;
    if (!unattended() && Host() != nullptr) Host()->NextPage();
    return;
  }
  if (!CreateExportFolder()) {
    AddError(QStringLiteral("!!Verzeichnis konnte nicht angelegt werden"), ExportFolder);
    return;
  }
  project_->OpenFile(deliveredProject(), true);
  delete ExportForm;
  ExportForm = new TExportDataBaseToXML(this);
  // Exchange files in the folder before the export are the user's, or an earlier run's: a failed
  // run leaves behind, and has the uninstaller remove, only those it wrote itself.
  const QStringList filesBefore = NetExchangeFiles(*project_->GetDatabaseDescription(), ExportFolder);
  const auto noteWrittenFiles = [&] {
    for (const QString& file : NetExchangeFiles(*project_->GetDatabaseDescription(), ExportFolder))
      if (!filesBefore.contains(file) && !WrittenFiles.contains(file)) WrittenFiles << file;
  };
  bool failed = true;
  const bool ran = RunTransfer(
      [&] {
        ExportForm->ShowInHost(PanelDlg);
        failed = ExportForm->ExportToFolder(ExportFolder);
        if (!failed) ExportedFiles = NetExchangeFiles(*project_->GetDatabaseDescription(), ExportFolder);
      },
      noteWrittenFiles);
  if (!ran) return;
  if (failed) {
    AddError(ExportForm->FailureText.isEmpty() ? kFailureText : ExportForm->FailureText, QString());
    return;
  }
  ExportFinished();
}

bool TCopyDbDLG::RunTransfer(const std::function<void()>& transfer, const std::function<void()>& afterClose) {
  bool opened = false;
  try {
    opened = openDatabase();
    // The information pumps messages: an Abort may come before the transfer begins.
    if (opened) ShowTransferInfo();
    if (opened && !Failed) transfer();
  } catch (const std::exception& e) {
    closeDatabase();
    if (afterClose) afterClose();
    AddError(ExceptionMessageW(e), QString());
    return false;
  }
  closeDatabase();
  if (afterClose) afterClose();
  if (Failed) {
    // The Abort recorded the failure; the log learns what the transfer wrote until it stopped.
    Fail();
    return false;
  }
  if (!opened) {
    AddError(kNoDatabaseText, unopenedDatabase(*database_));
    return false;
  }
  return true;
}

void TCopyDbDLG::ExportFinished() {
  if (ExportForm == nullptr) return;
  ExportForm->ShowInHost(nullptr);
  if (Importing || Failed) return;
  if (unattended())
    StartImport();
  else
    PostWindowMessage(this, WM_NETDB_START_IMPORT, 0, 0);
}

void TCopyDbDLG::StartImport() {
  // An Abort between the export and the import has taken the failure path: nothing is imported.
  if (Failed) return;
  Importing = true;
  closeDatabase();
  project_->OpenFile(installedProject(), true);
  // A target that does not open is told with its server and its driver's reason before anything
  // of it is locked or changed.
  if (!RunTransfer([] {}, {})) return;
  if (!lockTarget()) return;
  const QString target = targetName(*database_);
  qCInfo(lcNetDb).noquote() << "Network database: copying into" << target;
  delete ImportForm;
  ImportForm = new TImportDataBaseFromXML(this);
  ImportForm->KeptTables = NetKeptUserTables(*project_);
  ImportForm->ReplaceWaitMs = TablesWaitMs;
  // A server that ended the lock's connection has freed the lock: another installation may copy
  // into the database now, and this one must not replace what that one puts in place.
  ImportForm->MayReplaceTables = [this, target](QString& failure) {
    TOrlDbsDataBase* driver = lock_ != nullptr ? lock_->GetDriver() : nullptr;
    if (driver != nullptr && driver->HoldsServerLock(QString::fromUtf16(kNetCopyLockName))) return true;
    failure = kLockLostText;
    // Asked again after a rename that failed on its way, when tables may be replaced already: the
    // run's last message tells where the catalogue stands then.
    if (ImportForm->TablesReplaced)
      qCWarning(lcNetDb).noquote() << "Network database: the copy into" << target << "lost its lock";
    else
      qCWarning(lcNetDb).noquote() << "Network database: the copy into" << target << "lost its lock; nothing is replaced";
    return false;
  };
  // The same look while the copy runs: a run that lost its lock stops copying at once, and its
  // copies, of names of its own, are no other run's.
  ImportForm->MayGoOn = ImportForm->MayReplaceTables;
  ImportForm->OwnStagingNames = true;
  ImportForm->OnWaitingForTables = [this, target](const QStringList& tables) {
    const QString names = tables.isEmpty() ? QStringLiteral("the catalogue's tables") : tables.join(QStringLiteral(", "));
    qCWarning(lcNetDb).noquote() << "Network database: waiting for other clients using" << names << "in" << target;
    lb_Message->setText(TranslateWide(kWaitingForTablesText) + u' ' +
                        (tables.isEmpty() ? TranslateWide(QStringLiteral("!!Katalogtabellen")) : names));
  };
  ImportForm->ReplaceWarning = TranslateWide(QStringLiteral("!!Diese Aktion ersetzt die Katalogdaten der Datenbank. Ihre Daten behalten die Benutzertabellen:")) +
                               u' ' + ImportForm->KeptTables.join(QStringLiteral(", "));
  bool failed = true;
  const bool ran = RunTransfer(
      [&] {
        ImportForm->Standalone = false;
        ImportForm->ShowInHost(PanelDlg);
        failed = ImportForm->ImportFromFolder(ExportFolder, project_->GetDatabaseVersion()) || !ImportForm->Success;
      },
      {});
  // Said before the lock goes: whoever takes it next copies after this line.
  if (ran && !failed && !ExportedFiles.isEmpty()) qCInfo(lcNetDb).noquote() << "Network database: the catalogue is in" << target;
  for (const QString& note : std::as_const(ImportForm->ReplaceNotes)) qCWarning(lcNetDb).noquote() << "Network database:" << target + u':' << note;
  unlockTarget();
  if (!ran || failed) {
    // After an Abort the failure is recorded already; a rerun of the installation finds the users'
    // rows where they were, whatever the import did to the catalogue.
    if (ran) AddError(ImportForm->FailureText.isEmpty() ? kFailureText : ImportForm->FailureText, QString());
    if (!ImportForm->NotOwnRefusal.isEmpty()) {
      AddError(kNotOwnTableText, target);
      return;
    }
    if (!ImportForm->LayoutRefusal.isEmpty()) {
      AddError(ImportForm->LayoutRefusal, target);
      AddError(kUserTableNotAdaptedText, target);
      return;
    }
    AddError(ImportForm->TablesReplaced ? kCataloguePartlyReplacedText : kCatalogueNotReplacedText, target);
    return;
  }
  // An export that wrote nothing leaves the target without the catalogue.
  if (ExportedFiles.isEmpty()) {
    AddError(QStringLiteral("!!Es wurden keine Daten exportiert"), ExportFolder);
    return;
  }
  ImportFinished();
}

void TCopyDbDLG::ImportFinished() {
  if (ImportForm == nullptr) return;
  ImportForm->ShowInHost(nullptr);
  CleanUp();
  finished_ = true;
  if (!unattended() && Host() != nullptr) Host()->NextPage();
}

void TCopyDbDLG::CleanUp() { CleanUpNetCopy(GetInstDir(), ExportedFiles); }

bool TCopyDbDLG::CreateExportFolder() {
  if (ExportFolder.trimmed().isEmpty()) return false;
  const QString path = platform::toFileSystemPath(ExportFolder);
  if (QFileInfo(path).isDir()) return true;
  return QDir().mkpath(path) && QFileInfo(path).isDir();
}

void TCopyDbDLG::ShowTransferInfo() {
  if (!Started) return;
  const QString type = database_->GetDatabaseType();
  lb_Message->setText(TranslateWide(Importing ? QStringLiteral("!!Daten werden importiert") : QStringLiteral("!!Daten werden exportiert")));
  Lb_Pfade->setText(TranslateWide(Importing ? QStringLiteral("!!Import-Verzeichnis:") : QStringLiteral("!!Export-Verzeichnis:")) +
                    QLatin1Char(' ') + ExportFolder);
  Lb_Database->setText(TranslateWide(QStringLiteral("!!Datenbanktyp")) + QLatin1Char(' ') + type);
  QCoreApplication::processEvents();
}

void TCopyDbDLG::AddError(const QString& text, const QString& path) {
  // The log keeps the text as given (a "!!" key stays one); the warning is for a reader now.
  ErrorPaths << path;
  ErrorTexts << text;
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
  const QString translated = TranslateWide(text);
  qCWarning(lcNetDb).noquote() << "Network database:" << (path.isEmpty() ? translated : path + QStringLiteral(": ") + translated);
  Fail();
}

void TCopyDbDLG::takeBackPanels() {
  if (ImportForm != nullptr) ImportForm->ShowInHost(nullptr);
  if (ExportForm != nullptr) ExportForm->ShowInHost(nullptr);
}

void TCopyDbDLG::recordCreatedFiles(const QStringList& files) {
  if (files.isEmpty() || !logOpen_) return;
  try {
    InstallLog->AppendToLists({{QStringLiteral("Files"), files}}, TInstallLog::TAppend::OnlyNew);
  } catch (const std::exception& e) {
    qCWarning(lcNetDb).noquote() << "The install log cannot be written:" << e.what();
  }
}

void TCopyDbDLG::Fail() {
  takeBackPanels();
  // The clean-up of a complete copy does not come: the delivered settings and what the export
  // wrote stay for a look at what went wrong, and go with the uninstallation.
  QStringList created = WrittenFiles;
  if (deliveredCopied_ && WideFileExists(deliveredProject())) created.prepend(deliveredProject());
  recordCreatedFiles(created);
  try {
    if (logOpen_ && loggedErrors_ < ErrorPaths.size()) {
      QList<std::pair<QString, QString>> rows;
      for (qsizetype i = loggedErrors_; i < ErrorPaths.size(); ++i) rows.append({ErrorPaths[i], ErrorTexts[i]});
      InstallLog->AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), rows);
      loggedErrors_ = ErrorPaths.size();
    }
  } catch (const std::exception& e) {
    qCWarning(lcNetDb).noquote() << "The install log cannot be written:" << e.what();
  }
  // An abort during a transfer fails at once, and the transfer's own error follows: the failure
  // page comes once.
  if (Failed) return;
  Failed = true;
  TInstBaseForm* host = Host();
  if (!unattended() && host != nullptr) host->BuildFailurePageList(false);
}

void TCopyDbDLG::SetAbort(bool value) {
  TInstBaseForm::SetAbort(value);
  if (ExportForm != nullptr) ExportForm->Cancelled = value;
  if (ImportForm != nullptr) ImportForm->SetCancelled(value);
  // An Abort at any moment of the run stops it: recorded and on the failure path at once, and the
  // run ends at its next step. One before the run began is taken up by its start; one after the
  // run ended has nothing to stop.
  if (!value || !Started || Failed || finished_) return;
  AddError(kFailureText, QString());
}

bool TCopyDbDLG::event(QEvent* event) {
  WindowMessageEvent* message = AsWindowMessage(event);
  if (message != nullptr && (message->Message() == WM_NETDB_START_EXPORT || message->Message() == WM_NETDB_START_IMPORT)) {
    TInstBusyScope busy(*this);
    try {
      if (message->Message() == WM_NETDB_START_EXPORT)
        StartExport(message->LParam().toInt());
      else
        StartImport();
    } catch (const std::exception& e) {
      // A failure is the page's failure: recorded, and the failure page follows.
      try {
        AddError(ExceptionMessageW(e), QString());
      } catch (const std::exception& again) {
        ApplicationHandleException(again);
      }
    }
    return true;
  }
  return TInstBaseForm::event(event);
}
