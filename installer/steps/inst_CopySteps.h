#pragma once
// The steps that surround the copying of a catalogue, written once for every copy page: the
// personal data folder, the backup of the installed project file, the user tables of an earlier
// installation carried over (exported before the copy, imported after it), the H2 service of a
// network installation stopped before the export and started after the import, the files the backup list names
// moved away, and the adjustments of the freshly copied project file.
//
// The user-table transfer and the H2 service come in as functions, so that a test can put its own
// in: the installer hands in OldUserTableTransfer. A transfer left empty only logs that the tables
// were not carried over; a service step left empty is the real set-up (inst_H2Service.h).

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TCopyRun;
class TInstallLog;
class TOrlConfig;
class TVQFortDLG;
struct TCopySurroundingSteps;

// The progress of a user-table transfer: position, text, maximum (-1: no total known).
using TUserTableProgress = std::function<void(int position, const QString& text, int maximum)>;

struct TUserTableTransfer {
  // Writes the earlier installation's user tables into a folder and returns it; empty when
  // nothing was written.
  std::function<QString(const QString& projectFile, const TUserTableProgress& progress)> ExportTables;
  // Recreates the user tables in the new installation's database from the folder; false when
  // they could not be carried over (the folder then stays for the next run).
  std::function<bool(const QString& projectFile, const QString& folder, const TUserTableProgress& progress)> ImportTables;
};

// The carry-over of an earlier installation's user tables through the database's exchange files:
// the transfer every copy page of the installer runs.
TUserTableTransfer OldUserTableTransfer();

// The H2 database service of a network installation, given the installation folder: stopped
// and removed before the export, set up anew (not started) after the copy, started after the
// import. The real set-up records its failures in the run's install log.
struct TH2ServiceSteps {
  std::function<void(const QString& installFolder)> Remove;
  std::function<void(const QString& installFolder)> Update;
  std::function<void(const QString& installFolder)> Start;
};

// Which copy page runs the steps: they differ in a few places.
enum class TCopyPageKind { Plain, CdSet };

// The state one copy run shares between its steps.
struct TCopyStepState {
  TCopyPageKind Kind = TCopyPageKind::Plain;
  // The installation folder of the run: every step works in it.
  QString InstallFolder;
  bool HasPreviousInstallation = false;
  // The earlier installation keeps its database on a server (PreviousDatabaseOnServer of the run).
  bool PreviousDatabaseOnServer = false;
  bool IsDraftdesk = false;
  // The export kind keeps no user tables: a tablet, a CD with tablet or the Java viewer's CD.
  bool ViewerWithoutUserTables = false;
  bool Aborted = false;
  // The folder the export wrote to; empty when none.
  QString UserTableFolder;
  // The run's install log, opened for the installation folder as the run began.
  TInstallLog* InstallLog = nullptr;
};

// The state of a copy run as the steps see it.
TCopyStepState CopyStepStateOf(const TCopyRun& run);

// Whether the installation's database, its user tables among them, lives on a database server
// rather than in H2 files of its own: its installed project file names another database type.
// False without a project file.
bool InstalledDatabaseOnServer(const QString& installFolder);
// The earlier installation's user tables are to be saved: there is one, its user tables live in
// its own H2 files, it is no Draftdesk installation, and the export kind is neither a tablet, a CD
// with tablet nor the Java viewer CD.
bool ShouldExportUserTables(const TCopyStepState& state);
// As the export, and the export wrote a folder and the copy was not aborted.
bool ShouldImportUserTables(const TCopyStepState& state);
// A network installation with an H2 database (DATANBANKALIAS "H2Database", SELECTMODE "2").
bool IsH2NetworkMode();
// An update in H2 network mode of an installation whose database the H2 service serves: the
// service is stopped before the export of the user tables and started after their import. Not for one whose database is on a
// server of another type: nothing would use the service.
bool ShouldRunH2ServiceSteps(const TCopyStepState& state);

