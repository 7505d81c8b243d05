/*
 * Implements the import run's frame and the logging every import dialog shares. BeginImport resets
 * the counts and flags, reopens the database with its connect event off when that event is on,
 * deletes an old log file and opens a transaction. After the dialog's own work, EndImport rolls
 * back on an error or cancel, or else commits, and sets Success. FinishImport hides the busy bar
 * and undoes the reopen. countsReported_ passes from EndImport to FinishImport so the error and
 * warning counts line is written once per run. AddLog sends every message to the list and, when
 * LogFileName is set, to that file.
 */
#include "installer/steps/OrlImporterForm.h"

#include "config/forms/FFormSelectKonfig.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbs.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/_4forms.h"

#include <QFile>
#include <QListWidget>
#include <QProgressBar>

namespace {

// Each pass replaces the first remaining "%d", so the errors go into the first placeholder and the
// warnings into the second: with errors 2 and warnings 5, the line shows 2 and then 5. A
// translation without a placeholder leaves that count out instead of failing.
QString countsText(int errors, int warnings) {
  QString text = TranslateWide(QStringLiteral("!!Der Import wurde mit %d Fehlern und %d Warnungen beendet"));
  for (const int count : {errors, warnings}) {
    const qsizetype at = text.indexOf(QStringLiteral("%d"));
    if (at >= 0) text.replace(at, 2, QString::number(count));
  }
  return text;
}

}  // namespace

QString StarLine() { return QString(54, u'*'); }

TOrlImportWizardForm::TOrlImportWizardForm(QObject* owner) : TOrlForm(owner) {
  try {
    TimeStampLog = GetConfig()->TimeStampLogFile();
  } catch (const std::exception&) {
    // A form made without a configuration (the screenshots) logs without time stamps.
  }
  selectKonfig_ = new TFormSelectKonfig(this);
  selectKonfig_->hide();
}

TOrlImportWizardForm::~TOrlImportWizardForm() = default;

TOrlDbsBase& TOrlImportWizardForm::Database() {
  TOrlDbs* dbs = GetDbs();
  if (dbs == nullptr) throw Exception(QStringLiteral("Kein Datenbankobjekt gefunden"));
  return *dbs;
}

void TOrlImportWizardForm::AddLog(const QString& text, int level) {
  // Only level 1 lines get a stamp, and only when the constructor could read TimeStampLog from the
  // configuration.
  const QString line = level == 1 && TimeStampLog ? AppendDateTimeStamp(text) : text;
  if (LogList != nullptr) {
    LogList->addItem(line);
    LogList->scrollToBottom();
  }
  if (LogFileName.isEmpty()) return;
  try {
    bool unicode = false;
    // Without a readable configuration the log file is written without Unicode.
    try {
      unicode = GetConfig()->UnicodeLogFile();
    } catch (const std::exception&) {
    }
    TUnicodeFileWriter writer(LogFileName, unicode, false, false, true);
    writer.WriteLine(line);
  } catch (const std::exception&) {
    // The message list has the line; a log file that cannot be written does not stop the import.
  }
}

void TOrlImportWizardForm::LogError(const QString& text, int level) {
  ++ErrorCount;
  AddLog(text, level);
}

void TOrlImportWizardForm::LogWarning(const QString& text, int indent, int level) {
  ++WarningCount;
  AddLog(QString(indent * 10, u' ') + text, level);
}

void TOrlImportWizardForm::Log(const QString& text, int kind, int level) {
  switch (kind) {
    case 1:
      LogWarning(text, 0, 0);
      break;
    case 2:
      LogError(text, 0);
      break;
    default:
      AddLog(text, level);
  }
}

void TOrlImportWizardForm::LogBanner(const QString& text) {
  AddLog(StarLine());
  AddLog(text, 1);
  AddLog(StarLine());
}

QProgressBar* TOrlImportWizardForm::GetAnimation(bool required) {
  // The search by object name runs only once: a form without a bar named "Animation" gets nullptr
  // from then on without searching again.
  if (!animationLooked_) {
    animationLooked_ = true;
    for (QProgressBar* bar : findChildren<QProgressBar*>()) {
      if (bar->objectName() == u"Animation") {
        animation_ = bar;
        break;
      }
    }
  }
  if (animation_ == nullptr && required) throw Exception(QStringLiteral("Kein Animation-Control gefunden"));
  return animation_;
}

void TOrlImportWizardForm::BeginImport() {
  NoErrors = true;
  countsReported_ = false;
  ErrorCount = 0;
  WarningCount = 0;
  if (GetConfig()->ReadBool(QStringLiteral("VELDRA\\BackgroundProcess"), false)) EnterBackgroundMode(0);
  Cancelled = false;
  if (QProgressBar* animation = GetAnimation(false)) {
    animation->setRange(0, 0);
    animation->show();
  }
  TOrlDbsBase& database = Database();
  // The connection is closed with notifications off and reopened with the connect event off and
  // the driver flag on. DatabaseReopened tells FinishImport to undo exactly this.
  if (database.GetConnectEventEnabled()) {
    database.SetNotifyEnabled(false);
    database.SetActive(false);
    UpdateMainFormControls();
    database.SetDriverFlag(true);
    database.SetConnectEventEnabled(false);
    database.SetActive(true);
    DatabaseReopened = true;
  }
  // The file is removed so that this run's AddLog calls start a new file.
  if (!LogFileName.isEmpty() && QFile::exists(LogFileName)) QFile::remove(LogFileName);
  // The transaction opens last, so it runs on the reopened connection.
  if (UseTransaction()) database.BeginTransaction();
}

void TOrlImportWizardForm::EndImport() {
  TOrlDbsBase& database = Database();
  // Only NoErrors or Cancelled rolls the run back. LogError only counts, so logged errors alone
  // still commit and are reported as counts.
  if (!NoErrors || Cancelled) {
    if (UseTransaction()) database.Rollback();
    if (Cancelled) {
      AddLog(StarLine());
      LogWarning(TranslateWide(QStringLiteral("!!Import wurde vom Benutzer abgebrochen")), 0, 1);
      AddLog(StarLine());
    } else {
      LogBanner(TranslateWide(QStringLiteral("!!Import mit Fehler abgebrochen")));
    }
    Success = false;
    return;
  }
  if (UseTransaction()) database.Commit();
  LogBanner(TranslateWide(QStringLiteral("!!Import erfolgreich abgeschlossen")));
  if (GetErrorCount() != 0 || GetWarningCount() != 0) {
    AddLog(countsText(GetErrorCount(), GetWarningCount()));
    countsReported_ = true;
  }
  Success = true;
}

void TOrlImportWizardForm::FinishImport() {
  if (QProgressBar* animation = GetAnimation(false)) animation->hide();
  UpdateControls();
  // A failed restore is ignored, and the flag is still cleared, so a later run reopens from the
  // state it finds.
  if (DatabaseReopened) {
    try {
      TOrlDbsBase& database = Database();
      database.SetNotifyEnabled(true);
      database.SetActive(false);
      database.SetConnectEventEnabled(true);
      database.SetDriverFlag(false);
      database.SetActive(true);
    } catch (const std::exception&) {
      // The import's result stands; the next use of the database opens it again.
    }
    DatabaseReopened = false;
  }
  LeaveBackgroundMode();
  // After a rollback EndImport wrote no counts, so they are added here, as a level 1 line.
  if (!countsReported_ && (GetErrorCount() != 0 || GetWarningCount() != 0))
    AddLog(countsText(GetErrorCount(), GetWarningCount()), 1);
}
