#include "installer/steps/FImportDataBaseFromXML.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsBase.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"
#include "foundation/base/SysUtils.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/OrlHelperUI.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQSpinEdit.h"
#include "foundation/ui/VQTitle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kBackgroundKey = QStringLiteral("VELDRA\\BackgroundProcess");
const QString kOutPathKey = QStringLiteral("VELDRA\\ImportXML\\OutPath");
const QString kDataCheckKey = QStringLiteral("VELDRA\\ImportXML\\DataCheck");
const QString kWriteLogKey = QStringLiteral("VELDRA\\ImportXML\\WriteLog");
const QString kLogNameKey = QStringLiteral("VELDRA\\ImportXML\\LogDateiName");
const QString kDefaultLogName = QStringLiteral("Log\\ImportXML.log");
// The program's database version: the highest the version field offers.
constexpr double kProgramDatabaseVersion = 6.1;
constexpr int kHelpContext = 8094;

QString Staging() { return QString::fromUtf16(kImportStagingPrefix); }

bool Ask(const QString& text) {
  return MessageDialogEx(text, mtWarning, mbYesNo, mbYes) == MsgDlgButtonResult(mbYes);
}

}  // namespace

TImportDataBaseFromXML::TImportDataBaseFromXML(QObject* owner) : TOrlImportWizardForm(owner) {
  setObjectName(QStringLiteral("ImportDataBaseFromXML"));
  SetCaption(QStringLiteral("!!Datenbank importieren"));
  setProperty("HelpContext", kHelpContext);
  resize(520, 420);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  PanelClient = new QWidget(this);
  PanelClient->setObjectName(QStringLiteral("PanelClient"));
  auto* client = new QVBoxLayout(PanelClient);
  client->setContentsMargins(0, 0, 0, 0);
  Titel = new TVQTitle(PanelClient);
  Titel->setObjectName(QStringLiteral("Titel"));
  Titel->SetTitleStyle(tsFlat);
  Titel->setFixedHeight(40);
  client->addWidget(Titel);
  Notebook = new QStackedWidget(PanelClient);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  client->addWidget(Notebook, 1);

  tshSettings = new QWidget(Notebook);
  tshSettings->setObjectName(QStringLiteral("tshSettings"));
  tshSettings->setProperty("Caption", QStringLiteral("!!Geben Sie den Quellpfad an"));
  auto* settings = new QVBoxLayout(tshSettings);
  settings->setContentsMargins(12, 12, 12, 12);
  auto* form = new QFormLayout();
  DirectoryOutputPath = new TElFileNameEdit(tshSettings);
  DirectoryOutputPath->setObjectName(QStringLiteral("DirectoryOutputPath"));
  DirectoryOutputPath->Dialog().title = QStringLiteral("!!Wählen Sie den Quellpfad");
  form->addRow(new QLabel(QStringLiteral("!!Importpfad:"), tshSettings), DirectoryOutputPath);
  edtNewVersion = new TVQFloatSpinEdit(tshSettings);
  edtNewVersion->setObjectName(QStringLiteral("edtNewVersion"));
  edtNewVersion->SetDecimal(1);
  edtNewVersion->setSingleStep(0.1);
  form->addRow(new QLabel(QStringLiteral("!!Neue Datenbankversion:"), tshSettings), edtNewVersion);
  settings->addLayout(form);
  CheckBoxLogdatei = new QGroupBox(QStringLiteral("!!Logdatei"), tshSettings);
  CheckBoxLogdatei->setObjectName(QStringLiteral("CheckBoxLogdatei"));
  CheckBoxLogdatei->setCheckable(true);
  CheckBoxLogdatei->setChecked(false);
  auto* logBox = new QVBoxLayout(CheckBoxLogdatei);
  FilenameEditLogdatei = new TElFileNameEdit(CheckBoxLogdatei);
  FilenameEditLogdatei->setObjectName(QStringLiteral("FilenameEditLogdatei"));
  FilenameEditLogdatei->Dialog().save = true;
  FilenameEditLogdatei->Dialog().title = QStringLiteral("!!Speichern unter");
  FilenameEditLogdatei->Dialog().filter = FileDialogFilterToQt(QStringLiteral("!!Alle Dateien(*.*)|*.*"));
  FilenameEditLogdatei->OnBeforeDialogExecute = [this](QObject*, FileDialogRequest& dialog) {
    PrepareSaveDialog(dialog, FilenameEditLogdatei->text());
  };
  logBox->addWidget(FilenameEditLogdatei);
  settings->addWidget(CheckBoxLogdatei);
  cb_NoChecks = new QCheckBox(QStringLiteral("!!Import mit Datenprüfung"), tshSettings);
  cb_NoChecks->setObjectName(QStringLiteral("cb_NoChecks"));
  cb_NoChecks->setChecked(true);
  cbBreakAtMissingBlobs = new QCheckBox(QStringLiteral("!!Bei fehlenden BLOB-Dateien abbrechen"), tshSettings);
  cbBreakAtMissingBlobs->setObjectName(QStringLiteral("cbBreakAtMissingBlobs"));
  cbBreakAtMissingBlobs->setChecked(true);
  cb_prio = new QCheckBox(QStringLiteral("!!Anwendung als Icon während des Imports"), tshSettings);
  cb_prio->setObjectName(QStringLiteral("cb_prio"));
  for (QCheckBox* box : {cb_NoChecks, cbBreakAtMissingBlobs, cb_prio}) settings->addWidget(box);
  settings->addStretch(1);
  Notebook->addWidget(tshSettings);

  tshImport = new QWidget(Notebook);
  tshImport->setObjectName(QStringLiteral("tshImport"));
  tshImport->setProperty("Caption", QStringLiteral("!!Daten werden importiert..."));
  auto* import = new QVBoxLayout(tshImport);
  import->setContentsMargins(12, 12, 12, 12);
  import->addWidget(new QLabel(QStringLiteral("!!Meldungen"), tshImport));
  ListBoxLog = new QListWidget(tshImport);
  ListBoxLog->setObjectName(QStringLiteral("ListBoxLog"));
  import->addWidget(ListBoxLog, 1);
  Notebook->addWidget(tshImport);
  outer->addWidget(PanelClient, 1);

  // The progress panel stands at the foot of the import page; the network page borrows it alone.
  PanelProgress = new QWidget(tshImport);
  PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
  auto* progressLayout = new QVBoxLayout(PanelProgress);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  PanelPogressBars = new QWidget(PanelProgress);
  PanelPogressBars->setObjectName(QStringLiteral("PanelPogressBars"));
  auto* bars = new QVBoxLayout(PanelPogressBars);
  bars->setContentsMargins(0, 4, 0, 4);
  Label1 = new QLabel(PanelPogressBars);
  Label1->setObjectName(QStringLiteral("Label1"));
  ProgressBar1 = new QProgressBar(PanelPogressBars);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  Label2 = new QLabel(PanelPogressBars);
  Label2->setObjectName(QStringLiteral("Label2"));
  ProgressBar2 = new QProgressBar(PanelPogressBars);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  for (QWidget* widget : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(ProgressBar1),
                          static_cast<QWidget*>(Label2), static_cast<QWidget*>(ProgressBar2)})
    bars->addWidget(widget);
  progressLayout->addWidget(PanelPogressBars);
  import->addWidget(PanelProgress);

  ButtonPanel = new TVQButtonPanel(this);
  ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  ButtonPanel->setFixedHeight(40);
  ButtonPanel->SetDialogStyle(dsWizard);
  ButtonPanel->SetButtonsVisible({btSchliessen, btStarten});
  ButtonPanel->SetOnClickEnde([this](QObject*) { ButtonEndeClick(); });
  ButtonPanel->SetOnClickSchliessen([this](QObject*) { Btn_CancelClick(); });
  ButtonPanel->SetOnClickStarten([this](QObject*) { ButtonStartenClick(); });
  if (TVQControlButton* start = ButtonPanel->GetButton(btStarten)) start->setDefault(true);
  outer->addWidget(ButtonPanel);

  LogList = ListBoxLog;
  connect(CheckBoxLogdatei, &QGroupBox::toggled, this, [this] { UpdateControls(); });
  InitForm();
  try {
    edtNewVersion->setMaximum(kProgramDatabaseVersion);
    edtNewVersion->SetValue(GetConfig()->GetDatabaseVersion());
    LoadSettings();
  } catch (const std::exception&) {
    // Without a configuration (the screenshots) the fields keep their defaults.
  }
  SetPage(0);
}

