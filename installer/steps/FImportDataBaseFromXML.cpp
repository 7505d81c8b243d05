/*
 * Imports a folder of XML table files into the configured database without touching the live
 * tables until the whole run has succeeded. RunImport asks the user's questions, settles a
 * replacement an earlier run left half done, drops leftover copies and has the database creation
 * make a staging copy of each table. ImportTables then fills each copy from its files, adapts kept
 * tables and has finishCopies rename the copies over the live tables through replaceTables. A
 * failure or cancel drops the copies and puts the configured version back. The waits for tables
 * other workstations hold, the lock checks (watchLock, checkMayReplace) and the Cancelled flag are
 * shared by all these steps.
 */
#include "installer/steps/FImportDataBaseFromXML.h"

#include "installer/steps/ExchangeDialogFrame.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsBase.h"
#include "database/core/OrlDbsData.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/OrlHelperUI.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQSpinEdit.h"
#include "foundation/ui/VQTitle.h"

#include "platform/MonotonicClock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

namespace {

// The keys LoadSettings reads and SaveSettings writes, one per setting; kDefaultLogName is also
// the fallback log name in LoadSettings and UpdateControls.
const QString kBackgroundKey = QStringLiteral("VELDRA\\BackgroundProcess");
const QString kOutPathKey = QStringLiteral("VELDRA\\ImportXML\\OutPath");
const QString kDataCheckKey = QStringLiteral("VELDRA\\ImportXML\\DataCheck");
const QString kWriteLogKey = QStringLiteral("VELDRA\\ImportXML\\WriteLog");
const QString kLogNameKey = QStringLiteral("VELDRA\\ImportXML\\LogDateiName");
const QString kDefaultLogName = QStringLiteral("Log\\ImportXML.log");
// The program's database version: the highest the version field offers.
constexpr double kProgramDatabaseVersion = 6.1;

// A run's own part of its copies' names: letters and digits, as every database takes them in a
// table's name.
QString newRunId() {
  // Each of the kImportRunIdLength characters is drawn evenly from these 36 symbols;
  // copyPrefixPattern and dropLeftCopies recognise a run's copies by exactly this alphabet and
  // length, so the three must change together.
  static const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  QString id;
  for (int i = 0; i < kImportRunIdLength; ++i) id += digits.at(int(QRandomGenerator::system()->bounded(quint32(digits.size()))));
  return id;
}

// The message of a refusal to act on a table the installation did not make; empty for any other
// failure.
QString notOwnRefusalOf(const std::exception_ptr& failure) {
  // Rethrowing is the way to learn the type behind an exception_ptr; the catch-all arm makes any
  // other failure yield an empty text rather than escape.
  try {
    std::rethrow_exception(failure);
  } catch (const EOrlDbsNotOwnTable& refusal) {
    return refusal.Message();
  } catch (...) {
    return {};
  }
}

}  // namespace

