#pragma once
// The network database page: in a network installation it keeps the delivered project settings
// ("Orl_Net.vqk"), lets the user configure the catalogue's database in the network options wizard
// and, unless the target is an H2 database, exports the delivered database into XML exchange files
// and imports them into the target, with the transfer dialogs' progress embedded in the page.
//
// The copy replaces the target's catalogue tables only once the whole import succeeds (the import
// dialog works on prefixed copies); the users' tables of the target, which other workstations
// write into meanwhile, stay on the server with their rows (NetKeptUserTables). One copy goes into
// a database at a time: the page holds the server's lock for it, and waits for another
// installation's copy to end. The exchange files go only after a complete import, and then only
// the files the export wrote. Every failure is recorded in the install log, with where the
// target's tables stand after a failed import, and leads to the failure page, once per run; what
// the failed run made ("Orl_Net.vqk", the exchange files the export wrote) stays and is added to
// the log's file list, so that the uninstaller removes it.
//
// The unattended network installation runs the page without a window: the target comes from the
// installation configuration (inst_NetDatabase.h), and every question is answered by its default.

#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_InstallLog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class TExportDataBaseToXML;
class TImportDataBaseFromXML;
class TOrlConfigExe;
class TOrlConfigXML;
class TOrlDbsExe;
class TVQTitle;

// Run the options wizard and, when needed, the export; lParam: the unattended mode, 0 in the wizard.
inline constexpr int WM_NETDB_START_EXPORT = 1191;
// Run the import into the configured database.
inline constexpr int WM_NETDB_START_IMPORT = 1192;

class TCopyDbDLG : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TCopyDbDLG(QObject* owner);
  ~TCopyDbDLG() override;

  void ShowInHost(QWidget* host) override;
  void LayoutPage() override;
  void EnterPage() override;
  void TranslateTexts() override;
  // Stops the run at any moment: a running transfer is cancelled, the failure is recorded and the
  // failure page comes at once; nothing of the export and "Orl_Net.vqk" is deleted. Pressed before
  // the run began, the run ends at its start.
  void SetAbort(bool value) override;
  // The page and the forms it makes work on the installed project file and its database, never on
  // the installation configuration of the main window.
  TOrlConfig* GetConfig() override;
  TOrlDbs* GetDbs() override;

  // Message 1191; mode 0 runs the options wizard, another the configured target without a window.
  void StartExport(int mode = 0);
  // Message 1192.
  void StartImport();
  void ExportFinished();
  void ImportFinished();
  void AddError(const QString& text, const QString& path);
  void Fail();
  bool CreateExportFolder();
  void ShowTransferInfo();
  void CleanUp();

  // The options wizard: true when it ended with OK; it may change the export folder. By default
  // RunNetworkOptionsWizard; a test gives its own.
  std::function<bool(TCopyDbDLG& page, QString& exportFolder)> RunOptionsWizard;
  // The run's install log: the page adds its errors and the files it made; its own unless the
  // main window hands in the run's.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  bool Started = false;
  bool Importing = false;
  // The run took the failure path.
  bool Failed = false;
  QStringList ErrorPaths;
  QStringList ErrorTexts;
  QString ExportFolder;
  // The files the last export wrote: the only ones the clean-up removes from the export folder.
  QStringList ExportedFiles;
  // The exchange files this run's export made (none of those the folder held before): a failed
  // run records them in the install log's file list, for the uninstaller.
  QStringList WrittenFiles;
  // How long the import waits for another installation's copy into the same database.
  int TargetLockWaitMs;
  // How long the import waits for other clients using the catalogue's tables before it gives up
  // (TImportDataBaseFromXML::ReplaceWaitMs).
  int TablesWaitMs;
  TExportDataBaseToXML* ExportForm = nullptr;
  TImportDataBaseFromXML* ImportForm = nullptr;

  QWidget* Panelmain = nullptr;
  TVQTitle* VQTitle = nullptr;
  QLabel* lb_Message = nullptr;
  QLabel* Lb_Pfade = nullptr;
  QLabel* Lb_Database = nullptr;
  QWidget* PanelDlg = nullptr;

 protected:
  bool event(QEvent* event) override;

 private:
  bool unattended() const { return mode_ != 0; }
  // Opens the project's database with the login stored for it; false when it stays closed.
  bool openDatabase();
  void closeDatabase();
  // The database a connection left closed, for the failure's entry in the log: its type, its
  // server ("host:port") and the reason its driver gave, where the driver tells them.
  static QString unopenedDatabase(TOrlDbsExe& database);
  // The target as the log names it: its type, server and database ("type host:port/database").
  static QString targetName(TOrlDbsExe& database);
  // Opens a connection of its own to the target and takes the copy's lock there, waiting for
  // another installation's copy to end (TargetLockWaitMs); false, with the failure recorded, when
  // the target does not open, the wait ran out or an Abort came.
  bool lockTarget();
  // Ends the lock's connection: the server frees the lock with it.
  void unlockTarget();
  // One transfer, the export or the import: opens the target, shows what is moved and runs the
  // transfer unless an Abort came first, closes the target whatever happens, then runs
  // afterClose. False when the page failed meanwhile (an exception, an Abort, no database), with
  // the failure recorded.
  bool RunTransfer(const std::function<void()>& transfer, const std::function<void()>& afterClose);
  void takeBackPanels();
  // Adds files this run made to the install log's file list, so that the uninstaller removes them.
  void recordCreatedFiles(const QStringList& files);
  void runTarget(bool& result, QString& errorText);

  std::unique_ptr<TOrlConfigExe> project_;
  std::unique_ptr<TOrlDbsExe> database_;
  // The connection that holds the copy's lock on the target while the import runs.
  std::unique_ptr<TOrlDbsExe> lock_;
  // The page writes into InstallLog once its run has opened it.
  bool logOpen_ = false;
  // How many of ErrorPaths the log holds already: a failure appends only the newer ones, after
  // whatever others (the H2 service step, an earlier page) wrote meanwhile.
  qsizetype loggedErrors_ = 0;
  int mode_ = 0;
  // This run made "Orl_Net.vqk" (a file of that name from before is not this run's to record).
  bool deliveredCopied_ = false;
  // The run went on to the next page: an Abort has nothing more to stop.
  bool finished_ = false;
};
