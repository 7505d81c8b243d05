#pragma once
// The page that runs the medium's external installers (OrlExtInstallTypes.h).
//
// The user ticks the installers to run -- those that may not be skipped stay ticked -- and
// presses Start. For each ticked installer the page tests its requirements, finds its program on
// the medium (or copies the program's folder into the temporary folder first), builds its
// arguments from the parameter rows, starts it and waits for it. Failures go into the install
// log's "Error" and "Errortext" lists and set INSTERROR; after the first failure nothing more is
// started. The unattended installation runs the same installers without showing the page.
//
// Safety: a program named with an absolute path, or one whose path leaves the folder it is looked
// for in (the medium; for a CD set the installation folder, then its first disc), is refused. A
// Windows program (.exe, .msi, .bat, .cmd, or a file with the "MZ" mark) never runs here: the log
// gets a warning and the installation goes on. A shell script without its run bit runs through
// /bin/sh. The arguments are handed over as a vector, never through a shell. A program copied to
// the temporary folder first goes into a folder made new for it, of this user alone: whatever
// another user put at the name there is neither written into nor started from, and when no such
// folder can be made the log gets an error and nothing is started. A start from the medium
// installs into such a folder of its own as well. A program is started only from the medium,
// from a folder the run made, or from a place nobody but root or this user may write.
//
// The machine is never restarted: an installer that asks for a restart has the user told, and in
// an unattended run the log and standard error say that a restart is needed.

#include "config/store/OrlConfigDomXml.h"
#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_InstallLog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TOrlExtInstall;
class TVQTitle;

// The name of an external installer's copy in the installer temporary folder: "ExtInst", or
// "ExtInst.XXXXXX" beside whatever holds that name (installer/base/InstallTempFolder.h).
inline constexpr char kExternalInstallerCopyName[] = "ExtInst";
// The name of the folder a start from the medium installs the external installers into and
// keeps its install log in, in the installer temporary folder: "CD", or "CD.XXXXXX" beside
// whatever holds that name.
inline constexpr char kRunFromMediumFolderName[] = "CD";

// The page prepares itself once it is laid out.
inline constexpr int WM_INST_PREPARE_EXTERNAL_INSTALLERS = 1725;  // WM_USER + 701

class TInstExternDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TInstExternDlg(QObject* owner);
  ~TInstExternDlg() override;

  // ---- Called by the main window ----
  void SetMainWindow(TInstBaseForm* mainWindow) { SetHost(mainWindow); }
  // The page serves a start of the catalogue from the medium: INSTDIR becomes a folder made new
  // for this run in the temporary folder, of this user alone (kRunFromMediumFolderName), where
  // the install log starts empty; the folder is put on the delete list. When no such folder can
  // be made, INSTDIR stays, no log is written and no installer is started (RunFolderFailure).
  void PrepareRunFromMedium();
  // Why the last PrepareRunFromMedium made no folder; none when it made one.
  const std::optional<QString>& RunFolderFailure() const { return runFolderFailure_; }
  // The run's install log, into which the page writes its errors and warnings; its own unless the
  // main window hands in the run's.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  // ---- The page protocol ----
  void EnterPage() override;
  void LayoutPage() override;
  void TranslateTexts() override;

  // ---- The run ----
  // Message 1725: opens the install log, reads its error lists and makes the page ready.
  void PrepareInteractive();
  // Message 1726: as PrepareInteractive, without showing the page, then RunAllUnattended. A
  // failure on the way (an install log that cannot be opened) is recorded and sets INSTERROR.
  void RunUnattendedInstallers(int mode);
  void FillInstallerList();
  void UpdateButtons();
  bool AnySelected() const;
  bool AllSelectedSkippable() const;
  bool AnyRebootNeeded() const;
  void RunSelected();
  void RunInstaller(TOrlExtInstall& entry);
  // The requirement tests. Versions compare numerically (CompareVersions); an empty need is met.
  bool IEVersionMet(const QString& need) const;
  bool DotNetVersionMet(const QString& need) const;
  bool JavaVersionMet(const QString& need) const;
  bool WindowsVersionMet(const QString& need) const;
  // The program to start: path receives it (empty when the name is refused: an absolute one, or
  // one that leads out of its folder); false when it is refused or does not exist, or when the
  // folder for its copy cannot be made (CopyFailure tells why). A CD set's program in the
  // installation folder is taken only where nobody but root or this user may write
  // (platform/TrustedPath.h); elsewhere it counts as absent, with an info line saying why.
  bool FindInstaller(const TOrlExtInstall& entry, QString& path);
  // With CopyInstToTemp: every file below the program's folder is copied into a folder made new
  // for this copy in the temporary folder, of this user alone (kExternalInstallerCopyName), and
  // that folder is put on the delete list; the program's copy there, made executable. Empty when
  // no such folder can be made: CopyFailure tells why, and nothing is to be started. When a
  // file cannot be copied into it, or without CopyInstToTemp, the program on the medium.
  QString CopyInstallerToTemp(const TOrlExtInstall& entry);
  // Why the last FindInstaller or CopyInstallerToTemp made no folder for the copy; none when it
  // made one or needed none.
  const std::optional<QString>& CopyFailure() const { return copyFailure_; }
  // The parameter rows' variables and conditions.
  QString ResolveVariable(const QString& text) const;
  bool CheckCondition(const QString& text) const;
  // Records a failure (untranslated text) with its path in the install log and sets INSTERROR;
  // an unattended run tells it on standard error in the run's language.
  void AddError(const QString& text, const QString& path);
  void AddRequirementError(const QString& text, const QString& version, const QString& name);
  // Records an installer's exit code; INSTERROR stays as it is.
  void AddExitCodeError(const QString& text, const QString& value, const QString& path);
  // Records a warning in the log's lists "Warning" and "Warningtext"; the run goes on.
  void AddWarning(const QString& text, const QString& path);
  // Tells that a restart is needed; never restarts. False: the wizard goes on.
  bool AskReboot();
  // The Start button.
  void FinishRun();
  void RunAllUnattended();
  // The Skip button.
  void SkipClick();

  // ---- State ----
  bool Unattended() const { return unattended_; }
  bool ExitCodeFailed() const { return exitCodeFailed_; }
  bool Busy() const { return busy_; }
  bool Ready() const { return ready_; }
  bool Running() const { return running_; }
  bool RunsFromMedium() const { return runsFromMedium_; }
  const QStringList& ErrorPaths() const { return errorPaths_; }
  const QStringList& ErrorTexts() const { return errorTexts_; }
  // The command line of the installer started last, as text.
  const QString& LastCommandLine() const { return lastCommandLine_; }

  QWidget* Panelmain;
  TVQTitle* VQTitle;
  QLabel* lblText1;
  QLabel* lblText3;
  QGroupBox* CbGb_Installer;
  QList<QCheckBox*> InstallerItems;
  QWidget* PanBtn;
  QPushButton* Btn_weiter;
  QPushButton* Btn_cancel;

 protected:
  bool event(QEvent* event) override;

 private:
  void prepare(bool unattended);
  void enableProceedAndCancel();
  // Puts the button strip into the main window's navigation panel, or back into the page.
  void lendButtons(bool lend);
  // While the page's buttons serve the main window and a ticked installer may not be skipped,
  // the main window cannot be closed from its frame.
  void updateCloseLock();
  // Starts the program with its arguments and waits for its end; the exit code, or, when it
  // could not start, -1 with the reason.
  int startAndWait(const QString& program, const QStringList& arguments, QString& failure);
  void runProgram(const TOrlExtInstall& entry, const QString& path);
  void appendLogRow(const char* pathsName, const char* textsName, const QString& path, const QString& text,
                    QList<std::pair<QString, QString>>& unlogged);
  // Records the text (untranslated, as the log keeps it); standard error of an unattended run gets
  // told, the text in the run's language.
  void addError(const QString& text, const QString& told, const QString& path);
  // Records that no folder of its own could be made in the temporary folder, and why.
  void addFolderError(const QString& reason, const QString& path);
  void installerStarted();
  void installerFinished();
  void installerError(int exitCode, const QString& program, const QString& message);
  TOrlExtInstall* entryOf(int item) const;
  // Where the entry's program lies on the medium.
  QString programOnMedium(const TOrlExtInstall& entry) const;

  QVBoxLayout* bodyLayout_;
  QVBoxLayout* installerLayout_;
  bool unattended_ = false;
  bool exitCodeFailed_ = false;
  bool busy_ = false;
  bool ready_ = false;
  bool running_ = false;
  bool runsFromMedium_ = false;
  bool buttonsLent_ = false;
  QStringList errorPaths_;
  QStringList errorTexts_;
  QStringList warningPaths_;
  QStringList warningTexts_;
  // The rows added and not yet written to the log.
  QList<std::pair<QString, QString>> unloggedErrors_;
  QList<std::pair<QString, QString>> unloggedWarnings_;
  bool logOpen_ = false;
  QString lastCommandLine_;
  std::optional<QString> copyFailure_;
  std::optional<QString> runFolderFailure_;
};