TImportDataBaseFromXML::TImportDataBaseFromXML(QObject* owner) : TOrlImportWizardForm(owner) {
  QVBoxLayout* outer = SetUpExchangeForm(this, QStringLiteral("ImportDataBaseFromXML"), QStringLiteral("!!Datenbank importieren"), QSize(520, 420));
  PanelClient = new QWidget(this);
  PanelClient->setObjectName(QStringLiteral("PanelClient"));
  auto* client = new QVBoxLayout(PanelClient);
  client->setContentsMargins(0, 0, 0, 0);
  // The shared frame builds the title, the page stack, the settings page and the folder edit; its
  // parts are copied into the form's fields so the rest of the class reaches them by name.
  frame_ = MakeExchangeDialogFrame(PanelClient, client, QStringLiteral("!!Geben Sie den Quellpfad an"), QStringLiteral("!!Importpfad:"),
                                   QStringLiteral("!!Wählen Sie den Quellpfad"));
  Titel = frame_.Titel;
  Notebook = frame_.Notebook;
  tshSettings = frame_.Settings;
  DirectoryOutputPath = frame_.Folder;
  QVBoxLayout* settings = frame_.SettingsLayout;
  QFormLayout* form = frame_.SettingsForm;
  edtNewVersion = new TVQFloatSpinEdit(tshSettings);
  edtNewVersion->setObjectName(QStringLiteral("edtNewVersion"));
  edtNewVersion->SetDecimal(1);
  edtNewVersion->setSingleStep(0.1);
  form->addRow(new QLabel(QStringLiteral("!!Neue Datenbankversion:"), tshSettings), edtNewVersion);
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
  // The save dialog is prepared with the edit's current text each time just before it opens.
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
  // The three check boxes go onto the settings page below the log group, in this order.
  for (QCheckBox* box : {cb_NoChecks, cbBreakAtMissingBlobs, cb_prio}) settings->addWidget(box);
  settings->addStretch(1);

  QVBoxLayout* import = nullptr;
  // AddTitledPage hands back the page's layout through its last argument, which is used right
  // below.
  tshImport = AddTitledPage(Notebook, QStringLiteral("tshImport"), QStringLiteral("!!Daten werden importiert..."), import);
  import->addWidget(new QLabel(QStringLiteral("!!Meldungen"), tshImport));
  ListBoxLog = new QListWidget(tshImport);
  ListBoxLog->setObjectName(QStringLiteral("ListBoxLog"));
  import->addWidget(ListBoxLog, 1);
  outer->addWidget(PanelClient, 1);

  // The progress panel stands at the foot of the import page; the network page borrows it alone.
  PanelProgress = new QWidget(tshImport);
  PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
  auto* progressLayout = new QVBoxLayout(PanelProgress);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  const TExchangeProgress progress = MakeExchangeProgress(PanelProgress, QStringLiteral("PanelPogressBars"), true);
  PanelPogressBars = progress.Panel;
  Label1 = progress.Label1;
  ProgressBar1 = progress.ProgressBar1;
  Label2 = progress.Label2;
  ProgressBar2 = progress.ProgressBar2;
  progressLayout->addWidget(PanelPogressBars);
  import->addWidget(PanelProgress);

  // Wires the three button handlers to ButtonEndeClick, Btn_CancelClick and ButtonStartenClick.
  ButtonPanel = MakeExchangeButtonPanel(
      this, [this](QObject*) { ButtonEndeClick(); }, [this](QObject*) { Btn_CancelClick(); },
      [this](QObject*) { ButtonStartenClick(); });
  outer->addWidget(ButtonPanel);

  LogList = ListBoxLog;
  // Toggling the log group re-runs UpdateControls so the file name edit follows the box.
  connect(CheckBoxLogdatei, &QGroupBox::toggled, this, [this] { UpdateControls(); });
  InitForm();
  // Without a configuration the version field and the stored settings stay at the defaults set
  // above; SetPage(0) runs either way.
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
  // Defaults, when a key is absent: no background mode, no folder, data check on, no log file, the
  // default log name. UpdateControls is called explicitly because setChecked emits toggled only
  // when the state changes, e.g. when the box was already unchecked.
  cb_prio->setChecked(config.ReadBool(kBackgroundKey, false));
  DirectoryOutputPath->setText(config.ReadPath(kOutPathKey, QString()));
  cb_NoChecks->setChecked(config.ReadBool(kDataCheckKey, true));
  CheckBoxLogdatei->setChecked(config.ReadBool(kWriteLogKey, false));
  FilenameEditLogdatei->setText(config.ReadPath(kLogNameKey, kDefaultLogName));
  UpdateControls();
}

void TImportDataBaseFromXML::SaveSettings() {
  TOrlConfig& config = *GetConfig();
  // Mirrors LoadSettings key for key; it runs only once startImport has found the folder, so a
  // start that fails stores nothing.
  config.WriteBool(kBackgroundKey, cb_prio->isChecked());
  config.WritePath(kOutPathKey, DirectoryOutputPath->text());
  config.WriteBool(kDataCheckKey, cb_NoChecks->isChecked());
  config.WriteBool(kWriteLogKey, CheckBoxLogdatei->isChecked());
  config.WritePath(kLogNameKey, FilenameEditLogdatei->text());
}

void TImportDataBaseFromXML::SetPage(int index) { ShowTitledPage(frame_, index); }

void TImportDataBaseFromXML::UpdateControls() {
  QString defaultName;
  // The default log name is made absolute through the configuration; without one the relative name
  // stands in, as in the constructor.
  try {
    defaultName = GetConfig()->MakeAbsolutePath(kDefaultLogName);
  } catch (const std::exception&) {
    defaultName = kDefaultLogName;
  }
  EnableFileNameEditDef(FilenameEditLogdatei, CheckBoxLogdatei->isChecked(), FilenameEditLogdatei->text(),
                        defaultName);
}

