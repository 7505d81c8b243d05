#pragma once
// The install parameters: the installer's working memory, shared by the main window, every page
// and every step. Each named entry holds a text value and a text flag; yes/no answers, states and
// the mode number live in the flag, names, paths and lists in the value. The fill from the
// configuration (ORLInstallCfg.h) writes them, the command-line switches and the pages change
// them, the copy, after-copy and exit steps read them.
//
// One store per run. The main window makes it and makes it the current one for as long as the
// run lasts (a test makes its own), because the parameters are read from dozens of places deep
// inside pages and steps that have no other way to reach the window; every getter below reads
// the current store. Only the user-interface thread uses it.
//
// Names compare exactly, letter case included, and keep their insertion order. A getter's
// default applies only to a missing entry: an entry with an empty text gives the empty text.
//
// Paths. The store knows the installer's folder, the folder of the medium the installer runs
// from. List parameters keep the medium's form, entries relative to a folder beginning with "\"
// ("\LOGO|\DATA"); the list getters join them onto real folders, where the delimiters take the
// folder's form.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class TInstCFGItem {
 public:
  QString Value;
  QString Flag;
};

class TInstCfgList {
 public:
  // installerFolder: the medium's folder, without a trailing delimiter.
  explicit TInstCfgList(const QString& installerFolder);
  TInstCfgList(const TInstCfgList&) = delete;
  TInstCfgList& operator=(const TInstCfgList&) = delete;

  // Adds the entry, or replaces the value and flag of the entry of that name.
  void SetInstallParam(const QString& name, const QString& value, const QString& flag);
  // True when the entry exists; LastValue and LastFlag then hold its value and flag.
  bool FindInstallParam(const QString& name);
  QString GetInstallParamValue(const QString& name, const QString& defaultValue) const;
  QString GetInstallParamFlag(const QString& name, const QString& defaultFlag) const;

  // The entries in insertion order.
  int Count() const { return int(entries_.size()); }
  const QString& Name(int index) const { return entries_[std::size_t(index)].first; }
  const TInstCFGItem& Item(int index) const { return entries_[std::size_t(index)].second; }

  const QString& InstallerFolder() const { return installerFolder_; }

  // The result of the last successful FindInstallParam.
  QString LastValue;
  QString LastFlag;

  // Failures recorded by RecordInstallError, item and text, that no install log holds yet.
  QList<std::pair<QString, QString>> PendingErrors;

 private:
  const TInstCFGItem* find(const QString& name) const;

  QString installerFolder_;
  std::vector<std::pair<QString, TInstCFGItem>> entries_;
};

// The current store; raises Exception "No install parameters" when there is none.
TInstCfgList& InstCfgList();
// Whether a store is current.
bool HasInstCfgList();

// Makes a store the current one while the scope lives; the one before comes back after it.
class TInstCfgListScope {
 public:
  explicit TInstCfgListScope(TInstCfgList& list);
  ~TInstCfgListScope();
  TInstCfgListScope(const TInstCfgListScope&) = delete;
  TInstCfgListScope& operator=(const TInstCfgListScope&) = delete;

 private:
  TInstCfgList* previous_;
};

// ---- The current store's entries ----------------------------------------------------------------

void SetInstallParam(const QString& name, const QString& value, const QString& flag);
QString GetInstallParamValue(const QString& name, const QString& defaultValue);
QString GetInstallParamFlag(const QString& name, const QString& defaultFlag);
// A failure found where no page keeps the install log (a helper, a step): sets INSTERROR, writes
// the text as a warning, and keeps item and text in the store's PendingErrors, which the run
// writes into the install log's Error and Errortext lists when it ends.
void RecordInstallError(const QString& item, const QString& text);

// The maker's support addresses, the defaults of the uninstall entry's links.
inline constexpr const char16_t* kMakerSupportWeb = u"https://www.korvane.example/support";
inline constexpr const char16_t* kMakerSupportEmail = u"support@korvane.example";
inline constexpr const char16_t* kMakerSupportPhone = u"+49 000 0000000";

// ---- Typed getters: the value (V) or the flag (F) with its default ------------------------------