// The personal data folder (PEROSONALDIR) stored for the user, when USELOCALPATH is set.
void StorePersonalDataFolder();
// The backups of the installed project file a day's runs write: <installFolder>/Orl_yyyymmdd.~wk
// for the first (number 1), Orl_yyyymmdd_<number>.~wk for the later ones.
QString ProjectBackupFile(const QString& installFolder, const QDate& day, int number = 1);
// Without an earlier installation: makes the state's installation folder. With one: copies the
// installed project file to the day's first backup name that is free, unless the plain page
// installs in CD mode or it is a Draftdesk installation. An existing backup is never overwritten:
// it may hold the user's project from before an update that a later run of the day (or the re-run
// of a killed one) has changed since. Every failure of the backup is ignored. The backup written,
// else empty.
QString BackupProjectFile(const TCopyStepState& state, const QDate& day);
// Saves the files of the backup list (BACKUPLIST) in the backup folder before the copy. A file the
// copy brings a new version of (a target of the lists) is copied there and stays under its name
// until the new version replaces it; one it brings none of is moved there. A file that is its
// new version already (the source's size and modification time) keeps the backup made before it
// was replaced.
void BackupFilesFromList(const QString& installFolder, const QStringList& sourceFiles, const QStringList& targetFiles);
// The folder that keeps the earlier H2 catalogue database when its user tables could not be
// exported: <installFolder>/QXData_yyyymmdd, or QXData_yyyymmdd_<number> when that is taken.
QString KeptH2DatabaseFolder(const QString& installFolder, const QDate& day, int number = 1);
// Moves the earlier installation's H2 catalogue database (DATA/QXData.* and its lobs folder) out of
// DATA into the day's free kept-database folder, so that the new database does not lie beside its
// remains. The folder, empty when there was nothing to move.
QString SetAsideOldH2Database(const QString& installFolder, const QDate& day);
// The H2 database files below the installation's DATA and LOCAL folders (QXData.*, QXLocal.* and
// what their lobs folders hold), full paths, sorted.
QStringList InstallationDatabaseFiles(const QString& installFolder);
// Adds the files to the install log's "Files", those not listed yet; failures are logged.
void RecordInUninstallLog(TInstallLog& log, const QStringList& files);
// The installed project file adjusted: no CD start, the local H2 folder in the installation (not
// for an H2 network installation of the plain page), and on a CD-set page the user's local
// database copied over; with keepUserDatabase a file of it that is in LOCAL already stays as it
// is. Nothing happens when the file is missing.
void AdjustInstalledProject(const QString& installFolder, TCopyPageKind kind, bool keepUserDatabase = false);
// For an H2 configuration: the local database files "QXLocal.*" of the source folder and the
// files of its "QXLocal.lobs.db" folder, copied into the target folder; with keepExisting a file
// the target folder has already is not copied. A failing copy raises.
void CopyLocalUserData(TOrlConfig& config, const QString& sourceFolder, const QString& targetFolder,
                       bool keepExisting = false);

// Shows a transfer's progress on the dialog: nothing while it is hidden; a report without a total
// runs the bar round 0..9999; every hundredth position lets the dialog take its input.
void ReportUserTableProgress(TVQFortDLG* dialog, int position, const QString& text, int maximum);
// The export of the earlier installation's user tables, with the progress dialog (when given),
// then, once the export is complete (a folder came back), the old H2 data files removed; when it
// is not, they are set aside (SetAsideOldH2Database) and keptDatabase names where.
// Without a transfer it only logs. The folder written; empty when the export is not complete.
QString ExportUserTablesStep(const QString& installFolder, const TUserTableTransfer& transfer, TVQFortDLG* dialog,
                             const QDate& day, QString* keptDatabase = nullptr);
// A database kept because its user tables could not be exported (SetAsideOldH2Database), named
// in the install log's "Error"/"Errortext" with INSTERROR set: the run has failed. Nothing
// without one.
void RecordKeptH2Database(TInstallLog& log, const QString& kept);
// The import of the exported tables into the new installation's database. A failed import is
// recorded in the install log's "Error"/"Errortext" and sets INSTERROR.
void ImportUserTablesStep(const QString& installFolder, TInstallLog& log, const TUserTableTransfer& transfer,
                          const QString& folder, TVQFortDLG* dialog);

// Where a transfer shows its progress dialog: the window to place it in, asked when the transfer
// begins; nullptr (or none given) transfers without a dialog, as the unattended run does.
using TTransferDialogParent = std::function<QWidget*()>;

// The steps of the plain copy, in its order, for the run's seam.
TCopySurroundingSteps PlainCopyPageSteps(TUserTableTransfer transfer, TH2ServiceSteps service,
                                         std::function<QDate()> today = [] { return QDate::currentDate(); },
                                         TTransferDialogParent dialogParent = {});