TImportDataBaseFromXML::~TImportDataBaseFromXML() = default;

void TImportDataBaseFromXML::LoadSettings() {
  TOrlConfig& config = *GetConfig();
  cb_prio->setChecked(config.ReadBool(kBackgroundKey, false));
  DirectoryOutputPath->setText(config.ReadPath(kOutPathKey, QString()));
  cb_NoChecks->setChecked(config.ReadBool(kDataCheckKey, true));
  CheckBoxLogdatei->setChecked(config.ReadBool(kWriteLogKey, false));
  FilenameEditLogdatei->setText(config.ReadPath(kLogNameKey, kDefaultLogName));
  UpdateControls();
}

void TImportDataBaseFromXML::SaveSettings() {
  TOrlConfig& config = *GetConfig();
  config.WriteBool(kBackgroundKey, cb_prio->isChecked());
  config.WritePath(kOutPathKey, DirectoryOutputPath->text());
  config.WriteBool(kDataCheckKey, cb_NoChecks->isChecked());
  config.WriteBool(kWriteLogKey, CheckBoxLogdatei->isChecked());
  config.WritePath(kLogNameKey, FilenameEditLogdatei->text());
}

void TImportDataBaseFromXML::SetPage(int index) {
  Notebook->setCurrentIndex(index);
  Titel->SetCaption(TranslateWide(Notebook->currentWidget()->property("Caption").toString()));
}