QString GetSelectProjectFlag();     // F SELECTPROJECT, "0"
QString GetCopyModeFlag();          // F COPYMODE, "0"
QString GetInstallSvgFlag();        // F INSTALLSVG, "0"
QString GetUninstallHash();         // V UNINSTALLHASH, empty
QString GetSyncSprachenFlag();      // F SYNCSPRACHEN, "0"
// F NOVIEWERSPRACHDLG, "0"; on the way it records the product name of the catalogue program
// (APPEXENAME in the installer's folder) as APPPROGRAMNAMEFROMEEXE, and a Java-viewer catalogue,
// which has no viewer-language page, gives "0".
QString GetNoViewerSprachDlgFlag();
QString GetAppProgramNameFromExe();  // V APPPROGRAMNAMEFROMEEXE, empty
QString GetCopyright();              // V COPYRIGHT, empty
QString GetSelectMode();             // V SELECTMODE, "VOLL"
QString GetSelectModeNumber();       // F SELECTMODE, "0"
QString GetInstName();               // V INSTNAME, "Installprojekt Korvane"
QString GetInstNameCp();             // V INSTNAMECP, the same
QString GetInstTabletName();         // V INSTTABLETNAME, the same
QString GetInstTabletNameCp();       // V INSTTABLETNAMECP, the same
QString GetAppVersion();             // V APPVERSION, "0.00"
QString GetAppFullVersion();         // V APPFULLVERSION, "0.00"
QString GetAppTabVersion();          // V APPTABVERSION, "0.00"
QString GetAppTabFullVersion();      // V APPTABFULLVERSION, "0.00"
QString GetAppFullVersionHex();      // V APPFULLVERSIONHEX, "01000000"
QString GetAppTabFullVersionHex();   // V APPTABFULLVERSIONHEX, "01000000"
QString GetInstDir();                // V INSTDIR, "\\"
QString GetInstDirFlag();            // F INSTDIR (the exists marker), "vFalse"
QString GetLogFile();                // V LOGFILE, "Uninstall.log"
QString GetBlackListFile();          // V BLACKLISTFILE, "BlackList.txt"
QString GetBackupListFile();         // V BACKUPLISTFILE, "Backuplist.txt"
QString GetBackupPath();             // V BACKUPPATH, "\Backup"
QString GetWindowsProgPath();        // V WINDOWSPRPOGPATH, empty
QString GetPersonalDir();            // V PEROSONALDIR, the user's documents folder
QString GetAppExeName();             // V APPEXENAME, "Orl.exe"
QString GetAppTabletExeName();       // V APPTABLETEXENAME, "QXTablet.exe"
QString GetInstErrorFlag();          // F INSTERROR, "0"
QString GetPrgGroupName();           // V PRGGROUPNAME, "QUORVEX"
QString GetPrgLinkName();            // V PRGLINKNAME, "Parts catalouge"
QString GetPrgLinkTabletName();      // V PRGLINKTABLETNAME, "Parts tablet catalouge"
QString GetUserDokuLinkName();       // V USERDOKULINKNAME, "Quickstart"
QString GetUninstLinkName();         // V UNINSTLINKNAME, "Deinstallation ORL"
QString GetUninstPublisher();        // V UNINSTPUBLISHER, "Korvane GmbH"
QString GetUninstHelpLink();         // V UNINSTHELPLINK, the maker's support web address
QString GetUninstUpdateLink();       // V UNINSTUPDATELINK, the maker's support web address
QString GetUninstSupportLink();      // V UNINSTSUPPORTLINK, the maker's support e-mail address
QString GetUninstHelpPhone();        // V UNINSTHELPPHONE, the maker's support telephone number
QString GetUninstContact();          // V UNISTCONTACT, "Korvane Support"
QString GetUninstFileName();         // V UNINSTFILENAME, "VqUninstall.exe"
QString GetUserDocu();               // V USERDOCU, empty
QString GetMakeDesktopLinkFlag();    // F MAKEDESKTOPLINK, "0"
QString GetMakeHandbuchLinkFlag();   // F MAKEHANDBUCHLINK, "0"
QString GetMakeHandbuchGroupFlag();  // F MAKEHANDBUCHGROUP, "0"
bool IsMakeLinkFile();               // F MAKELINKFILE is "1"
QString GetAllUsersFlag();           // F ALLUSERS, "1"
QString GetCdSatzFlag();             // F CDSATZ, "0"
QString GetCdId();                   // V CDID, empty
QString GetDatanbankAlias();         // V DATANBANKALIAS, empty
QString GetProductId();              // V PRODUCTID, empty
QString GetInstCdVersion();          // V INSTCDVERSION, the current month as "mm/yyyy"
QString GetStartApp();               // V STARTAPP, "not defined"
QString GetStartAppTablet();         // V STARTAPPTABLET, "not defined"
QString GetStartAfterInstFlag();     // F STARTAFTERINST, "0"
QString GetAcrobatDir();             // V ACROBATDIR, "ACROBAT"
bool IsUseLocalPath();               // F USELOCALPATH is "1"
bool IsUpdateManager();              // F UPDATEMANAGER is "1"
QString GetExportTypeAlias();        // V EXPORTTYPEALIAS, empty
// ISDRAFTDESKINSTALL exists and its flag is "1".
bool IsDraftdeskInstall();

