#pragma once
// The copy page: installs the catalogue from a plain medium (a CD, a stick, a network share).
// Once shown it starts by itself: it builds the list of files from the install parameters,
// copies file by file under the file-compare rule, copies the tablet viewer's image cache,
// registers the COM servers among the copied files, records what it installed and what failed
// in the uninstall log, and switches the wizard to the success or the failure page list. The
// unattended installation drives the same page by its start message, without showing it.
//
// Each file lands whole or not at all (FileUtil.h: written beside the target under a temporary
// name, renamed over it when complete). Nothing is read from outside the medium's folder, and
// nothing is written outside the installation folder, whatever the medium's lists say: a file
// whose path leads elsewhere, through a link or otherwise, is refused and logged.

#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_InstallLog.h"

#include "foundation/base/ProgressControl.h"
#include "foundation/system/FileCopyPool.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class TCopyFileDLg;
class TVQProgressBar;
class TVQTitle;

// The steps around the copy: the backup of the installed project file, the user tables of an
// earlier installation carried over, the H2 service around the copy, the listed backups and the
// adjustments of the copied project file. They belong to the database layer and are filled in
// by whoever owns the page (the main window, a test); each one left empty only logs that it
// had nothing to do. An exception from a step ends the run, and the page list is not switched.
struct TCopySurroundingSteps {
  // Before the lists are built: the personal data folder, the project file's backup, the export
  // of the earlier installation's user tables, the stop of the H2 service in network mode.
  std::function<void(TCopyFileDLg&)> BeforeCopy;
  // After the lists are built, before the copy: the files BACKUPLIST names are moved away.
  std::function<void(TCopyFileDLg&)> BackupListedFiles;
  // After a copy that was not aborted: the installed project file adjusted, the H2 service
  // updated, the user tables imported.
  std::function<void(TCopyFileDLg&)> AfterCopy;
};

// The texts the page records in the uninstall log's "Errortext".
inline constexpr const char16_t* kCopyFailedText = u"!!Datei wird evt. von einem anderen Programm benutzt.";
inline constexpr const char16_t* kCopyAbortedText = u"!!Abbruch durch Benutzer!";

class TCopyFileDLg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TCopyFileDLg(QObject* owner);
  ~TCopyFileDLg() override;

  void EnterPage() override;
  void LayoutPage() override;
  void TranslateTexts() override;

  // The whole run, once per entry of the page. mode: the unattended mode number, 0 in the wizard.
  void StartCopy(int mode);
  // The file lists of the mode (SELECTMODE) into SourceFiles, TargetFiles and OcxFiles, the targets
  // below InstallFolder.
  void BuildFileLists();
  // Copies SourceFiles to TargetFiles and writes the uninstall log; after an abort it switches to
  // the failure page list.
  void RunCopy();

  bool Started = false;
  // The installation folder of the run, read once when the run begins; the lists, the copy and
  // every step around it work in it.
  QString InstallFolder;
  bool HasPreviousInstallation = false;
  bool IsDraftdesk = false;
  // The folder the user-table export wrote to; empty when none.
  QString UserTableFolder;
  QStringList OcxFiles;
  QStringList SourceFiles;
  QStringList TargetFiles;
  TCopySurroundingSteps Steps;
  // The install log of the run: opened for InstallFolder as the run begins; the copy and the
  // steps around it write into it. The page's own unless the installer hands in the run's.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();
  // The threads that copy small files ahead of the one being put in place; 0 copies every file
  // by itself, one after the other.
  int CopyThreads = FileCopyPool::DefaultThreads();
  // The last run had files to install and installed none of them: it ended as a failure without
  // the steps after the copy.
  bool NothingCopied = false;

  TVQTitle* VQTitle;
  QLabel* lblText1;
  QLabel* lblText2;
  TVQProgressBar* Bar1;
  QLabel* lbltext3;
  TVQProgressBar* Bar2;
  QWidget* pnlInfo;
  QLabel* lblsrcFile;
  QLabel* lblDestFile;

 protected:
  bool event(QEvent* event) override;
  // The start every copy run shares: marked started, shown as a window of its own when asked,
  // the installation folder taken, the lists emptied, the earlier installation looked for, the
  // steps before the copy run.
  void BeginCopyRun(bool ownWindow);
  // Runs a step around the copy; one left empty only logs that it had nothing to do.
  void RunSurroundingStep(const std::function<void(TCopyFileDLg&)>& step, const char* name);
  // The end of a run that installed nothing: the failure page list without the after-copy step.
  void EndFailedCopyRun();

 private:
  void showCopyNames(const QString& source, const QString& target);
  void switchPageList();
};

// Copies the tablet viewer's image cache: every file below sourceFolder that is missing in the
// target folder (empty: the viewer's shared cache folder of the machine, when the system has
// one), each target recorded whether copied or already there; existing files are never
// overwritten. True when there is nothing to copy or everything was copied; false at the first
// failure, and when there is no shared folder to copy into.
bool CopyImageCache(const QString& sourceFolder, const QString& targetFolder, QStringList& record, IProgressControl* bar);

// Whether the path, relative to the installation folder, names one of the user's own database
// files (the local H2 database "QXLocal" below DATA), which an update leaves alone unless their
// tables were exported to be carried over (UserTableFolder).
bool IsLocalUserDatabaseFile(const QString& relativePath);
// Whether the file is a lock file of an H2 database ("*.h2lck"), which a copy never installs.
bool IsH2LockFile(const QString& path);