void TImportDataBaseFromXML::ShowInHost(QWidget* host) {
  // Standalone moves the whole client panel, otherwise only the progress panel. With a host
  // lacking a layout the panel is only reparented and not placed. Given nullptr, the client panel
  // goes back to the top of the form's layout with stretch 1, above the button panel, and the
  // progress panel back to the foot of the import page.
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
  // The user starts a new run: the cancel of an earlier one is over.
  Cancelled = false;
  startImport();
}

void TImportDataBaseFromXML::startImport() {
  // The emptiness check comes first because QDir with an empty path means the current directory,
  // which exists. On a missing folder nothing is saved or run and Cancelled keeps its value.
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
  // Only sets the flag; the run sees it at its next progress callback, table step or wait pause.
  // The button is hidden so the question cannot be asked twice.
  if (!ConfirmEnd(TranslateWide(QStringLiteral("!!Wollen Sie den Import wirklich abbrechen?")), this)) return;
  ButtonPanel->SetButtonVisible(btEnde, false);
  Cancelled = true;
}

void TImportDataBaseFromXML::Btn_CancelClick() { done(QDialog::Rejected); }

bool TImportDataBaseFromXML::ImportFromFolder(const QString& folder, double version) {
  SetPage(0);
  DirectoryOutputPath->setText(folder);
  // The fields are filled so the run takes this folder and version rather than the ones the user
  // last saw.
  edtNewVersion->SetValue(version);
  // A cancel that came before the import began (the caller's Abort): nothing is asked, made or
  // changed.
  if (Cancelled) {
    Success = false;
    return true;
  }
  startImport();
  // True when a cancel came during the run; a run that ended for any other reason returns false
  // here, and an error thrown by RunImport passes on.
  return Cancelled;
}

void TImportDataBaseFromXML::progress(qint32 position, qint32 maximum, const QString& text, bool& cancel) {
  // A maximum of zero or less leaves the bar as it was; a position beyond the maximum is clamped,
  // e.g. 120 of 100 shows 100.
  Label2->setText(text);
  if (maximum > 0) {
    ProgressBar2->setMaximum(maximum);
    ProgressBar2->setValue(std::min(position, maximum));
  }
  ShowProgressInTitle(text);
  // Pumping events lets the user click the end button while the import works; watchLock(false)
  // then checks the lock at most once per LockCheckMs, and the cancel flag goes back to the
  // importer through the out-parameter.
  QCoreApplication::processEvents();
  watchLock(false);
  cancel = Cancelled;
}

void TImportDataBaseFromXML::watchLock(bool now) {
  // Once the replacement began, MayReplaceTables guards it.
  if (!MayGoOn || TablesReplaced) return;
  const qint64 at = Context().Clock().nowMs();
  if (!now && lockCheckedAt_ >= 0 && at - lockCheckedAt_ < LockCheckMs) return;
  lockCheckedAt_ = at;
  QString failure;
  if (MayGoOn(failure)) return;
  lockLost_ = true;
  // FailureText keeps the untranslated text, while the thrown Exception carries the translation.
  FailureText = failure;
  throw Exception(TranslateWide(failure));
}

