#pragma once
// The installer's main window: it makes every long-lived object of a run, chooses and opens the
// installation configuration, restarts a CD set from a temporary copy, fills the install
// parameters, makes the wizard pages and applies the command-line switches; then it runs the
// wizard -- the host side of the page protocol (inst_BaseForm.h): the page lists of each phase,
// the page host and the navigation buttons.
//
// Making the window does nothing but build its controls; FormCreate runs the start-up, and
// FormShow, when the window is first shown, the start screen and the first page. A run that
// ends before the wizard (no configuration, the restart from a temporary copy, an unattended
// installation) leaves the window Terminating, and the program ends without showing it.

#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/main/InstallExitCode.h"

#include "installer/pages/inst_VqIntroSpDLG.h"
#include "installer/steps/inst_CopySteps.h"
#include "platform/ProcessLauncher.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class TInstCfgList;
class TInstCfgListScope;
class TOrlConfigExe;
// The database layer's database object; the window holds none until that layer joins the build.
class TOrlDbsExe;
class TOrlExtInstList;
class TSysHotKey;
class TVQLPluginManager;

// The wizard's pages by their role, in the order the window creates them.
enum class TWizardPage {
  StartScreen,
  Welcome,
  ViewerSprache,
  ViewerOptionen,
  Svg,
  Licence,
  SelectDest,
  Mode,
  VolCheck,
  CopyFile,
  AfterCopy,
  Good,
  Bad,
  Extern,
  CopyDb,
  CdCopyFile,
};
inline constexpr int kWizardPageCount = int(TWizardPage::CdCopyFile) + 1;

class TOrlInstallForm;
// Makes the page of a role, owned by the main window.
using TWizardPageFactory = std::function<TInstBaseForm*(TOrlInstallForm& owner)>;
using TWizardPageFactories = std::array<TWizardPageFactory, kWizardPageCount>;
// The pages this program has; a role without a factory has no page, and the wizard goes on
// without it.
TWizardPageFactories DefaultWizardPageFactories();

// Where the installer runs from and how it was started. A test gives its own medium folder,
// arguments and pages.
struct TInstallerStart {
  // The installer's folder: the medium, with the configuration beside the program.
  QString programFolder;
  // The running program; its name without folder and extension names the language libraries,
  // and a temporary copy of a CD set is started under the same name.
  QString programFile;
  // Where the language libraries lie; empty: the program's folder.
  QString languageFolder;
  // The program's arguments, the program itself not included.
  QStringList arguments;
  TWizardPageFactories pages;

  // The running program, its folder and arguments, and its pages.
  static TInstallerStart OfRunningProgram();
};

// The window's title while no configuration names the installation.
inline constexpr const char16_t* kInstallerTitle = u"Korvane - Install";

// Whether a program argument names the configuration: it is neither empty, nor a mode number,
// nor a switch. A switch begins with "-"; one that begins with "/" is a switch only when it is a
// switch of the installer and no existing file or folder has its name, for on this system that
// is how an absolute path begins.
bool IsConfigArgument(const QString& argument);
// The configuration to open: the last argument that names it (IsConfigArgument) and an existing
// file, with its absolute path, else "Orl.vqk" beside the program, else "Install.cfg" there (the
// names of the medium's files compared without regard to case); empty when there is none.
QString ChooseConfigFile(const QString& programFolder, const QStringList& arguments);
// An argument naming a configuration that cannot be read, and why.
struct TUnreadableConfigArgument {
  // Empty when every such argument names a readable file.
  QString argument;
  QString reason;
};
// The first argument that names the configuration (IsConfigArgument) but no readable file: a
// mistyped path, a folder. The run must not go on with another configuration or the defaults.
TUnreadableConfigArgument UnreadableConfigArgument(const QStringList& arguments);
// The arguments that ask for unattended installations: the integer texts, in order.
QList<int> UnattendedModes(const QStringList& arguments);

// The folder of a CD set's temporary copy, "INSTTMP" or "INSTTMP.XXXXXX" in the installer temporary
// folder, made, recognised and removed as installer/base/InstallTempFolder.h makes, recognises and
// removes the installer's own folders there.
QString MakeInstallTempCopyFolder();
bool IsInstallTempCopyFolder(const QString& folder);
bool RemoveInstallTempCopy(const QString& folder);
// Runs a program for the desktop user: under sudo or pkexec as the user who asked for the
// installer, never as root for them.
platform::StartedProcess StartForDesktopUser(platform::ProcessStart start);