void TImportDataBaseFromXML::UpdateControls() {
  QString defaultName;
  try {
    defaultName = GetConfig()->MakeAbsolutePath(kDefaultLogName);
  } catch (const std::exception&) {
    defaultName = kDefaultLogName;
  }
  EnableFileNameEditDef(FilenameEditLogdatei, CheckBoxLogdatei->isChecked(), FilenameEditLogdatei->text(),
                        defaultName);
}

void TImportDataBaseFromXML::ShowInHost(QWidget* host) {
  QWidget* panel = Standalone ? PanelClient : PanelProgress;
  if (host != nullptr) {
    panel->setParent(host);
    if (host->layout() != nullptr) host->layout()->addWidget(panel);
  } else if (panel == PanelClient) {
    panel->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, panel, 1);
  } else {
    panel->setParent(tshImport);
    tshImport->layout()->addWidget(panel);
  }
  panel->show();
}

void TImportDataBaseFromXML::ButtonStartenClick() {
  ImportFolder = DirectoryOutputPath->text();
  if (!ImportFolder.isEmpty() && QDir(ImportFolder).exists()) {
    SaveSettings();
    RunImport();
  } else {
    ShowError(TranslateWide(QStringLiteral("!!Verzeichnis nicht gefunden")));
    DirectoryOutputPath->setFocus();
  }
}

void TImportDataBaseFromXML::ButtonEndeClick() {
  if (MessageDialogEx(TranslateWide(QStringLiteral("!!Wollen Sie den Import wirklich abbrechen?")), mtConfirmation,
                      mbYesNo, mbNo, this) != MsgDlgButtonResult(mbYes))
    return;
  ButtonPanel->SetButtonVisible(btEnde, false);
  Cancelled = true;
}

void TImportDataBaseFromXML::Btn_CancelClick() { done(QDialog::Rejected); }

bool TImportDataBaseFromXML::ImportFromFolder(const QString& folder, double version) {
  SetPage(0);
  DirectoryOutputPath->setText(folder);
  edtNewVersion->SetValue(version);
  ButtonStartenClick();
  return Cancelled;
}

void TImportDataBaseFromXML::progress(qint32 position, qint32 maximum, const QString& text, bool& cancel) {
  Label2->setText(text);
  if (maximum > 0) {
    ProgressBar2->setMaximum(maximum);
    ProgressBar2->setValue(std::min(position, maximum));
  }
  ShowProgressInTitle(text);
  QCoreApplication::processEvents();
  cancel = Cancelled;
}