bool TImportDataBaseFromXML::RunImport() {
  // Every per-run field is reset here, so a second start from the settings page begins with no
  // message, refusal, lost lock or replacement left from the first.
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
  TablesReplaced = false;
  FailureText.clear();
  LayoutRefusal.clear();
  NotOwnRefusal.clear();
  ReplaceNotes.clear();
  lockLost_ = false;
  lockCheckedAt_ = -1;

  TOrlConfig& config = *GetConfig();
  TOrlDbsBase& database = Database();
  QStringList listed;
  // A run uses names of its own only when OwnStagingNames is set and the driver can list tables,
  // which dropLeftCopies needs to find other runs' copies. The staging prefix is then followed by
  // the run id and an underscore; otherwise all runs share the bare prefix.
  ownStaging_ = OwnStagingNames && database.GetDriver() != nullptr && database.GetDriver()->ListTables(listed);
  staging_ = QString::fromUtf16(kImportStagingPrefix) + (ownStaging_ ? newRunId() + u'_' : QString());
  const double version = edtNewVersion->Value();
  TOrlDataBaseDescription description;
  config.FillDatabaseDescription(description, version);
  QStringList missing;
  // ListTableXMLFiles puts into missing each described table that has no XML files in the folder.
  ListTableXMLFiles(description, ImportFolder, missing, true);
  // A kept table takes nothing from the folder: its files are neither asked for nor read.
  for (const QString& table : KeptTables) missing.removeAll(table);
  // Only kept tables that both the description and the database have are left out of the creation
  // and adapted later; a kept table absent from the database is made anew and stays empty.
  keptOnServer_.clear();
  for (const QString& table : KeptTables)
    if (description.TableExists(table) && database.TableExists(table)) keptOnServer_ << table;
  replacing_.clear();
  // replacing_ holds every described table not kept (compared ignoring case); settle works on
  // these names.
  for (int i = 0; i < description.TableCount(); ++i)
    if (!KeptTables.contains(description.GetTable(i)->Name, Qt::CaseInsensitive)) replacing_ << description.GetTable(i)->Name;

  bool asked = true;
  // The question about missing files comes only when some are missing; ReplaceWarning, when set,
  // replaces the standard warning in the second question.
  if (!missing.isEmpty())
    asked = AskToGoOn(TranslateWide(QStringLiteral("!!Für folgende Tabellen sind keine XML-Dateien vorhanden: ")) +
                QStringLiteral("\r\n\r\n") + missing.join(QStringLiteral(", ")) + QStringLiteral("\r\n\r\n") +
                TranslateWide(QStringLiteral("!!Möchten Sie trotzdem fortfahren?")));
  // The tables are replaced only when the whole import succeeds; a failure or a cancel leaves
  // them as they were.
  if (asked)
    asked = AskToGoOn((ReplaceWarning.isEmpty() ? TranslateWide(QStringLiteral("!!Diese Aktion löscht alle Daten der Datenbank!")) : ReplaceWarning) +
                QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!Möchten Sie fortfahren?")));
  // A cancel while the questions were open: the copies are not even made.
  if (Cancelled) asked = false;
  bool ok = false;
  if (asked) {
    if (cb_prio->isChecked()) EnterBackgroundMode(0);
    // One step per described table; ImportTables advances it also for skipped tables, so it
    // reaches the maximum after the last table.
    ProgressBar1->setMaximum(description.TableCount());
    // The creation gives the configuration and the identification rows the new version; tables
    // that stay as they were keep the version they had.
    const double versionBefore = config.GetDatabaseVersion();
    bool created = false;
    // Acts only after the creation succeeded and the run did not; it is called after the run and
    // reads created and ok as they stand then through the reference captures.
    const auto restoreVersion = [&] {
      if (!created || ok) return;
      try {
        config.SetDatabaseVersion(versionBefore);
        database.SetKeyValueFloat(QStringLiteral("DATABASE\\Version"), versionBefore);
      } catch (const std::exception&) {
        // The error or cancel that ended the run is the one the user hears of.
      }
    };
    try {
      // before describes the configured database ahead of the creation; the tables it already has
      // become the copies to replace or drop, while a table new in this version joins copies_ only
      // once it is imported.
      TOrlDataBaseDescription before;
      config.AssignDatabaseDescriptionTo(before);
      copies_.clear();
      QStringList made;
      for (int i = 0; i < description.TableCount(); ++i) {
        const QString& table = description.GetTable(i)->Name;
        if (keptOnServer_.contains(table)) continue;
        made << table;
        if (before.TableExists(table)) copies_ << table;
      }
      // The settling comes first: it works on copies matching copyPrefixPattern, which
      // dropLeftCopies would otherwise remove.
      settleLeftReplacement();
      dropLeftCopies(description);
      QStringList messages;
      // With no kept tables the creation gets nullptr and makes all tables; otherwise only the
      // list made above. Its warnings come back in messages.
      if (CreateDatabaseWithRetry(database, true, &messages, version, keptOnServer_.isEmpty() ? nullptr : &made, Staging())) {
        created = true;
        bool go = true;
        if (!messages.isEmpty()) {
          QString list;
          // Long lists are folded two per line, e.g. 12 warnings give 6 lines of "a, b"; up to 10
          // stand one per line.
          if (messages.size() > 10) {
            for (qsizetype i = 0; i < messages.size(); i += 2)
              list += messages.mid(i, 2).join(QStringLiteral(", ")) + QStringLiteral("\r\n");
          } else {
            list = messages.join(QStringLiteral("\r\n"));
          }
          go = AskToGoOn(TranslateWide(QStringLiteral("!!Es sind Warnungen beim Erzeugen der Datenbank aufgetreten:")) +
                   QStringLiteral("\r\n\r\n") + list + QStringLiteral("\r\n\r\n") +
                   TranslateWide(QStringLiteral("!!Wollen sie fortfahren?")));
        }
        if (go)
          ok = ImportTables(description, missing, cb_NoChecks->isChecked());
        else
          finishCopies(false);
      }
    } catch (...) {
      // On any exception: keep a not-own refusal's message, stop keeping time stamps, drop the
      // copies, restore the version and show the settings page again, then let the error pass on
      // to the caller.
      NotOwnRefusal = notOwnRefusalOf(std::current_exception());
      database.SetKeepTimeStamps(false);
      finishCopies(false);
      restoreVersion();
      ButtonPanel->SetButtonVisible(btEnde, false);
      ButtonPanel->SetButtonVisible(btSchliessen, true);
      SetPage(0);
      ButtonPanel->SetButtonVisible(btStarten, true);
      throw;
    }
    // The normal end, whether the import succeeded or not.
    database.SetKeepTimeStamps(false);
    restoreVersion();
    ButtonPanel->SetButtonVisible(btEnde, false);
    PanelPogressBars->hide();
  }
  ButtonPanel->SetButtonVisible(btSchliessen, true);
  if (ok) {
    // On success both bars are shown full; otherwise the user is back on the settings page with
    // the start button, also when a question was refused.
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
  // The frame starts a run uncancelled; a cancel that came while the copies were made still holds.
  const bool cancelledBefore = Cancelled;
  // Cancelled is saved before BeginImport and restored after it.
  BeginImport();
  Cancelled = cancelledBefore;
  // Time stamps are kept while the import runs; RunImport switches this off again on both of its
  // ways out.
  database.SetKeepTimeStamps(true);
  ButtonPanel->SetButtonVisible(btEnde, true);
  const TXmlProgressEvent onProgress = [this](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
    progress(position, maximum, text, cancel);
  };
  const TXmlMessageEvent onMessage = [this](const QString& text, int kind) { Log(text, kind); };
  try {
    for (int i = 0; i < description.TableCount(); ++i) {
      // Events are pumped and the cancel checked before each table, and the lock is checked on
      // every table rather than once per LockCheckMs.
      QCoreApplication::processEvents();
      if (Cancelled) break;
      watchLock(true);
      const TOrlDataBaseTable& table = *description.GetTable(i);
      // The bar advances before the skip so it counts every described table.
      ProgressBar1->setValue(ProgressBar1->value() + 1);
      // A table without files keeps the empty copy the creation made: it is emptied with the rest.
      // A kept table takes no rows from the folder: made anew, it stays empty.
      if (missing.contains(table.Name) || KeptTables.contains(table.Name)) continue;
      Label1->setText(config.GetTableCaption(table.Name));
      AddLog(Label1->text());
      ImportTableFromXMLStaged(database, table.Name, Staging(), ImportFolder, check,
                               cbBreakAtMissingBlobs->isChecked(), onMessage, onProgress);
      // A table the database did not have before joins copies_ here, so it is renamed or dropped
      // like the rest.
      if (!copies_.contains(table.Name)) copies_ << table.Name;
    }
    if (!Cancelled) {
      // Each step below can wait and pump events, which is why the cancel is checked again between
      // them; checkMayReplace throws when the lock is lost.
      checkMayReplace();
      adaptKeptTables(description);
      // A cancel while a layout change waited: nothing was changed or replaced.
      if (!Cancelled) finishCopies(true);
      // A cancel while the replacement waited: nothing was replaced.
      if (!Cancelled) RefillDrawingPoolForOldData(database, 0, onProgress);
    }
  } catch (const EOrlDbsNotOwnTable& error) {
    // The errors are logged and shown but not rethrown, so RunImport's catch does not see them;
    // NoErrors false makes the copies go below. A not-own refusal's text is also kept in
    // NotOwnRefusal.
    NoErrors = false;
    NotOwnRefusal = error.Message();
    LogError(error.Message());
    ShowExceptionMessage(error);
  } catch (const Exception& error) {
    NoErrors = false;
    LogError(error.Message());
    ShowExceptionMessage(error);
  } catch (const std::exception& error) {
    NoErrors = false;
    LogError(QString::fromLocal8Bit(error.what()));
    ShowExceptionMessage(error);
  }
  // A run that failed after it lost its lock (another run took it and dropped this one's copies)
  // says so.
  if (!NoErrors && !lockLost_ && MayGoOn && !TablesReplaced) {
    // The lock is looked at once more only when a callback exists, the loss is not known yet and
    // the replacement had not begun.
    QString failure;
    if (!MayGoOn(failure)) {
      lockLost_ = true;
      FailureText = failure;
    }
  }
  // If finishCopies(true) already ran, copies_ is empty by now and nothing more is dropped.
  if (!NoErrors || Cancelled) finishCopies(false);
  EndImport();
  // Success is read after EndImport and before FinishImport.
  const bool result = Success;
  FinishImport();
  return result;
}

void TImportDataBaseFromXML::adaptKeptTables(const TOrlDataBaseDescription& description) {
  // Each kept table's layout is brought in line with the description and each change logged as
  // table.change. A cancel during a wait returns early, leaving the remaining tables as they were;
  // ImportTables then sees Cancelled.
  TOrlDbsDataBase& driver = *Database().GetDriver();
  for (const QString& table : std::as_const(keptOnServer_)) {
    QStringList changes;
    try {
      // A layout change holds every reader of the table behind it while it waits for the table,
      // as the replacement does: it waits in the same short tries.
      const bool changed = tryWhileInUse(
          [&] { return driver.DoAdaptTableLayout(*description.FindTable(table), ReplaceTryMs, changes); },
          [&] { return QStringList{table}; },
          TranslateWide(QStringLiteral("!!Andere Arbeitsplätze benutzen die Tabelle zu lange; ihr Aufbau wurde nicht geändert:")) + u' ' + table);
      if (!changed) return;
    } catch (const EOrlDbsLayoutRefused& refusal) {
      // The refusal's text is kept in LayoutRefusal for the caller and the error passes on.
      LayoutRefusal = refusal.Message();
      throw;
    }
    for (const QString& change : std::as_const(changes)) AddLog(table + QStringLiteral(".") + change);
  }
}

bool TImportDataBaseFromXML::tryWhileInUse(const std::function<bool()>& attempt, const std::function<QStringList()>& inUse,
                                           const QString& gaveUp, const QString& waitingFor) {
  platform::MonotonicClock& clock = Context().Clock();
  // Each round forces a lock check and makes one attempt; the time limit is checked only after a
  // failed attempt, so there is always at least one, even with ReplaceWaitMs 0.
  const qint64 started = clock.nowMs();
  QStringList toldInUse;
  bool told = false;
  for (;;) {
    watchLock(true);
    if (attempt()) return true;
    const QStringList tables = inUse();
    if (clock.nowMs() - started >= ReplaceWaitMs) {
      FailureText = gaveUp;
      throw Exception(FailureText);
    }
    // The wait is logged, and OnWaitingForTables told, once per distinct list of tables in use; an
    // empty list is named by a generic text for the catalogue tables.
    if (!told || tables != toldInUse) {
      told = true;
      toldInUse = tables;
      const QString names = tables.isEmpty() ? TranslateWide(QStringLiteral("!!Katalogtabellen")) : tables.join(QStringLiteral(", "));
      AddLog(waitingFor.isEmpty()
                 ? TranslateWide(QStringLiteral("!!Es wird auf andere Arbeitsplätze gewartet, die diese Tabellen benutzen:")) + u' ' + names
                 : waitingFor + u' ' + names);
      if (OnWaitingForTables) OnWaitingForTables(tables);
    }
    // The readers that waited behind the try have their turn before the next.
    const qint64 pauseStarted = clock.nowMs();
    // The pause lasts a third of ReplaceTryMs, e.g. 1000 ms for 3000, pumping events and sleeping
    // 20 ms between looks at the cancel flag; a cancel returns false instead of throwing.
    while (clock.nowMs() - pauseStarted < ReplaceTryMs / 3) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (Cancelled) return false;
      clock.sleepMs(20);
    }
  }
}

void TImportDataBaseFromXML::finishCopies(bool putInPlace) {
  TOrlDbsBase& database = Database();
  // A table that ImportsIntoExistingTable reports is not renamed. The others leave copies_ only
  // when replaceTables returns true; after a cancel they stay and are dropped below.
  if (putInPlace) {
    // KEYVALUE was filled directly; its copy from the creation goes with the rest.
    QStringList replaced;
    for (const QString& table : std::as_const(copies_))
      if (!ImportsIntoExistingTable(database, table)) replaced << table;
    if (!replaced.isEmpty() && replaceTables(replaced))
      for (const QString& table : std::as_const(replaced)) copies_.removeAll(table);
    for (const QString& note : database.GetDriver()->TakeReplaceNotes()) {
      AddLog(note);
      ReplaceNotes << note;
    }
  }
  // copies_ is emptied before the drops, so a later call, e.g. finishCopies(false) after this one,
  // drops nothing twice.
  const QStringList copies = copies_;
  copies_.clear();
  // Copies of the shared names belong to the run that took the lock this one lost: that run
  // drops them.
  if (lockLost_ && !ownStaging_) return;
  // A drop that fails is ignored so the run's own outcome stands.
  for (const QString& table : copies) {
    try {
      database.DropTable(table, Staging());
    } catch (const std::exception&) {
      // A copy left behind goes with the next import.
    }
  }
}

void TImportDataBaseFromXML::checkMayReplace() {
  QString failure;
  // With no callback the replacement is always allowed.
  if (!MayReplaceTables || MayReplaceTables(failure)) return;
  lockLost_ = true;
  FailureText = failure;
  throw Exception(TranslateWide(failure));
}

bool TImportDataBaseFromXML::replaceTables(const QStringList& tables) {
  TOrlDbsDataBase& driver = *Database().GetDriver();
  QElapsedTimer waited;
  waited.start();
  QStringList toldInUse;
  bool told = false;
  for (;;) {
    checkMayReplace();
    // Set before each try so that a failure during the renames counts as begun: watchLock stops
    // checking and ImportTables does not look at the lock again. It is cleared when the try only
    // found the tables in use.
    TablesReplaced = true;
    try {
      if (driver.DoReplaceTables(tables, Staging(), ReplaceTryMs)) return true;
    } catch (const EOrlDbsLayoutRefused& refusal) {
      // A users' key the new tables cannot hold: refused before anything was renamed.
      TablesReplaced = false;
      LayoutRefusal = refusal.Message();
      throw;
    } catch (const std::exception& error) {
      // Any other failure is settled first; if that completes the replacement the run goes on as
      // replaced, otherwise the original error passes on.
      if (settleFailedReplacement(QString::fromUtf8(error.what()))) return true;
      throw;
    }
    TablesReplaced = false;
    const QStringList inUse = driver.TablesInUse(tables);
    const QString names = inUse.isEmpty() ? TranslateWide(QStringLiteral("!!Katalogtabellen")) : inUse.join(QStringLiteral(", "));
    // Whom the run waited for is told also when the first try already used up the wait.
    if (!told || inUse != toldInUse) {
      told = true;
      toldInUse = inUse;
      AddLog(TranslateWide(QStringLiteral("!!Es wird auf andere Arbeitsplätze gewartet, die diese Tabellen benutzen:")) + u' ' + names);
      if (OnWaitingForTables) OnWaitingForTables(inUse);
    }
    if (waited.elapsed() >= ReplaceWaitMs) {
      FailureText = TranslateWide(QStringLiteral("!!Andere Arbeitsplätze benutzen die Tabellen zu lange; die Tabellen wurden nicht ersetzt:")) +
                    u' ' + names;
      throw Exception(FailureText);
    }
    // The readers that waited behind the try have their turn before the next.
    QElapsedTimer pause;
    pause.start();
    // Timing here comes from QElapsedTimer and QThread::msleep rather than the context's clock; a
    // cancel returns false and leaves the unreplaced copies to finishCopies.
    while (pause.elapsed() < ReplaceTryMs / 3) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (Cancelled) return false;
      QThread::msleep(20);
    }
  }
}