// V INSTSPRACHE; a missing entry is told in a message box and gives "de".
QString GetInstSprache();
// V INSTVIEWERSPRACHE; a missing entry is told and gives GetInstSprache().
QString GetInstViewerSprache();

// ---- List getters: the value split at "|" (an empty last part dropped) --------------------------

// These three tell a missing entry in a message box.
QStringList GetAvailLang();         // AVAILLANG
QStringList GetAvailLangViewer();   // AVAILLANGVIEWER
QStringList GetInstallModi();       // INSTALLMODI
QStringList GetNoUpdateList();      // NOUPDATELIST
QStringList GetNoCopyList();        // NOCOPYLIST
QStringList GetBlackList();         // BLACKLIST
QStringList GetBackupList();        // BACKUPLIST
// NOCOPYDIRLIST: every entry joined onto the installer's folder, all upper-cased.
QStringList GetNoCopyDirList();
// SRCDIRPROGLIST: "ROOT" (any case) is the installer's folder, every other entry is joined onto it.
QStringList GetSrcDirProgList();
// SRCDIRDATALIST: every entry joined onto the installer's folder, without the folders that
// GetNoCopyDirList holds (letter case ignored).
QStringList GetSrcDirDataList();
// LOCALTABLES with "*.*" after every entry.
QStringList GetLocalTables();

// ---- System and version parameters --------------------------------------------------------------

// The system folders, the system's version and the start values of INSTERROR, STARTAFTERINST,
// CDSATZ, SELECTPROJECT and COPYMODE.
void InitSystemParams();
// The operating system's major and minor version, "6.1".
QString GetWindowsVersionText();
// An integer text in upper-case hexadecimal with at least `digits` digits; "00" for any other text.
QString IntTextToHex(const QString& text, int digits);
// Reads the file version of the program into the version parameters (the tablet program's
// when the file is named as APPTABLETEXENAME). caption becomes the translated "!!Version",
// followed by major.minor when the file has a version. False, and nothing written, when it has
// none.
bool ReadVersionParams(const QString& path, QString& caption);

// ---- Install modes ------------------------------------------------------------------------------

struct TInstMode {
  const char16_t* Id;
  const char16_t* Caption;
};
inline constexpr TInstMode TInstModes[] = {
    {u"VOLL", u"!!Voll"}, {u"CD", u"!!Benutzer"}, {u"NETZWERK", u"!!Netzwerk"}, {u"SVG", u"!!SVG"}, {u"FREI", u""}};
// The caption of a mode 0 to 4 (a "!!" text), else empty.
QString GetInstallModeCaption(int index);
// The index of the mode with exactly that id, else -1.
int IndexOfInstallMode(const QString& id);

// ---- Paths ------------------------------------------------------------------------------------

// The folder followed by an entry written the medium's way ("\LOGO\PRINT", or "LOGO"): the
// entry's delimiters take the folder's form, with one delimiter between the two.
QString JoinInstallPath(const QString& folder, const QString& entry);
// The first file of that name directly in the folder, letter case ignored, tried as written and
// then without ".exe" (programs named as on Windows); empty when there is none.
QString FindProgramFile(const QString& folder, const QString& name);

// ---- The installation folder --------------------------------------------------------------------

// The path of a name from a list of the medium below a folder: the name's leading "\" or "/"
// marks it as relative, its delimiters take the folder's form. Empty for a name that may not be
// used there: an empty or blank name, an absolute one (a drive, a network path, or two leading
// delimiters), one with a ".." part, one that names the folder itself, and one that leads
// through a symbolic link. The medium's lists are data from outside, and the installer runs with
// the rights to change any file.
QString PathBelowFolder(const QString& folder, const QString& name);
// The installation folder as the installer keeps it, whoever wrote it (the configuration, a
// switch, the destination page): no trailing delimiter, no "." part and no empty part between two
// delimiters, in the delimiter form it came in; a root stays a root ("/"), a network path keeps
// its two leading delimiters. ".." parts stay: such a folder is refused, never resolved.
QString NormalizeDestination(const QString& path);

