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

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class TElFileNameEdit;
class TOrlDataBaseDescription;
class TVQButtonPanel;
class TVQFloatSpinEdit;
class TVQTitle;

// The prefix of the tables' copies while a whole database is imported.
inline constexpr char16_t kImportStagingPrefix[] = u"IMP_";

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
  // Puts the copies in place after a complete run, or drops them.
  void finishCopies(bool putInPlace);

  // Brings the kept tables the server has to the description's columns; each change goes into
  // the log.
  void adaptKeptTables(const TOrlDataBaseDescription& description);

  TExchangeDialogFrame frame_;
  QStringList copies_;
  // The kept tables that the server had when the run began: the creation leaves them out.
  QStringList keptOnServer_;
};
