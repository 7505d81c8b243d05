/*
 * Dialog that writes every table of the database description as XML into a chosen folder, started
 * by the start button or from code through ExportToFolder. startExport checks and creates the
 * folder, saves the settings and calls RunExport. RunExport shows the progress page, settles any
 * earlier files through clearEarlierExport, exports table by table, then sets Result and closes
 * the dialog. Cancelled is shared state: the end button, refusals and failures set it, while the
 * progress callback, the table loop and ExportToFolder read it. Only the start button resets it.
 * Result and FailureText tell the caller how the last run ended.
 */
#include "installer/steps/FExportDataBaseToXML.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbs.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "foundation/base/SysUtils.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQTitle.h"

#include "platform/PathConvention.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kBackgroundKey = QStringLiteral("VELDRA\\BackgroundProcess");
const QString kOutPathKey = QStringLiteral("VELDRA\\ExportXML\\OutPath");
// Milliseconds between progress updates, unless the callback's other conditions force one sooner.
constexpr qint64 kProgressInterval = 250;
// How many files the overwrite question names before it says there are more.
constexpr qsizetype kNamedFiles = 5;

// The files as the question names them, one a line below the folder, the ones past the first few
// told by "...".
QString NamedFileLines(const QString& folder, const QStringList& files) {
  QString lines;
  const QDir dir(folder);
  for (qsizetype i = 0; i < files.size() && i < kNamedFiles; ++i)
    lines += QStringLiteral("\r\n    ") + QDir::toNativeSeparators(dir.relativeFilePath(files.at(i)));
  if (files.size() > kNamedFiles) lines += QStringLiteral("\r\n    ...");
  return lines;
}

}  // namespace

TExportDataBaseToXML::TExportDataBaseToXML(QObject* owner) : TOrlForm(owner) {
  QVBoxLayout* outer = SetUpExchangeForm(this, QStringLiteral("ExportDataBaseToXML"), QStringLiteral("!!Datenbank exportieren"), QSize(480, 260));
  frame_ = MakeExchangeDialogFrame(this, outer, QStringLiteral("!!Geben Sie den Ausgabepfad an"), QStringLiteral("!!Ausgabepfad:"),
                                   QStringLiteral("!!Wählen Sie den Ausgabepfad"));
  Titel = frame_.Titel;
  Notebook = frame_.Notebook;
  tshSettings = frame_.Settings;
  DirectoryOutputPath = frame_.Folder;
  QVBoxLayout* settings = frame_.SettingsLayout;
  cb_prio = new QCheckBox(QStringLiteral("!!Anwendung als Icon während des Exports"), tshSettings);
  cb_prio->setObjectName(QStringLiteral("cb_prio"));
  settings->addWidget(cb_prio);
  settings->addStretch(1);

  QVBoxLayout* exportPage = nullptr;
  tshExport = AddTitledPage(Notebook, QStringLiteral("tshExport"), QStringLiteral("!!Daten werden exportiert..."),
                            exportPage);
  const TExchangeProgress progress = MakeExchangeProgress(tshExport, QStringLiteral("PanelProgress"), false);
  PanelProgress = progress.Panel;
  Label1 = progress.Label1;
  ProgressBar1 = progress.ProgressBar1;
  Label2 = progress.Label2;
  exportPage->addWidget(PanelProgress);
  exportPage->addStretch(1);

  ButtonPanel = MakeExchangeButtonPanel(
      this, [this](QObject*) { ButtonEndeClick(); }, [this](QObject*) { Btn_CancelClick(); },
      [this](QObject*) { ButtonStartenClick(); });
  outer->addWidget(ButtonPanel);

  InitForm();
  try {
    LoadSettings();
  } catch (const std::exception&) {
    // Without a configuration (the screenshots) the fields keep their defaults.
  }
  // The dialog opens on the settings page.
  SetPage(0);
}

TExportDataBaseToXML::~TExportDataBaseToXML() = default;

TOrlDbsBase& TExportDataBaseToXML::database() {
  TOrlDbs* dbs = GetDbs();
  if (dbs == nullptr) throw Exception(QStringLiteral("Kein Datenbankobjekt gefunden"));
  return *dbs;
}