bool TImportDataBaseFromXML::settleFailedReplacement(const QString& failure) {
  QString lockLost;
  // After a lost lock nothing is settled here: the message is logged and false makes replaceTables
  // rethrow the original error.
  if (MayReplaceTables && !MayReplaceTables(lockLost)) {
    AddLog(TranslateWide(QStringLiteral("!!Die Ersetzung der Katalogtabellen wurde unterbrochen; der nächste Lauf der Installation stellt "
                                        "den Katalog ganz wieder her.")));
    return false;
  }
  TReplaceSettled settled = TReplaceSettled::Nothing;
  try {
    settled = settle();
  } catch (const EOrlDbsNotOwnTable&) {
    throw;
  } catch (const std::exception&) {
    // The connection went with the failure: a new one settles the replacement.
    try {
      Database().Reconnect();
      settled = settle();
    } catch (const EOrlDbsNotOwnTable&) {
      throw;
    } catch (const std::exception& again) {
      AddLog(TranslateWide(QStringLiteral("!!Die Ersetzung der Katalogtabellen wurde unterbrochen; der nächste Lauf der Installation "
                                          "stellt den Katalog ganz wieder her.")) +
             u' ' + QString::fromUtf8(again.what()));
      return false;
    }
  }
  // Only Completed counts as replaced; Undone or Nothing return false, so the original error
  // passes on.
  TablesReplaced = settled == TReplaceSettled::Completed;
  if (settled == TReplaceSettled::Completed)
    AddLog(TranslateWide(QStringLiteral("!!Die Ersetzung der Katalogtabellen wurde unterbrochen und vollendet:")) + u' ' + failure);
  return settled == TReplaceSettled::Completed;
}

