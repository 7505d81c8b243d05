#pragma once
// The copy of a catalogue from a plain medium into the installation folder, without a window: it
// builds the list of files from the install parameters, copies file by file under the
// file-compare rule (small files ahead on the copy pool), copies the tablet viewer's image cache,
// registers the COM servers among the copied files, records what it installed and what failed in
// the uninstall log, and runs the steps around the copy. The copy page drives it and shows its
// progress; the unattended installation runs it by itself. The CD set's archive is its second
// source (inst_CdSetCopyRun.h).
//
// Each file lands whole or not at all (FileUtil.h: written beside the target under a temporary
// name, renamed over it when complete). Nothing is read from outside the medium's folder, and
// nothing is written outside the installation folder, whatever the medium's lists say: a file
// whose path leads elsewhere, through a link or otherwise, is refused and logged.

#include "installer/base/inst_InstallLog.h"

#include "foundation/base/ProgressControl.h"
#include "foundation/system/FileCopyPool.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TCopyRun;

// The steps around the copy: the backup of the installed project file, the user tables of an
// earlier installation carried over, the H2 service around the copy, the listed backups and the
// adjustments of the copied project file. They belong to the database layer and are filled in
// by whoever owns the run (the main window, a test); each one left empty only logs that it had
// nothing to do. An exception from a step ends the run.
struct TCopySurroundingSteps {
  // Before the lists are built: the personal data folder, the project file's backup, the export
  // of the earlier installation's user tables, the stop of the H2 service in network mode.
  std::function<void(TCopyRun&)> BeforeCopy;
  // After the lists are built, before the copy: the files BACKUPLIST names are moved away.
  std::function<void(TCopyRun&)> BackupListedFiles;
  // After a copy that was not aborted: the installed project file adjusted, the H2 service
  // updated, the user tables imported.
  std::function<void(TCopyRun&)> AfterCopy;
};

// How a run shows what it does; every part may stay empty.
struct TCopyRunProgress {
  // The texts that name the file being copied and where it goes, each short enough for a line.
  std::function<void(const QString& source, const QString& target)> ShowNames;
  // The bar of the file being copied (large files only) and the bar of the whole run.
  IProgressControl* FileBar = nullptr;
  IProgressControl* TotalBar = nullptr;
  // Called after every file and while a large file is copied: a window takes its input here.
  std::function<void()> KeepResponsive;
};

// The texts a run records in the uninstall log's "Errortext".
inline constexpr const char16_t* kCopyFailedText = u"!!Datei wird evt. von einem anderen Programm benutzt.";
inline constexpr const char16_t* kCopyAbortedText = u"!!Abbruch durch Benutzer!";

class TCopyRun {
 public:
  TCopyRun();
  virtual ~TCopyRun();
  TCopyRun(const TCopyRun&) = delete;
  TCopyRun& operator=(const TCopyRun&) = delete;

  // The whole run: the state taken, the steps before the copy, the lists, the copy, the log, and
  // the steps after it unless the run was stopped or installed nothing.
  virtual void Run();
  // The file lists of the mode (SELECTMODE) into SourceFiles, TargetFiles and OcxFiles, the
  // targets below InstallFolder.
  void BuildFileLists();
  // Copies SourceFiles to TargetFiles and writes the uninstall log.
  void RunCopy();

  // Whether the run was asked to stop (StopRequested) or stopped itself (Stop).
  bool Aborted() const;
  void Stop() { stopped_ = true; }

  // The export kind's questions (the kinds of MakeCDExportTypes).
  bool IsTablet() const { return ExportKind == 3; }
  bool HasTablet() const { return ExportKind == 3 || ExportKind == 4; }
  // A tablet, a CD with tablet or the Java viewer's CD: the kinds that keep no user tables.
  bool ViewerWithoutUserTables() const;

  // ---- Given before the run ----
  // The installation folder of the run: the lists, the copy and every step around it work in it.
  QString InstallFolder;
  int ExportKind = 0;
  TCopySurroundingSteps Steps;
  // The threads that copy small files ahead of the one being put in place; 0 copies every file
  // by itself, one after the other.
  int CopyThreads = FileCopyPool::DefaultThreads();
  TCopyRunProgress Progress;
  // Asked file by file whether the run is to stop (the Abort button of a page).
  std::function<bool()> StopRequested;
  // The install log of the run: opened for InstallFolder as the run begins; the copy and the
  // steps around it write into it. The run's own unless its owner hands in the installation's.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  // ---- The run's state ----
  bool HasPreviousInstallation = false;
  // The earlier installation's database, user tables included, lives on a database server
  // (InstalledDatabaseOnServer), taken before the copy replaces its project file.
  bool PreviousDatabaseOnServer = false;
  bool IsDraftdesk = false;
  // The folder the user-table export wrote to; empty when none.
  QString UserTableFolder;
  QStringList OcxFiles;
  QStringList SourceFiles;
  QStringList TargetFiles;
  // The last run had files to install and installed none of them: it ended as a failure without
  // the steps after the copy.
  bool NothingCopied = false;
  // The last run was stopped during the copy and ended there, without the steps after it.
  bool EndedByStop = false;

 protected:
  // The start every run shares: the earlier installation looked for, the lists emptied, the
  // steps before the copy run.
  void Begin();
  // Runs a step around the copy; one left empty only logs that it had nothing to do.
  void RunSurroundingStep(const std::function<void(TCopyRun&)>& step, const char* name);
  void ShowNames(const QString& source, const QString& target);
  void KeepResponsive();
  // Registers the COM servers of OcxFiles unless the run was stopped; the first failure ends the
  // registration and its text is returned (none when every one was registered).
  std::optional<QString> RegisterOcxFiles();
  // Whether the target, at the path relative to the installation folder, is a file of the user's
  // own database that this update leaves alone (IsLocalUserDatabaseFile): an earlier installation
  // has it and its tables were not exported to be carried over.
  bool KeepsUserDatabaseFile(const QString& relativePath, const QString& target) const;

 private:
  bool stopped_ = false;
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
