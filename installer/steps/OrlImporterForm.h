#pragma once
// The base of the import dialogs: the message list with its optional log file, the error and
// warning counts, and the frame of an import run (BeginImport, EndImport, FinishImport), in
// which the whole run is one transaction of the database object.

#include "config/forms/OrlForms.h"

#include <QString>

class QListWidget;
class QProgressBar;
class TFormSelectKonfig;
class TOrlDbsBase;

class TOrlImportWizardForm : public TOrlForm {
  Q_OBJECT
 public:
  explicit TOrlImportWizardForm(QObject* owner);
  ~TOrlImportWizardForm() override;

  // ---- Operations of the import dialogs ----
  // True: the whole run is one transaction.
  virtual bool UseTransaction() { return true; }
  virtual void SetPage(int index) = 0;
  virtual void UpdateControls() = 0;
  virtual void AfterImport() {}
  virtual int GetErrorCount() { return ErrorCount; }
  virtual int GetWarningCount() { return WarningCount; }

  // ---- The message list ----
  // Level 1 gets the date and time appended when the configuration asks for time stamps. The line
  // goes to the end of the list and, with a LogFileName, into that file (errors of the file are
  // ignored: the list still has the line).
  void AddLog(const QString& text, int level = 0);
  void LogError(const QString& text, int level = 0);
  void LogWarning(const QString& text, int indent = 0, int level = 0);
  // The message callback of the table import: kind 0 plain, 1 warning, 2 error.
  void Log(const QString& text, int kind, int level = 0);
  // The text framed by lines of stars.
  void LogBanner(const QString& text);
  // The form's busy bar (a progress bar in busy mode); raises Exception "Kein Animation-Control
  // gefunden" when required and there is none.
  QProgressBar* GetAnimation(bool required);

  // ---- The frame of a run ----
  void BeginImport();
  void EndImport();
  void FinishImport();

  // The database object of the run: the owner chain's.
  TOrlDbsBase& Database();

  bool Success = false;
  bool DatabaseReopened = false;
  bool TimeStampLog = false;
  QListWidget* LogList = nullptr;
  QString LogFileName;
  bool NoErrors = true;
  bool Cancelled = false;
  int ErrorCount = 0;
  int WarningCount = 0;
  TFormSelectKonfig* SelectKonfig() const { return selectKonfig_; }

 private:
  QProgressBar* animation_ = nullptr;
  bool animationLooked_ = false;
  bool countsReported_ = false;
  TFormSelectKonfig* selectKonfig_ = nullptr;
};

// A line of stars as the banners use.
QString StarLine();