QString TImportDataBaseFromXML::copyPrefixPattern() {
  // The escaped prefix, optionally followed by a run id and an underscore, so one pattern matches
  // copies under both the shared and a run's own names.
  return QStringLiteral("%1([0-9A-Z]{%2}_)?").arg(QRegularExpression::escape(QString::fromUtf16(kImportStagingPrefix))).arg(kImportRunIdLength);
}

TReplaceSettled TImportDataBaseFromXML::settle() {
  TOrlDbsDataBase& driver = *Database().GetDriver();
  TReplaceSettled settled = TReplaceSettled::Nothing;
  QString waitsFor;
  // The rename of an earlier run that the server still carries out holds the tables as long as a
  // replacement's try waits for them: the settling waits in the same tries, as long at most.
  const bool done = tryWhileInUse(
      [&] {
        settled = driver.DoSettleReplaceTables(replacing_, copyPrefixPattern(), ReplaceTryMs);
        waitsFor = driver.SettleWaitsFor();
        return settled != TReplaceSettled::Waiting;
      },
      [&] { return QStringList{waitsFor}; },
      QStringLiteral("An interrupted rename of the catalogue tables ran on the server too long; nothing was changed, the catalogue is as it "
                     "was."),
      QStringLiteral("Waiting for an interrupted rename of the catalogue tables that still runs on the server:"));
  // A cancel during the wait ends in an Exception rather than a return value.
  if (!done)
    throw Exception(QStringLiteral("The run was cancelled while it waited for an interrupted rename of the catalogue tables; nothing was "
                                   "changed."));
  return settled;
}

