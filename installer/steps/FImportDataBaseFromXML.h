#pragma once
// The import of a whole catalogue database from a folder of XML table files (OrlDbsXMLFiles.h)
// into the configured database system: the database is created anew and every table filled, but
// for the tables a caller keeps (KeptTables).
//
// No table changes unless all do: the database is created as copies of its tables under a
// staging prefix, every table is imported into its copy, and only when all are in do the copies
// replace the tables. A failure or a cancel drops the copies and leaves every table as it was,
// also on a driver that commits table changes at once. Tables without files in the folder are
// replaced by empty copies (after the user agreed). The network database page embeds the
// progress panel of this dialog in its own page; the dialog also runs on its own.

#include "installer/steps/ExchangeDialogFrame.h"
#include "installer/steps/OrlImporterForm.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class TElFileNameEdit;
class TOrlDataBaseDescription;
enum class TReplaceSettled;
class TVQButtonPanel;
class TVQFloatSpinEdit;
class TVQTitle;

// The prefix of the tables' copies while a whole database is imported. A run with copies of its
// own names them IMP_<run>_<table>, <run> six letters and digits of its own.
inline constexpr char16_t kImportStagingPrefix[] = u"IMP_";
inline constexpr int kImportRunIdLength = 6;
// How often a run that must hold a lock asks whether it still holds it while it copies.
inline constexpr int kLockCheckMs = 1000;
// How long one try of putting the copies in place waits for other clients' use of the tables to
// end. Every client that reads a table meanwhile waits behind the try, so it is short, as online
// schema changes cut over; between tries the readers go on.
inline constexpr int kReplaceTryMs = 3000;
// How long the tries go on before the import gives up, every table as it was. A client keeps a
// table in use over minutes only in an open transaction that nobody ends; the tries cost the
// other clients nothing, so the import waits as long as a copy waits for another copy.
inline constexpr int kReplaceWaitMs = 60 * 60 * 1000;

class TImportDataBaseFromXML : public TOrlImportWizardForm {
  Q_OBJECT
 public:
  explicit TImportDataBaseFromXML(QObject* owner);
  ~TImportDataBaseFromXML() override;

  void SetPage(int index) override;
  void UpdateControls() override;
  // PanelClient (standalone) or only PanelProgress into the host; nullptr: back into the form.
  void ShowInHost(QWidget* host) override;

  void ButtonStartenClick();
  void ButtonEndeClick();
  void Btn_CancelClick();
  // Imports the folder with the version; true when the run was cancelled. A cancel set before
  // the call stops it before anything is asked or changed.
  bool ImportFromFolder(const QString& folder, double version);
  void SetCancelled(bool value) { Cancelled = value; }

  // The run: the questions, the creation of the database, ImportTables. True on success.
  bool RunImport();
  bool ImportTables(const TOrlDataBaseDescription& description, const QStringList& missing, bool check);

  void LoadSettings();
  void SaveSettings();

  QString ImportFolder;
  bool Standalone = true;
  // The warning asked before the tables are replaced, for a caller that keeps some of them;
  // empty: every table is replaced and the warning says so.
  QString ReplaceWarning;
  // The tables whose rows stay on the server as they are, for a database that others write into
  // while it is copied (the users' tables of a network installation): never dropped, replaced or
  // filled from the folder. One the server lacks is made empty with the others; one whose columns
  // differ from the description is brought to them in place (AdaptTableLayout), just before the
  // copies replace the other tables. Empty: every table is replaced.
  QStringList KeptTables;
  // The last run began putting its copies in place of the tables: from then on a table may be
  // replaced although the run fails. Before, every table is as it was.
  bool TablesReplaced = false;
  // Asked right before the copies replace the tables (and the kept tables are adapted): false
  // ends the run with the text given (a "!!" key is shown translated and kept as FailureText),
  // nothing replaced. The copy into a server checks there that
  // it still holds its lock.
  std::function<bool(QString& failure)> MayReplaceTables;
  // Asked between the tables and every LockCheckMs while they are copied, until the replacement
  // begins: false stops the run at once with the text given (as MayReplaceTables), nothing
  // replaced. A copy into a server checks there that it still holds its lock, so that a run that
  // lost it does not go on copying beside the run that took it.
  std::function<bool(QString& failure)> MayGoOn;
  int LockCheckMs = kLockCheckMs;
  // The copies get names of this run's own (kImportStagingPrefix), where the driver can list the
  // tables: no other run writes into them or drops them, and the copies other runs left (killed,
  // or stopped for a lost lock) are dropped when this run begins, under its lock. Otherwise the
  // copies have the shared names, and a run that lost its lock leaves them to the run that took
  // it. Set by the copy into a server that other workstations' installations copy into too.
  bool OwnStagingNames = false;
  // Told when the replacement or a layout change begins to wait for other clients using tables,
  // and whenever the tables it waits for change; the tables' names (none: the server cannot tell
  // which).
  std::function<void(const QStringList& tables)> OnWaitingForTables;
  int ReplaceTryMs = kReplaceTryMs;
  int ReplaceWaitMs = kReplaceWaitMs;
  // Why the last run failed where it knows more than that it failed; else empty.
  QString FailureText;
  // The last run ended because a kept table's layout cannot be brought to the description
  // without a value changing (EOrlDbsLayoutRefused): its message, naming the table and columns;
  // the run replaced nothing. Empty otherwise.
  QString LayoutRefusal;
  // The last run ended because a table or marker of the installation's names on the server was
  // not made by it (EOrlDbsNotOwnTable): its message, naming it; the run changed nothing. Empty
  // otherwise.
  QString NotOwnRefusal;
  // What the last run's replacement left on the old tables that the administrator must make anew
  // (the driver's notes, in the log too).
  QStringList ReplaceNotes;