void TExportDataBaseToXML::LoadSettings() {
  cb_prio->setChecked(GetConfig()->ReadBool(kBackgroundKey, false));
  DirectoryOutputPath->setText(GetConfig()->ReadPath(kOutPathKey, QString()));
}

void TExportDataBaseToXML::SaveSettings() {
  GetConfig()->WriteBool(kBackgroundKey, cb_prio->isChecked());
  GetConfig()->WritePath(kOutPathKey, DirectoryOutputPath->text());
}

void TExportDataBaseToXML::SetPage(int index) { ShowTitledPage(frame_, index); }

void TExportDataBaseToXML::ShowInHost(QWidget* host) {
  if (host != nullptr) {
    PanelProgress->setParent(host);
    if (host->layout() != nullptr) host->layout()->addWidget(PanelProgress);
  } else {
    PanelProgress->setParent(tshExport);
    // Index 0 puts the panel back above the stretch the export page ends with; the cast relies on
    // the page's column being the QVBoxLayout from AddTitledPage.
    static_cast<QVBoxLayout*>(tshExport->layout())->insertWidget(0, PanelProgress);
  }
  PanelProgress->show();
}

void TExportDataBaseToXML::ButtonStartenClick() {
  // The user starts a new run: the cancel of an earlier one is over.
  Cancelled = false;
  startExport();
}

void TExportDataBaseToXML::startExport() {
  OutputFolder = DirectoryOutputPath->text();
  const QString path = platform::toFileSystemPath(OutputFolder);
  // An empty folder fails first; mkpath also succeeds for a folder that already exists, and the
  // isDir check rejects a path that is a file.
  if (!OutputFolder.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir()) {
    SaveSettings();
    RunExport();
    return;
  }
  // The caller must not take this for a finished export.
  Cancelled = true;
  Result = TExportResult::Failed;
  FailureText =
      TranslateWide(QStringLiteral("!!Verzeichnis %s konnte nicht angelegt werden")).replace(QStringLiteral("%s"), OutputFolder);
  ShowError(FailureText);
}

void TExportDataBaseToXML::ButtonEndeClick() {
  if (!ConfirmEnd(TranslateWide(QStringLiteral("!!Wollen Sie den Export wirklich abbrechen?")), this)) return;
  ButtonPanel->SetButtonVisible(btEnde, false);
  // The progress callback and the table loop read the flag, so the export stops at their next
  // check.
  Cancelled = true;
}

void TExportDataBaseToXML::Btn_CancelClick() { done(QDialog::Rejected); }

bool TExportDataBaseToXML::ExportToFolder(const QString& folder) {
  SetPage(0);
  Result = TExportResult::NotRun;
  FailureText.clear();
  // The folder goes into the field because startExport reads it from there.
  DirectoryOutputPath->setText(folder);
  // A cancel that came before the export began (the caller's Abort) stops it before anything is
  // written or removed.
  if (Cancelled) {
    Result = TExportResult::Cancelled;
    return true;
  }
  startExport();
  // True when the run was refused, cancelled or could not create the folder; exceptions from
  // RunExport pass through to the caller.
  return Cancelled;
}

void TExportDataBaseToXML::endOnSettingsPage() {
  SetPage(0);
  ButtonPanel->SetButtonVisible(btSchliessen, true);
  ButtonPanel->SetButtonVisible(btStarten, true);
}