class TOrlInstallForm : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TOrlInstallForm(TInstallerStart start = TInstallerStart::OfRunningProgram());
  ~TOrlInstallForm() override;

  // ---- Start-up ----
  void FormCreate();
  // Once the window is shown: the start screen, then the first page.
  void FormShow();
  void ShowStartScreen();
  void StartFromMedium();
  void StartIntranet();
  // A CD set that does not run from its temporary copy yet: copies itself there and arranges the
  // copy's start at the end of this run. True when the run is to end for that.
  bool CheckCdSetRestart();
  void CopyInstallerToTemp();
  // The set's temporary copy (its marked configuration names the medium): the Java runtime is
  // looked for beside the medium, not beside the copy.
  void LookForJavaBesideTheMedium();
  void ApplyLanguageSwitch();
  void ApplyLocalPathSwitch();
  // "-INSTALLPATH:" names the installation folder; one that cannot be used is kept as written, for
  // the run to refuse it with its reason, never replaced by the configured folder.
  void ApplyInstallPathSwitch();
  // Whether the folder can be created: an absolute path whose folders can be made (the last one
  // is removed again, the parents made on the way stay).
  static bool CanCreateFolder(const QString& path);
  void SyncViewerLanguage(const QString& code);
  void UpdateCaption();
  void SetCopyrightText(const QString& text);
  void CenterPageHost();
  // Translates the window again (after a language change of the start screen).
  void Retranslate();
  // The hot key's handler: index 0 shows or hides the "Details" button.
  void ToggleDetailsButton(QObject* sender, int index);
  // The "Details" button: the window with every install parameter.
  void Button1Click();
  // Brings the window to the front (a later start of the installer asks for it).
  void RaiseWindow();
  // The unattended installation of a mode number: the volume check decides, then the copy, the
  // after-copy work and the external installers run, driven by their pages' messages without a
  // page being shown. Its outcome goes into ExitCode (TInstallExitCode says what each code means;
  // a folder CheckDestination refuses ends it with CouldNotRun before anything is written, the
  // reason on standard error). Messages that no page records (the dialog service's, the
  // installer's warnings) go to standard error and into the install log.
  virtual void RunUnattended(int mode);
  // Enters every page of the current list, in list order.
  void EnterAllPages();

  // ---- The wizard ----
  void CreateWizardPages();
  // Makes the page of the role unless that was tried already.
  TInstBaseForm* makePage(TWizardPage role);
  void BuildFirstPageList();
  void BuildSuccessPageList() override;
  void BuildFailurePageList(bool skipAfterCopy) override;
  void ShowExtInstallerPageOnly();
  void ShowCurrentPage();
  void HideAllPages();
  void GoNextPage();
  void GoPreviousPage();
  void GoFirstPage();
  void UpdateNavButtons(int index);
  void SetNavButtonState(int code, bool value, bool value2) override;
  void SetNavButtonCaption(int button, const QString& caption) override;
  void TranslateTexts() override;
  void NextPage() override { GoNextPage(); }
  void CloseInstaller() override { CancelBtnClick(); }
  void SetCloseLocked(bool locked) override { closeLocked_ = locked; }
  bool CloseLocked() const { return closeLocked_; }
  void ShowInHost(QWidget* host) override;
  void LayoutPage() override { CenterPageHost(); }
  void BeginBusy() override { ++busy_; }
  void EndBusy() override { --busy_; }
  bool Busy() const { return busy_ > 0; }

  // The navigation buttons; while a step is busy, Back, Proceed and Cancel are ignored.
  void BackBtnClick();
  void ProceedBtnClick();
  void BreakBtnClick();
  // Starts what the success page asked for, then closes the window, also when a start failed.
  void CancelBtnClick();
  // Runs the catalogue from the medium instead of installing it, then closes.
  void RunFromSource() override;
  // The catalogue and tablet programs the close starts (StartCatalogue, StartTablet), each with
  // its own arguments.
  QList<platform::ProcessStart> CatalogueStarts();
  // The close: marks the removal of a CD set's temporary copy.
  void FormClose();
  // The end of the window's life: the temporary copy (when marked and run from), the delete list
  // and the external installers' work folder. Runs once; the destructor runs it too.
  void FormDestroy();
  bool RemoveTempCopyAtExit() const { return removeTempCopyAtExit_; }

  // ---- Owner-chain answers ----
  TOrlConfig* GetConfig() override;
  TVQLPluginManager* GetLanguagePlugins() override;
  TOrlExtInstList* GetExtInstallers() override { return ExtInstallers; }
  QStringList* GetDeleteFileList() override { return &DeleteFileList; }
  QWidget* GetNavigationPanel() override { return pnlNav1; }
  int GetExportKind() override { return ExportKind; }

  // ---- State ----
  bool Terminating() const { return terminating_; }
  // The process's exit code (a TInstallExitCode): Installed, or the worst code a run reported.
  int ExitCode() const { return exitCode_; }
  bool RunCopyAtExit() const { return runCopyAtExit_; }
  const QString& TempCopyDir() const { return tempCopyDir_; }
  // The temporary copy's installer with this run's switches and numbers, and the copy's marked
  // configuration as its configuration; an empty program when no restart is arranged.
  platform::ProcessStart TempCopyRestart() const;
  // Starts TempCopyRestart detached; false when nothing was started.
  bool StartTempCopy() const;
  // Runs TempCopyRestart and waits for it: the exit code of the copy's run, -1 when nothing was
  // started. An unattended run passes the copy's code on as its own.
  int RunTempCopy() const;
  const QString& CaptionText() const { return captionText_; }
  // The page of the role, made when first asked for (an unattended run makes only the pages it
  // drives); nullptr when the program has no such page or it cannot be made.
  TInstBaseForm* Page(TWizardPage role);
  TDlgList* DlgList() const { return dlgList_.get(); }
  TInstCfgList* Parameters() const { return parameters_.get(); }

  // The window's objects.
  std::unique_ptr<TOrlConfigExe> Config;
  TOrlDbsExe* Dbs = nullptr;
  TVQLPluginManager* LanguagePlugins = nullptr;
  TSysHotKey* HotKey = nullptr;
  TOrlExtInstList* ExtInstallers = nullptr;
  QStringList DeleteFileList;
  int ExportKind = 0;
  // How the copy page carries the user tables of an earlier installation over; empty: they are
  // not carried over, and the copy leaves the earlier user database files in place.
  TUserTableTransfer UserTables = OldUserTableTransfer();
  // The install log of the run, handed to every page that writes into it (the copy pages and the
  // steps around the copy, the external installers, the SVG viewer, the network database) and
  // written by the unattended run's messages.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  // The window's controls.
  QWidget* PanelMain;
  QLabel* PanelMainCaption;
  QLabel* lb_Titel;
  QWidget* Paneldlg;
  QWidget* pnl_snap;
  QWidget* pnlNav1;
  QWidget* ElPanel2;
  QWidget* Bevel1;
  QLabel* lb_version;
  QLabel* lb_Copyright;
  QWidget* ElPanel1;
  QPushButton* Button1;
  QPushButton* BreakBtn;
  QPushButton* BackBtn;
  QPushButton* ProceedBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* event) override;
  // Ignored while the close is locked (SetCloseLocked).
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The run cannot go on: the reason goes to standard error (and, interactively, into an error
  // box when told), the exit code becomes CouldNotRun and the window terminates.
  void failStart(const QString& reason, bool tellUser);
  bool unattended() const;
  bool hasExtInstallers() const;
  // Adds the page of the role, when it exists, with the window as its host.
  void addPage(TWizardPage role);
  // An empty list of the next phase, whose first page is not shown yet.
  void restartPageList();
  // The after-copy step runs at once, before any further page.
  void runAfterCopyStep();
  // How the copy of an unattended run ended.
  enum class TUnattendedCopyEnd {
    Installed,
    // Not one file: nothing after the copy runs.
    NothingInstalled,
    // Stopped on its way (a disc not found, the Abort button): it ended on the failure list, whose
    // after-copy step has run; nothing else after the copy runs.
    Stopped,
  };
  // The copy of an unattended run, from the medium or the CD set's archive, without the copy
  // pages (a mode that shows its copy lends the page's window).
  TUnattendedCopyEnd runUnattendedCopy(int mode, bool cdSet);
  void setMessageHook(bool installed);
  // Runs a navigation action unless a step is busy.
  void navigate(const std::function<void()>& action);

  TInstallerStart start_;
  std::array<TInstBaseForm*, kWizardPageCount> pages_{};
  std::array<bool, kWizardPageCount> pageTried_{};
  // Pages are made from the configuration: not before it is open.
  bool pagesAllowed_ = false;
  // The start screen's language choice, made without the screen when the run shows none.
  std::optional<TStartLanguages> startLanguages_;
  std::unique_ptr<TOrlExtInstList> extInstallers_;
  std::unique_ptr<TInstCfgList> parameters_;
  std::unique_ptr<TInstCfgListScope> parametersScope_;
  std::unique_ptr<TDlgList> dlgList_;
  QString captionText_;
  QString tempCopyDir_;
  QString tempCopyConfig_;
  // Why no temporary copy could be made; empty when it was, or when nothing was to be copied.
  QString tempCopyFailure_;
  // Warnings told before the first unattended run, for its install log.
  QStringList startWarnings_;
  int exitCode_ = ExitCodeValue(TInstallExitCode::Installed);
  int busy_ = 0;
  bool terminating_ = false;
  bool runCopyAtExit_ = false;
  bool removeTempCopyAtExit_ = false;
  bool destroyed_ = false;
  // A page wants the window kept open: closing it from its frame does nothing.
  bool closeLocked_ = false;
  bool messageHook_ = false;
  bool ownsPluginManager_ = false;
  TVQLPluginManager* previousPluginManager_ = nullptr;
};