  TVQTitle* Titel = nullptr;
  QStackedWidget* Notebook = nullptr;
  QWidget* tshSettings = nullptr;
  QWidget* tshImport = nullptr;
  QWidget* PanelClient = nullptr;
  QWidget* PanelProgress = nullptr;
  TElFileNameEdit* DirectoryOutputPath = nullptr;
  TVQFloatSpinEdit* edtNewVersion = nullptr;
  QGroupBox* CheckBoxLogdatei = nullptr;
  TElFileNameEdit* FilenameEditLogdatei = nullptr;
  QCheckBox* cb_NoChecks = nullptr;
  QCheckBox* cbBreakAtMissingBlobs = nullptr;
  QCheckBox* cb_prio = nullptr;
  QListWidget* ListBoxLog = nullptr;
  QWidget* PanelPogressBars = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* Label2 = nullptr;
  QProgressBar* ProgressBar2 = nullptr;
  TVQButtonPanel* ButtonPanel = nullptr;

 private:
  // The run from the folder of DirectoryOutputPath, with the cancel flag as it stands.
  void startImport();
  void progress(qint32 position, qint32 maximum, const QString& text, bool& cancel);
  // Puts the copies in place after a complete run, or drops them. A replacement that fails or
  // gives up raises, the copies kept for the drop that follows.
  void finishCopies(bool putInPlace);
  // Replaces the tables by their copies at once, in tries of ReplaceTryMs while other clients use
  // them; false after a cancel, every table as it was. Raises when it may not replace or gave up.
  bool replaceTables(const QStringList& tables);
  // Raises the failure when MayReplaceTables says no.
  void checkMayReplace();
  // A replacement that failed on its way (`failure`) is made whole while the run may still replace
  // tables, on a new connection where the old one went: true when it was completed, every table
  // the new copy; false when undone, or left to the next run. TablesReplaced then says whether a
  // table may be the new copy.
  bool settleFailedReplacement(const QString& failure);
  // A replacement an earlier run left unfinished is made whole before anything else (its old
  // tables may be the only copy of a table).
  void settleLeftReplacement();
  // Settles what the server holds of a replacement, waiting while its rename still runs as the
  // replacement waits for the tables, telling whom it waits for; raises when it gave up or was
  // cancelled, nothing changed.
  TReplaceSettled settle();
  // The pattern of the prefixes of the copies of this run and of other runs.
  static QString copyPrefixPattern();
  // Drops the copies an earlier import left of the description's tables (a run killed on its
  // way); none is in use, the caller holds off other imports into the database.
  void dropLeftCopies(const TOrlDataBaseDescription& description);

  // Brings the kept tables the server has to the description's columns, each change in tries of
  // ReplaceTryMs while other clients use the table, as the replacement waits; each change goes
  // into the log. A refusal is noted in LayoutRefusal and passes on; a cancel while a change
  // waited ends it with Cancelled, the table as it was.
  void adaptKeptTables(const TOrlDataBaseDescription& description);
  // Runs attempt until it succeeds (true), in pauses of a third of ReplaceTryMs between the tries
  // while it says the tables are in use (false), telling whom it waits for; false after a cancel.
  // Raises with FailureText = gaveUp once ReplaceWaitMs have passed, and when the run may not go
  // on (MayGoOn). The time is the application's clock.
  // `waitingFor` replaces the tables in what the log is told, where they are no tables.
  bool tryWhileInUse(const std::function<bool()>& attempt, const std::function<QStringList()>& inUse, const QString& gaveUp,
                     const QString& waitingFor = QString());
  // Asks MayGoOn, at most every LockCheckMs unless now; raises its failure.
  void watchLock(bool now);
  // The staging prefix of this run's copies.
  QString Staging() const { return staging_; }

  TExchangeDialogFrame frame_;
  QString staging_ = QString::fromUtf16(kImportStagingPrefix);
  // The copies carry names of this run's own.
  bool ownStaging_ = false;
  // MayGoOn or MayReplaceTables said no.
  bool lockLost_ = false;
  qint64 lockCheckedAt_ = -1;
  QStringList copies_;
  // The tables the run replaces: the description's but the kept ones.
  QStringList replacing_;
  // The kept tables that the server had when the run began: the creation leaves them out.
  QStringList keptOnServer_;
};
