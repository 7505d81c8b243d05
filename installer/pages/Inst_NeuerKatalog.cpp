/*
 * Runs the network-installation settings wizard, a dialog of three stacked steps: the project file
 * with the update-manager password and the export folder, the database type page and the database
 * properties page. The constructor builds the widgets and ends in FormCreate, which keeps the
 * project file's bytes, embeds both database pages and loads every step from the configuration.
 * Next saves the current step inside a configuration cache, and Finish saves, then reopens the
 * database to test it and may offer to create it. Cancelling writes the kept bytes back, and
 * RunNetworkOptionsWizard runs the dialog modally and hands the export folder back only when it is
 * accepted.
 */
#include "installer/pages/Inst_NeuerKatalog.h"

#include "config/forms/VQErrorCascade.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbs.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/_4forms.h"
#include "installer/base/InstPagePanel.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/FOptDBAll.h"
#include "installer/pages/FOptDBSpezial.h"
#include "installer/pages/VQNetinfos.h"
#include "installer/steps/inst_H2Service.h"
#include "installer/steps/inst_NetDatabase.h"

#include "platform/PathConvention.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The configuration keys for the update-manager password switch and the password itself: LoadPages
// reads them, and leaving the general step writes them.
const QString kWithUpdatePassKey = QStringLiteral("VELDRA\\Update\\WithUpdatePass");
const QString kUpdatePasswordKey = QStringLiteral("VELDRA\\Update\\UpdatePassword");

// The page gets a QVBoxLayout of its own, and the constructor's static_cast of the general step's
// layout depends on that. Pages are numbered in the order they are added, so the order of the
// calls fixes each step's index.
QWidget* stepPage(QStackedWidget* pages, const QString& name, const QString& caption) {
  auto* page = new QWidget(pages);
  page->setObjectName(name);
  // The step's caption travels with the page: the title band shows the current one.
  page->setProperty("StepCaption", caption);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(8, 8, 8, 8);
  pages->addWidget(page);
  return page;
}

// Drops trailing slashes and backslashes but always keeps the first character, e.g. "C:\Data\\"
// becomes "C:\Data" and "/" stays "/". This lets folder names be compared and stored without their
// delimiters.
QString stripDelimiters(QString path) {
  while (path.size() > 1 && (path.endsWith(u'\\') || path.endsWith(u'/'))) path.chop(1);
  return path;
}

}  // namespace