bool TExportDataBaseToXML::clearEarlierExport(const QStringList& tables) {
  const QString folder = platform::toFileSystemPath(OutputFolder);
  // An earlier export is told by its catalogue table's index file; the medium may spell it in any
  // case.
  const bool earlierExport =
      QFileInfo(platform::resolvePathCase(folder + QStringLiteral("/Katalog.xml"))).isFile();
  if (earlierExport) {
    // Only the files of the earlier export go: a user's own files in the folder stay. The
    // question names them, so that the user sees what a Yes costs.
    QStringList earlierFiles;
    for (const QString& table : tables) earlierFiles << ListExchangeFilesOf(folder, table);
    if (!AskToGoOn(TranslateWide(QStringLiteral("!!In dem Verzeichnis befindet sich bereits eine Export.")) +
                   QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!Diese Dateien werden überschrieben:")) +
                   NamedFileLines(folder, earlierFiles) + QStringLiteral("\r\n") +
                   TranslateWide(QStringLiteral("!!Wollen Sie diesen überschreiben?"))))
      return false;
    // Only the listed files are removed, and after a Yes only.
    for (const QString& file : std::as_const(earlierFiles)) QFile::remove(file);
    return true;
  }
  // Hidden and system entries count, so a folder holding only such files still draws the question.
  if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    return AskToGoOn(TranslateWide(QStringLiteral("!!Das Verzeichnis %s enthält bereits Dateien."))
                   .replace(QStringLiteral("%s"), OutputFolder) +
               QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!Möchten Sie trotzdem dorthin exportieren?")));
  return true;
}

void TExportDataBaseToXML::RunExport() {
  Result = TExportResult::NotRun;
  FailureText.clear();
  Label1->clear();
  Label2->clear();
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  SetPage(1);
  ButtonPanel->SetButtonVisible(btSchliessen, false);
  ButtonPanel->SetButtonVisible(btStarten, false);
  TOrlConfig& config = *GetConfig();
  const TSharedDataBaseDescription description = config.GetDatabaseDescription();
  QStringList tables;
  for (int i = 0; i < description->TableCount(); ++i) tables << description->GetTable(i)->Name;
  // One step per table, raised before each table is exported, so with 10 tables the bar reads 3
  // while the third is running.
  ProgressBar1->setMaximum(int(tables.size()));

  if (!clearEarlierExport(tables)) {
    Cancelled = true;
    Result = TExportResult::Cancelled;
    endOnSettingsPage();
    return;
  }
  if (cb_prio->isChecked()) EnterBackgroundMode(0);
  ButtonPanel->SetButtonVisible(btEnde, true);
  // Invalidated so the first callback of the run always updates the labels.
  lastProgress_.invalidate();
  const TXmlProgressEvent onProgress = [this](qint32 position, qint32 maximum, const QString& text, bool& cancel) {
    // An update comes for a text with maximum -1, on the first call, once 250 ms have passed, or
    // at the end; calls at 0, 100, 200 and 260 ms update at 0 and 260.
    if ((!text.isEmpty() && maximum == -1) || !lastProgress_.isValid() || lastProgress_.elapsed() >= kProgressInterval ||
        position >= maximum) {
      lastProgress_.start();
      Label2->setText(text);
      ShowProgressInTitle(text);
      // Handling events here lets a click on the end button arrive during a table; the flag then
      // goes back to the exporter as cancel.
      QCoreApplication::processEvents();
    }
    cancel = Cancelled;
  };
  TOrlDbsBase& db = database();
  try {
    for (const QString& table : tables) {
      // Events are handled between tables as well, so a cancel stops the loop before the next
      // table begins.
      QCoreApplication::processEvents();
      if (Cancelled) break;
      ProgressBar1->setValue(ProgressBar1->value() + 1);
      Label1->setText(config.GetTableCaption(table));
      QStringList messages;
      ExportTableToXML(db, table, OutputFolder, onProgress, nullptr, &messages, true, false, true, {});
    }
  } catch (const EAbort&) {
    // The user refused a table whose rows did not match its count.
    Cancelled = true;
    Result = TExportResult::Cancelled;
    LeaveBackgroundMode();
    ButtonPanel->SetButtonVisible(btEnde, false);
    done(QDialog::Rejected);
    return;
  } catch (const std::exception& error) {
    Cancelled = true;
    Result = TExportResult::Failed;
    const auto* own = dynamic_cast<const Exception*>(&error);
    // The message comes from the program's own Exception type; any other exception's what() is
    // read in the local 8-bit encoding.
    FailureText = own != nullptr ? own->Message() : QString::fromLocal8Bit(error.what());
    LeaveBackgroundMode();
    ButtonPanel->SetButtonVisible(btEnde, false);
    endOnSettingsPage();
    // Rethrown only after the background mode is left and the settings page restored, so the
    // caller sees the error with the dialog usable.
    throw;
  }
  LeaveBackgroundMode();
  ButtonPanel->SetButtonVisible(btEnde, false);
  Result = Cancelled ? TExportResult::Cancelled : TExportResult::Finished;
  // A cancel that stopped the loop still closes the dialog, but as Rejected with the result
  // Cancelled.
  done(Cancelled ? QDialog::Rejected : QDialog::Accepted);
}