void TImportDataBaseFromXML::settleLeftReplacement() {
  // settle never returns Waiting, since it throws unless a try ended otherwise; that case and
  // Nothing log nothing.
  switch (settle()) {
    case TReplaceSettled::Completed:
      AddLog(TranslateWide(QStringLiteral("!!Die unterbrochene Ersetzung der Katalogtabellen eines früheren Laufs wurde vollendet.")));
      break;
    case TReplaceSettled::Undone:
      AddLog(TranslateWide(QStringLiteral("!!Die unterbrochene Ersetzung der Katalogtabellen eines früheren Laufs wurde rückgängig gemacht.")));
      break;
    case TReplaceSettled::Nothing:
    case TReplaceSettled::Waiting:
      break;
  }
}

void TImportDataBaseFromXML::dropLeftCopies(const TOrlDataBaseDescription& description) {
  TOrlDbsBase& database = Database();
  // First the copies under the shared prefix: each described table's copy is dropped only when the
  // driver confirms it was made as a copy.
  const QString shared = QString::fromUtf16(kImportStagingPrefix);
  for (int i = 0; i < description.TableCount(); ++i) {
    const QString& table = description.GetTable(i)->Name;
    if (database.TableExists(shared + table) && database.GetDriver()->MadeAsCopy(shared + table, shared)) database.DropTable(table, shared);
  }
  // The copies of other runs' own names: of a run killed on its way, or of one that lost its lock
  // and stops at its next look at it.
  QStringList tables;
  // The scan for other runs' copies needs own staging names and a table list; without either it
  // stops here.
  if (!ownStaging_ || !database.GetDriver()->ListTables(tables)) return;
  static const QRegularExpression runCopy(
      QStringLiteral("^%1[0-9A-Z]{%2}_(.+)$").arg(QString::fromUtf16(kImportStagingPrefix)).arg(kImportRunIdLength),
      QRegularExpression::CaseInsensitiveOption);
  const auto described = [&](const QString& name) {
    for (int i = 0; i < description.TableCount(); ++i)
      if (description.GetTable(i)->Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  // A table of such a name is a copy only when it says so: an administrator's table may bear one.
  for (const QString& table : std::as_const(tables)) {
    const QRegularExpressionMatch match = runCopy.match(table);
    // For a name of the prefix, a run id, an underscore and a described table T, the part before T
    // is passed to MadeAsCopy as the copy's prefix, and the full listed name is dropped with an
    // empty prefix.
    if (match.hasMatch() && described(match.captured(1)) &&
        database.GetDriver()->MadeAsCopy(table, table.left(table.size() - match.captured(1).size())))
      database.DropTable(table, QString());
  }
}