TFormInstOptionenWizard::TFormInstOptionenWizard(QObject* owner) : TOrlForm(owner) {
  setObjectName(QStringLiteral("FormInstOptionenWizard"));
  setWindowTitle(QStringLiteral("!!Netzwerkinstallation konfigurieren"));
  resize(560, 480);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* main = new QVBoxLayout(PanelMain);
  main->setContentsMargins(0, 0, 0, 0);
  PanelTitel = new TVQTitle(PanelMain);
  PanelTitel->setObjectName(QStringLiteral("PanelTitel"));
  PanelTitel->setMinimumHeight(48);
  main->addWidget(PanelTitel);
  pctMain = new QStackedWidget(PanelMain);
  pctMain->setObjectName(QStringLiteral("pctMain"));
  main->addWidget(pctMain, 1);
  tshSelectConfigFile = stepPage(pctMain, QStringLiteral("tshSelectConfigFile"), QStringLiteral("!!Netzwerkinstallation konfigurieren"));
  tshDBAll = stepPage(pctMain, QStringLiteral("tshDBAll"), QStringLiteral("!!Datenbank allgemein:"));
  tshDBSpecial = stepPage(pctMain, QStringLiteral("tshDBSpecial"), QStringLiteral("!!Datenbank Eigenschaften:"));

  auto* general = static_cast<QVBoxLayout*>(tshSelectConfigFile->layout());
  Pan_Um = new QWidget(tshSelectConfigFile);
  Pan_Um->setObjectName(QStringLiteral("Pan_Um"));
  auto* um = new QVBoxLayout(Pan_Um);
  um->setContentsMargins(0, 0, 0, 0);
  Gbx_um = new QGroupBox(QStringLiteral("!!Updatemanager über Passwort freischalten"), Pan_Um);
  Gbx_um->setObjectName(QStringLiteral("Gbx_um"));
  Gbx_um->setCheckable(true);
  Gbx_um->setChecked(false);
  auto* umBox = new QVBoxLayout(Gbx_um);
  auto* passwordLabel = new QLabel(QStringLiteral("!!Bitte konfigurieren Sie ein Passwort "), Gbx_um);
  ed_Password_in = new QLineEdit(Gbx_um);
  ed_Password_in->setObjectName(QStringLiteral("ed_Password_in"));
  ed_Password_in->setEchoMode(QLineEdit::Password);
  umBox->addWidget(passwordLabel);
  umBox->addWidget(ed_Password_in);
  um->addWidget(Gbx_um);
  general->addWidget(Pan_Um);
  Gbx_DbExport = new QGroupBox(tshSelectConfigFile);
  Gbx_DbExport->setObjectName(QStringLiteral("Gbx_DbExport"));
  auto* exportBox = new QVBoxLayout(Gbx_DbExport);
  edtExport = new TElFileNameEdit(Gbx_DbExport);
  edtExport->setObjectName(QStringLiteral("edtExport"));
  // Before the browse dialog opens, the export folder is created when missing so the dialog can
  // start inside it.
  edtExport->OnBeforeDialogExecute = [this](QObject*, FileDialogRequest&) { edtExportBeforeDialogExecute(); };
  // Connected after the edit's own handler: it runs once the dialog has closed.
  connect(edtExport->BrowseAction(), &QAction::triggered, this, [this] { edtExportDialogExecute(); });
  exportBox->addWidget(edtExport);
  general->addWidget(Gbx_DbExport);
  edtConfigFile = new QLineEdit(tshSelectConfigFile);
  edtConfigFile->setObjectName(QStringLiteral("edtConfigFile"));
  edtConfigFile->hide();
  general->addWidget(edtConfigFile);
  general->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 4, 8, 8);
  buttons->addStretch(1);
  ButtonZurueck = new QPushButton(QStringLiteral("!!< zurück"), PanelMain);
  ButtonWeiter = new QPushButton(QStringLiteral("!!weiter >"), PanelMain);
  ButtonFertig = new QPushButton(QStringLiteral("!!Fertigstellen"), PanelMain);
  ButtonCancel = new QPushButton(QStringLiteral("!!Abbruch"), PanelMain);
  for (const auto& [button, name] : {std::pair{ButtonZurueck, "ButtonZurueck"}, std::pair{ButtonWeiter, "ButtonWeiter"},
                                     std::pair{ButtonFertig, "ButtonFertig"}, std::pair{ButtonCancel, "ButtonCancel"}}) {
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  ButtonWeiter->setDefault(true);
  ButtonFertig->setEnabled(false);
  main->addLayout(buttons);
  outer->addWidget(PanelMain);

  connect(ButtonWeiter, &QPushButton::clicked, this, [this] { ButtonWeiterClick(); });
  connect(ButtonZurueck, &QPushButton::clicked, this, [this] { ButtonZurueckClick(); });
  connect(ButtonFertig, &QPushButton::clicked, this, [this] { ButtonFertigClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
  connect(Gbx_um, &QGroupBox::clicked, this, [this] { Gbx_umClick(); });
  connect(pctMain, &QStackedWidget::currentChanged, this, [this] { pctMainChange(); });
  // Both callables read InstallLog only when called, so a log that RunNetworkOptionsWizard assigns
  // after construction is the one the service steps write into.
  RemoveService = [this](const QString& folder) { RemoveH2ServiceStep(folder, *InstallLog); };
  UpdateService = [this](const QString& folder) { UpdateH2ServiceStep(folder, *InstallLog); };
  // Runs last because it fills the widgets built above.
  FormCreate();
}

TFormInstOptionenWizard::~TFormInstOptionenWizard() {
  // The driver's settings panel lies in a step page that goes before the properties page does:
  // the settings form takes it back while both are there.
  if (PropertiesPage != nullptr) PropertiesPage->ReleaseSettingsForm();
}

void TFormInstOptionenWizard::FormCreate() {
  DeliveredConfig = std::make_unique<TOrlConfigExe>();
  ExportFolder.clear();
  ExportFolderExisted = false;
  OfferDatabaseCreation = true;
  TypePage = new TFormOptDBAll(this);
  TypePage->InstallerMode = true;
  TypePage->SetWizardMode(true);
  TypePage->ShowInHost(tshDBAll);
  PropertiesPage = new TFormOptDBSpezial(this);
  PropertiesPage->SetWizardMode(true);
  PropertiesPage->ShowInHost(tshDBSpecial);
  TOrlConfig& config = *GetConfig();
  // Kept to be put back when the wizard is cancelled.
  projectFile_ = config.GetFileName();
  // When the project file cannot be read, projectBytes_ stays empty and restoreProject does
  // nothing on cancel.
  QFile project(platform::toFileSystemPath(projectFile_));
  if (project.open(QIODevice::ReadOnly)) projectBytes_ = project.readAll();
  config.IsReadOnly(true);
  // Loads the steps before selecting the first one, so the button states and title computed next
  // reflect loaded data.
  LoadPages();
  SetStep(StepGeneral);
  UpdateButtons();
  TranslateForm(this);
  // Runs after TranslateForm so the stored step titles are translated in the form's current
  // language.
  translateSteps();
  updateExportCaption();
  SetTabOrderByPosition(this);
}

void TFormInstOptionenWizard::LoadPages() {
  TOrlConfig& config = *GetConfig();
  // The delivered project in the installation folder only supplies the database type, which
  // SetUpH2Service and ButtonFertigClick test.
  DeliveredConfig->OpenFile(NetInstallFile(GetInstDir(), QString::fromUtf16(kNetDeliveredProjectFileName)), false);
  // The whole update-manager panel is hidden unless the configuration enables the update function.
  Pan_Um->setVisible(config.ReadBool(QStringLiteral("VIEWER\\MitUpdate"), false));
  Gbx_um->setChecked(config.ReadBool(kWithUpdatePassKey, false));
  ed_Password_in->setText(config.ReadDatabasePassword(kUpdatePasswordKey));
  TypePage->LoadData();
  PropertiesPage->ServerOnly = true;
  PropertiesPage->LoadData();
}

// Stores each page's translated caption as StepTitle, which pctMainChange prefers over translating
// the caption again, then refreshes the current title.
void TFormInstOptionenWizard::translateSteps() {
  for (int i = 0; i < pctMain->count(); ++i)
    pctMain->widget(i)->setProperty("StepTitle", TranslateWide(pctMain->widget(i)->property("StepCaption").toString()));
  pctMainChange();
}

void TFormInstOptionenWizard::updateExportCaption() {
  Gbx_DbExport->setTitle(TranslateWide(QStringLiteral("!!Export-Verzeichnis")) + QLatin1Char(' ') +
                         TranslateWide(QStringLiteral("!!(außer H2 Datenbank)")));
}

void TFormInstOptionenWizard::showEvent(QShowEvent* event) {
  TOrlForm::showEvent(event);
  // Spontaneous shows come from the window system, for example a restore after minimising;
  // together with shown_ this makes FormShow run only at the first show from the program.
  if (!event->spontaneous() && !shown_) FormShow();
}

void TFormInstOptionenWizard::FormShow() {
  shown_ = true;
  SetUpH2Service();
  updateExportCaption();
  TOrlConfig& config = *GetConfig();
  const QString fileName = config.GetFileName();
  // A configuration lying directly in the temporary folder is not offered as the target: both
  // folders lose their trailing delimiters and are compared as exact strings, e.g. "C:\Temp\x.ini"
  // against a temp folder "C:\Temp\" leaves the name empty, so the general step's validation
  // refuses until one is set.
  const QString folder = stripDelimiters(QFileInfo(platform::toFileSystemPath(fileName)).absolutePath());
  const QString temp = stripDelimiters(platform::toFileSystemPath(GetTempDir()));
  edtConfigFile->setText(folder == temp ? QString() : fileName);
  edtExport->setText(ExportFolder);
  TypePage->SelectFirstEnabled();
}

void TFormInstOptionenWizard::ShowInHost(QWidget* host) {
  // The H2 service is set up only when the panel is lent to a real host; a null host just takes
  // the panel back.
  if (host != nullptr) SetUpH2Service();
  LendPanel(PanelMain, host, this);
}

void TFormInstOptionenWizard::SetUpH2Service() {
  // Only an H2 delivery has a service to remove and update. The install log is opened first so
  // both service steps write into it.
  if (DeliveredConfig->GetDatabaseType() != QString::fromUtf16(kNetH2DatabaseType)) return;
  const QString folder = GetInstDir();
  InstallLog->Open(JoinInstallPath(folder, GetLogFile()));
  if (RemoveService) RemoveService(folder);
  if (UpdateService) UpdateService(folder);
}

int TFormInstOptionenWizard::CurrentStep() const { return pctMain->currentIndex(); }

void TFormInstOptionenWizard::SetStep(int step) { pctMain->setCurrentIndex(step); }

void TFormInstOptionenWizard::UpdateButtons() {
  // With three pages Next is enabled on the first two and Finish only on the last, because Finish
  // is always the opposite of Next. The default button follows whichever of the two is enabled.
  ButtonWeiter->setEnabled(CurrentStep() != pctMain->count() - 1);
  ButtonFertig->setEnabled(!ButtonWeiter->isEnabled());
  ButtonZurueck->setEnabled(CurrentStep() != 0);
  ed_Password_in->setEnabled(Gbx_um->isChecked());
  ButtonWeiter->setDefault(ButtonWeiter->isEnabled());
  ButtonFertig->setDefault(ButtonFertig->isEnabled());
}

void TFormInstOptionenWizard::Gbx_umClick() { UpdateButtons(); }

void TFormInstOptionenWizard::pctMainChange() {
  if (QWidget* page = pctMain->currentWidget()) {
    const QString title = page->property("StepTitle").toString();
    PanelTitel->SetCaption(title.isEmpty() ? TranslateWide(page->property("StepCaption").toString()) : title);
  }
}

bool TFormInstOptionenWizard::ValidateStep() {
  bool ok = true;
  QStringList messages;
  switch (CurrentStep()) {
    case StepGeneral:
      // The general step needs a non-empty, writable configuration file name. It returns at once,
      // since the message list below only serves the database pages.
      if (edtConfigFile->text().isEmpty() || !CanWriteFile(edtConfigFile->text())) {
        ShowError(TranslateWide(QStringLiteral("!!Bitte wählen Sie einen gültigen Dateinamen")));
        return false;
      }
      // A file where the export folder should be would make the export fail only after the
      // wizard; it is told here.
      if (const QString folder = stripDelimiters(edtExport->text().trimmed());
          !folder.isEmpty() && QFileInfo::exists(platform::toFileSystemPath(folder)) &&
          !QFileInfo(platform::toFileSystemPath(folder)).isDir()) {
        ShowError(TranslateWide(QStringLiteral("!!Verzeichnis konnte nicht angelegt werden")) + QStringLiteral("\r\n") + folder);
        return false;
      }
      break;
    case StepType: TypePage->Validate(ok, messages); break;
    case StepProperties: PropertiesPage->Validate(ok, messages); break;
    default: break;
  }
  // A page may fail without messages; then nothing is shown and the wizard simply stays on the
  // step.
  if (!ok && !messages.isEmpty()) ShowError(messages.join(QStringLiteral("\r\n")));
  return ok;
}

void TFormInstOptionenWizard::ButtonWeiterClick() {
  if (ValidateStep()) {
    bool ok = true;
    TOrlConfig& config = *GetConfig();
    // Every save happens inside a configuration cache. The catch below closes it and refreshes the
    // buttons before passing the exception on, so the cache is not left open.
    config.BeginCache();
    try {
      switch (CurrentStep()) {
        case StepGeneral:
          ExportFolder = stripDelimiters(edtExport->text());
          config.WriteBool(kWithUpdatePassKey, Gbx_um->isChecked());
          config.WriteDatabasePassword(kUpdatePasswordKey, ed_Password_in->text(), -1);
          break;
        case StepType: {
          // The cache is closed after the type page is saved so that its writes are in place
          // before the configuration file is reopened. The properties page is then reloaded and
          // given server defaults: the installation's DATA folder as a UNC path, the H2 service
          // port and the local host name.
          ok = TypePage->Save();
          config.EndCache();
          config.OpenFile(edtConfigFile->text(), false);
          PropertiesPage->ServerOnly = true;
          PropertiesPage->LoadData();
          QString port;
          GetH2ServicePort(GetInstDir(), port);
          PropertiesPage->SetServerDefaults(MappedPathToUNC(NetInstallFile(GetInstDir(), QStringLiteral("DATA"))), port,
                                            TNetInfos::GetLocalHostName(), false, false);
          config.BeginCache();
          break;
        }
        case StepProperties: ok = PropertiesPage->Save(); break;
        default: break;
      }
    } catch (...) {
      config.EndCache();
      UpdateButtons();
      throw;
    }
    config.EndCache();
    // The wizard moves to the next step only when the save succeeded.
    if (ok) SetStep(CurrentStep() + 1);
  }
  UpdateButtons();
}

void TFormInstOptionenWizard::ButtonZurueckClick() {
  if (CurrentStep() > 0) SetStep(CurrentStep() - 1);
  UpdateButtons();
}

void TFormInstOptionenWizard::ButtonFertigClick() {
  if (ValidateStep()) {
    TOrlConfig& config = *GetConfig();
    TOrlDbs& database = *GetDbs();
    try {
      config.OpenFile(edtConfigFile->text(), false);
      if (CurrentStep() == StepProperties) PropertiesPage->Save();
      // The database is closed and the file reopened so that the saved settings take effect.
      // GetActive after SetActive(true) shows whether a connection with them works, and only then
      // does the wizard finish.
      database.SetActive(false);
      config.OpenFile(edtConfigFile->text(), false);
      database.SetActive(true);
      if (database.GetActive()) {
        if (DeliveredConfig->GetDatabaseType() != QString::fromUtf16(kNetH2DatabaseType)) AskCreateDatabase();
        finished_ = true;
      }
      // The database is closed again whether or not the test succeeded.
      database.SetActive(false);
    } catch (const std::exception& e) {
      // The wizard stays open with the settings to be corrected.
      ApplicationHandleException(e);
    }
    if (finished_) {
      config.BeginCache();
      config.EndCache();
      accept();
      return;
    }
  }
  // A failed validation or database test leads back to the properties step so the settings can be
  // corrected.
  SetStep(StepProperties);
  UpdateButtons();
}

void TFormInstOptionenWizard::ButtonCancelClick() { reject(); }

// Every path that rejects the dialog, the Cancel button among them, first puts the project file
// back.
void TFormInstOptionenWizard::reject() {
  restoreProject();
  TOrlForm::reject();
}

void TFormInstOptionenWizard::restoreProject() {
  // Nothing is restored after a finished run or when no bytes were kept. The database is closed
  // first so that it does not go on with the settings about to be replaced.
  if (finished_ || projectFile_.isEmpty() || projectBytes_.isEmpty()) return;
  try {
    GetDbs()->SetActive(false);
  } catch (const std::exception&) {
    // A database that does not close keeps its old settings anyway.
  }
  QSaveFile file(platform::toFileSystemPath(projectFile_));
  // QSaveFile replaces the file only when every byte was written; otherwise the file stays as it
  // is. Either way the configuration is reopened and reloaded from disk.
  if (file.open(QIODevice::WriteOnly) && file.write(projectBytes_) == projectBytes_.size()) file.commit();
  GetConfig()->OpenFile(projectFile_, false);
  GetConfig()->Reload();
}

void TFormInstOptionenWizard::AskCreateDatabase() {
  if (MessageDialog(TranslateWide(QStringLiteral("!!Soll die Datenbank jetzt erzeugt werden?")), mtConfirmation, mbYesNo) != mrYes)
    return;
  TOrlDbs& database = *GetDbs();
  QStringList messages;
  // The wait cursor is restored on both paths, including before an exception is passed on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool created = false;
  try {
    created = database.CreateDatabase(true, &messages, 0, nullptr, QString());
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  // When creation fails nothing is reported here and the database stays closed. After a successful
  // creation it is reopened, showing the warnings if there are any and a success message
  // otherwise.
  if (!created) return;
  if (QWidget* main = parentWidget()) main->update();
  if (!messages.isEmpty()) {
    TVQErrorCascade cascade;
    cascade.AddErrors(messages, 0);
    cascade.ShowMessage(TranslateWide(QStringLiteral("!!Bei der Erstellung der Datenbank sind Warnungen aufgetreten")), nullptr,
                        mtWarning, QString(), QString(), QString());
  } else {
    ShowInformation(TranslateWide(QStringLiteral("!!Datenbank wurde erfolgreich erzeugt")));
  }
  database.SetActive(true);
}

void TFormInstOptionenWizard::edtExportBeforeDialogExecute() {
  ExportFolder = stripDelimiters(edtExport->text());
  // ExportFolderCreated records whether this call made the folder, so that edtExportDialogExecute
  // removes only a folder made for the dialog.
  ExportFolderCreated = EnsureExportFolder();
  edtExport->Dialog().title = TranslateWide(QStringLiteral("!!Export-Verzeichnis"));
  edtExport->Dialog().initialFolder = platform::toFileSystemPath(ExportFolder);
}

void TFormInstOptionenWizard::edtExportDialogExecute() {
  // QDir::rmdir removes only an empty folder, so a folder the user filled through the dialog
  // stays.
  if (!ExportFolderExisted && ExportFolderCreated) QDir().rmdir(platform::toFileSystemPath(ExportFolder));
}

bool TFormInstOptionenWizard::EnsureExportFolder() {
  if (ExportFolder.trimmed().isEmpty()) return false;
  const QString path = platform::toFileSystemPath(ExportFolder);
  // ExportFolderExisted is sticky: once a folder was found, only FormCreate resets it, so later
  // calls never create a folder. The result is true only when mkpath made the folder here; an
  // empty name gives false.
  if (QFileInfo(path).isDir()) ExportFolderExisted = true;
  if (ExportFolderExisted) return false;
  return QDir().mkpath(path);
}

bool RunNetworkOptionsWizard(QObject* owner, QString& exportFolder, std::shared_ptr<TInstallLog> installLog) {
  TFormInstOptionenWizard wizard(owner);
  // A log handed in replaces the wizard's own one. The export folder passes in before the dialog
  // and comes back out only when the dialog is accepted.
  if (installLog) wizard.InstallLog = std::move(installLog);
  wizard.ExportFolder = exportFolder;
  const bool ok = wizard.ShowModal() == QDialog::Accepted;
  if (ok) exportFolder = wizard.ExportFolder;
  return ok;
}