bool TImportDataBaseFromXML::RunImport() {
  ListBoxLog->clear();
  LogFileName = CheckBoxLogdatei->isChecked() ? FilenameEditLogdatei->text() : QString();
  Label1->clear();
  Label2->clear();
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  SetPage(1);
  ButtonPanel->SetButtonVisible(btSchliessen, false);
  ButtonPanel->SetButtonVisible(btStarten, false);
  PanelPogressBars->show();
  Success = false;

  TOrlConfig& config = *GetConfig();
  TOrlDbsBase& database = Database();
  const double version = edtNewVersion->Value();
  TOrlDataBaseDescription description;
  config.FillDatabaseDescription(description, version);
  QStringList missing;
  ListTableXMLFiles(description, ImportFolder, missing, true);

  bool asked = true;
  if (!missing.isEmpty())
    asked = Ask(TranslateWide(QStringLiteral("!!Für folgende Tabellen sind keine XML-Dateien vorhanden: ")) +
                QStringLiteral("\r\n\r\n") + missing.join(QStringLiteral(", ")) + QStringLiteral("\r\n\r\n") +
                TranslateWide(QStringLiteral("!!Möchten Sie trotzdem fortfahren?")));
  // The tables are replaced only when the whole import succeeds; a failure or a cancel leaves
  // them as they were.
  if (asked)
    asked = Ask(TranslateWide(QStringLiteral("!!Diese Aktion löscht alle Daten der Datenbank!")) +
                QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!Möchten Sie fortfahren?")));
  bool ok = false;
  if (asked) {
    if (cb_prio->isChecked()) EnterBackgroundMode(0);
    ProgressBar1->setMaximum(description.TableCount());
    try {
      TOrlDataBaseDescription before;
      config.AssignDatabaseDescriptionTo(before);
      copies_.clear();
      for (int i = 0; i < description.TableCount(); ++i)
        if (before.TableExists(description.GetTable(i)->Name)) copies_ << description.GetTable(i)->Name;
      QStringList messages;
      if (CreateDatabaseWithRetry(database, true, &messages, version, nullptr, Staging())) {
        bool go = true;
        if (!messages.isEmpty()) {
          QString list;
          if (messages.size() > 10) {
            for (qsizetype i = 0; i < messages.size(); i += 2)
              list += messages.mid(i, 2).join(QStringLiteral(", ")) + QStringLiteral("\r\n");
          } else {
            list = messages.join(QStringLiteral("\r\n"));
          }
          go = Ask(TranslateWide(QStringLiteral("!!Es sind Warnungen beim Erzeugen der Datenbank aufgetreten:")) +
                   QStringLiteral("\r\n\r\n") + list + QStringLiteral("\r\n\r\n") +
                   TranslateWide(QStringLiteral("!!Wollen sie fortfahren?")));
        }
        if (go)
          ok = ImportTables(description, missing, cb_NoChecks->isChecked());
        else
          finishCopies(false);
      }
    } catch (...) {
      database.SetKeepTimeStamps(false);
      finishCopies(false);
      ButtonPanel->SetButtonVisible(btEnde, false);
      ButtonPanel->SetButtonVisible(btSchliessen, true);
      SetPage(0);
      ButtonPanel->SetButtonVisible(btStarten, true);
      throw;
    }
    database.SetKeepTimeStamps(false);
    ButtonPanel->SetButtonVisible(btEnde, false);
    PanelPogressBars->hide();
  }
  ButtonPanel->SetButtonVisible(btSchliessen, true);
  if (ok) {
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar2->setValue(ProgressBar2->maximum());
  } else {
    SetPage(0);
    ButtonPanel->SetButtonVisible(btStarten, true);
  }
  return ok;
}

bool TImportDataBaseFromXML::ImportTables(const TOrlDataBaseDescription& description, const QStringList& missing,
                                          bool check) {
  TOrlDbsBase& database = Database();
  TOrlConfig& config = *GetConfig();
  BeginImport();
  database.SetKeepTimeStamps(true);
  ButtonPanel->SetButtonVisible(btEnde, true);
  const TXmlProgressEvent onProgress = [this](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
    progress(position, maximum, text, cancel);
  };
  const TXmlMessageEvent onMessage = [this](const QString& text, int kind) { Log(text, kind); };
  try {
    for (int i = 0; i < description.TableCount(); ++i) {
      QCoreApplication::processEvents();
      if (Cancelled) break;
      const TOrlDataBaseTable& table = *description.GetTable(i);
      ProgressBar1->setValue(ProgressBar1->value() + 1);
      // A table without files keeps the empty copy the creation made: it is emptied with the rest.
      if (missing.contains(table.Name)) continue;
      Label1->setText(config.GetTableCaption(table.Name));
      AddLog(Label1->text());
      ImportTableFromXMLStaged(database, table.Name, Staging(), ImportFolder, check,
                               cbBreakAtMissingBlobs->isChecked(), onMessage, onProgress);
      if (!copies_.contains(table.Name)) copies_ << table.Name;
    }
    if (!Cancelled) {
      finishCopies(true);
      RefillDrawingPoolForOldData(database, 0, onProgress);
    }
  } catch (const Exception& error) {
    NoErrors = false;
    LogError(error.Message());
    ShowExceptionMessage(error);
  } catch (const std::exception& error) {
    NoErrors = false;
    LogError(QString::fromLocal8Bit(error.what()));
    ShowExceptionMessage(error);
  }
  if (!NoErrors || Cancelled) finishCopies(false);
  EndImport();
  const bool result = Success;
  FinishImport();
  return result;
}

void TImportDataBaseFromXML::finishCopies(bool putInPlace) {
  TOrlDbsBase& database = Database();
  const QStringList copies = copies_;
  copies_.clear();
  for (const QString& table : copies) {
    // KEYVALUE was filled directly; its copy from the creation goes.
    if (putInPlace && !ImportsIntoExistingTable(database, table)) {
      database.ReplaceTable(table, Staging());
      continue;
    }
    try {
      database.DropTable(table, Staging());
    } catch (const std::exception&) {
      // A copy left behind is made afresh by the next import.
    }
  }
}