// Why a folder may not be installed into. The check answers for the folder as written and, where
// a link on the way leads elsewhere, for where it leads.
enum class TDestinationRefusal {
  None,
  // A ".." part: the folder lies wherever the text above it leads, typically outside.
  LeadsUpward,
  // The file system's root, the system root, or a folder directly below either.
  TopFolder,
  // Below the system's own folders (/usr, /etc, /bin, ...), and not below the programs folder.
  SystemFolder,
  // In a run as root: another user, or every user, may change the folder or a folder above it (or,
  // while the folder does not exist, the nearest existing folder above it): it or one of them is
  // not to be trusted (platform::untrustedReason). Whoever may change a folder may put links and
  // files into it that root's writes would follow, or swap what root made there. What lies inside
  // an existing installation folder (the database service's own folders) is not asked.
  OthersMayChange,
};
// untrusted, when given, receives the words of platform::untrustedReason for OthersMayChange.
TDestinationRefusal CheckDestination(const QString& path, QString* untrusted = nullptr);
// The message of a refusal, a "!!" text to translate; empty for None.
QString DestinationRefusalText(TDestinationRefusal refusal);
// Why the folder may not be installed into, translated, as a user is to read it: the refusal's
// text and, where others may change it, the folder at fault with its owner or mode and what to do.
// Empty when the folder may be installed into.
QString DestinationRefusalMessage(const QString& path);

// Makes the folder (a file-system path) with every missing parent. `made` receives the folders
// made, the deepest last, so that they can be removed again; false when the folder could not be
// made (what was made is removed again).
bool MakeFolders(const QString& fileSystemPath, QStringList& made);
// Removes the folders MakeFolders made, deepest first; a folder that has something in it stays.
void RemoveMadeFolders(const QStringList& made);
// Whether files can be installed into the folder: an absolute local path that exists as a folder
// or can be made, and in which a file can be made. Whatever the test made is removed again.
bool CanInstallIntoFolder(const QString& path);

// The installation folder as a folder that may be changed: an absolute, existing folder that is
// not the file system's root; empty otherwise.
QString ExistingInstallFolder(const QString& installFolder);
// PathBelowFolder for a name of a medium's list, which may differ in letter case from the file it
// means: the existing entry found without regard to case (the name as given when there is none),
// under the same refusals.
QString ListedPathBelowFolder(const QString& folder, const QString& name);
// What becomes of one listed file that exists: moved into the backup folder (copied there, then
// deleted), only copied there (it stays under its name), or left as it is.
enum class TListedFileBackup { Move, Copy, Keep };
// Chooses for a listed file (its path) and its place in the backup folder.
using TListedFileChoice = std::function<TListedFileBackup(const QString& file, const QString& backup)>;
// Moves the named files of the installation folder into the backup folder (BACKUPPATH) -- or
// does what choose says for each --, and with removeFolders deletes the named folders (names
// without an extension) with everything below. Names are found without regard to letter case
// (ListedPathBelowFolder). Names that PathBelowFolder refuses are skipped with a log line and set
// INSTERROR; nothing outside the installation folder is touched and the folder itself is never
// deleted. Failures of one name are ignored.
void BackupListedFiles(const QString& installFolder, const QStringList& names, bool removeFolders,
                       const TListedFileChoice& choose = {});
// The bytes of the files matching the mask below folder\DATA, at any depth, without the
// excluded files and folders (FindFilesExA); 0 when either exclusion list is missing.
qint64 GetDataFolderSize(const QString& folder, const QString& mask, const QStringList* excludedFiles,
                         const QStringList* excludedFolders, QStringList* upperList);
// For the database type "H2Database": deletes the catalogue's H2 data files of the installation
// folder's DATA folder and its large-object folder.
void DeleteH2DataFiles(const QString& installFolder, const QString& databaseType);
// An earlier installation is in the folder: it exists (or INSTDIR's flag says so) and holds its
// uninstall log (LOGFILE).
bool IsPreviousInstallation(const QString& installFolder);
