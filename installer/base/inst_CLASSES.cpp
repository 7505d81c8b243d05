/*
 * Keeps the run's install parameters in a TInstCfgList of named value-and-flag entries, made
 * current by a TInstCfgListScope. Typed getters read the entries and supply a default for each
 * missing one, and every getter throws when no store is current. List parameters are "|"-separated
 * values; folder lists are joined onto the installer's folder and matched to the medium's letter
 * case. Around the store sit the checks and file work on the installation folder: where a
 * destination may lie, making and probing folders, and backing up or deleting listed files below
 * it.
 */
#include "installer/base/inst_CLASSES.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"

#include "platform/PathConvention.h"
#include "platform/SystemInfo.h"
#include "platform/SystemRoot.h"
#include "platform/TrustedPath.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>

#include <iterator>

Q_LOGGING_CATEGORY(lcInstallParams, "korvane.install")

namespace {

// The run's store; see the header for why there is one.
TInstCfgList* currentList = nullptr;

// The select mode's value when SELECTMODE is missing.
const QString kVoll = QStringLiteral("VOLL");

// Goes through InstCfgList(), so without a current store it throws rather than returning the
// default.
QString value(const char* name, const QString& defaultValue) {
  return InstCfgList().GetInstallParamValue(QLatin1String(name), defaultValue);
}

QString flag(const char* name, const QString& defaultFlag) {
  return InstCfgList().GetInstallParamFlag(QLatin1String(name), defaultFlag);
}

// A missing entry reads as "0", so only an entry whose flag is exactly "1" gives true.
bool flagIsOne(const char* name) { return flag(name, QStringLiteral("0")) == QLatin1String("1"); }

// The value split at "|", without an empty last part.
QStringList splitList(const QString& text) {
  // "a|b|" gives ["a","b"], and "" gives an empty list because its single empty part is dropped;
  // an empty part in the middle, as in "a||b", stays.
  QStringList items = text.split(QLatin1Char('|'));
  if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
  return items;
}

// The list of a parameter; a missing entry gives an empty list, told in a message box when a
// text is given.
QStringList listOf(const char* name, const char* missingMessage = nullptr) {
  TInstCfgList& list = InstCfgList();
  if (!list.FindInstallParam(QLatin1String(name))) {
    if (missingMessage != nullptr) ShowInformation(QLatin1String(missingMessage));
    return {};
  }
  // LastValue was set by the FindInstallParam call just before, so the two must stay adjacent.
  return splitList(list.LastValue);
}

QString installerFolder() { return InstCfgList().InstallerFolder(); }

// Each entry that is not the installer's folder itself, joined onto it.
QStringList joinedOntoInstallerFolder(const QStringList& entries) {
  const QString folder = installerFolder();
  QStringList joined;
  // An entry equal to the folder itself is kept unjoined, which keeps the ROOT entry of
  // GetSrcDirProgList from being doubled.
  for (const QString& entry : entries) joined << (entry == folder ? entry : JoinInstallPath(folder, entry));
  return joined;
}

// A parameter's name in the language the message boxes of the store use: English, untranslated.
QString languageMissingText(const char* what) {
  return QStringLiteral("No %1  defined!\n\r   use German for default").arg(QLatin1String(what));
}

}  // namespace

// ---- TInstCfgList -------------------------------------------------------------------------------

TInstCfgList::TInstCfgList(const QString& installerFolder) : installerFolder_(installerFolder) {}

// Linear search in insertion order with an exact, case-sensitive name match; SetInstallParam keeps
// names unique, so the first match is the only one.
const TInstCFGItem* TInstCfgList::find(const QString& name) const {
  for (const auto& entry : entries_)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

void TInstCfgList::SetInstallParam(const QString& name, const QString& value, const QString& flag) {
  // An existing entry gets both its value and its flag replaced, so a caller that sets only one
  // must pass the other again.
  if (auto* item = const_cast<TInstCFGItem*>(find(name))) {
    item->Value = value;
    item->Flag = flag;
    return;
  }
  entries_.push_back({name, TInstCFGItem{value, flag}});
}

// LastValue and LastFlag are left untouched when the name is missing, so they are only meaningful
// after a true return.
bool TInstCfgList::FindInstallParam(const QString& name) {
  const TInstCFGItem* item = find(name);
  if (item == nullptr) return false;
  LastValue = item->Value;
  LastFlag = item->Flag;
  return true;
}

QString TInstCfgList::GetInstallParamValue(const QString& name, const QString& defaultValue) const {
  const TInstCFGItem* item = find(name);
  return item != nullptr ? item->Value : defaultValue;
}

QString TInstCfgList::GetInstallParamFlag(const QString& name, const QString& defaultFlag) const {
  const TInstCFGItem* item = find(name);
  return item != nullptr ? item->Flag : defaultFlag;
}

TInstCfgList& InstCfgList() {
  // Every getter and setter in this file reaches the store through here, so all of them throw when
  // no scope is active.
  if (currentList == nullptr) throw Exception(QStringLiteral("No install parameters"));
  return *currentList;
}

bool HasInstCfgList() { return currentList != nullptr; }

// Remembers the store that was current and restores it on destruction, so scopes nest when they
// end in reverse order.
TInstCfgListScope::TInstCfgListScope(TInstCfgList& list) : previous_(currentList) { currentList = &list; }

TInstCfgListScope::~TInstCfgListScope() { currentList = previous_; }

void SetInstallParam(const QString& name, const QString& value, const QString& flag) {
  InstCfgList().SetInstallParam(name, value, flag);
}

// Logs the text, raises the INSTERROR flag to "1" so GetInstErrorFlag reports it, and queues the
// item with its text in PendingErrors.
void RecordInstallError(const QString& item, const QString& text) {
  qCWarning(lcInstallParams).noquote() << text;
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
  InstCfgList().PendingErrors.append({item, text});
}

QString GetInstallParamValue(const QString& name, const QString& defaultValue) {
  return InstCfgList().GetInstallParamValue(name, defaultValue);
}

QString GetInstallParamFlag(const QString& name, const QString& defaultFlag) {
  return InstCfgList().GetInstallParamFlag(name, defaultFlag);
}

// ---- Typed getters ------------------------------------------------------------------------------

QString GetSelectProjectFlag() { return flag("SELECTPROJECT", QStringLiteral("0")); }
QString GetCopyModeFlag() { return flag("COPYMODE", QStringLiteral("0")); }
QString GetInstallSvgFlag() { return flag("INSTALLSVG", QStringLiteral("0")); }
QString GetUninstallHash() { return value("UNINSTALLHASH", QString()); }
QString GetSyncSprachenFlag() { return flag("SYNCSPRACHEN", QStringLiteral("0")); }

// Besides reading its flag, this records the installed program's lower-case product name as
// APPPROGRAMNAMEFROMEEXE, or empty when no program file is found. A product named "javaviewer"
// forces the flag to "0" whatever the entry says.
QString GetNoViewerSprachDlgFlag() {
  QString result = flag("NOVIEWERSPRACHDLG", QStringLiteral("0"));
  const QString program = FindProgramFile(installerFolder(), GetAppExeName());
  const QString productName = program.isEmpty() ? QString() : GetProductNameLower(program);
  SetInstallParam(QStringLiteral("APPPROGRAMNAMEFROMEEXE"), productName, QStringLiteral("0"));
  if (productName == QLatin1String("javaviewer")) result = QStringLiteral("0");
  return result;
}

QString GetAppProgramNameFromExe() { return value("APPPROGRAMNAMEFROMEEXE", QString()); }
QString GetCopyright() { return value("COPYRIGHT", QString()); }
QString GetSelectMode() { return value("SELECTMODE", kVoll); }
// Reads the flag of the same SELECTMODE entry whose value GetSelectMode returns.
QString GetSelectModeNumber() { return flag("SELECTMODE", QStringLiteral("0")); }
QString GetInstName() { return value("INSTNAME", QStringLiteral("Installprojekt Korvane")); }
QString GetInstNameCp() { return value("INSTNAMECP", QStringLiteral("Installprojekt Korvane")); }
QString GetInstTabletName() { return value("INSTTABLETNAME", QStringLiteral("Installprojekt Korvane")); }
QString GetInstTabletNameCp() { return value("INSTTABLETNAMECP", QStringLiteral("Installprojekt Korvane")); }
QString GetAppVersion() { return value("APPVERSION", QStringLiteral("0.00")); }
QString GetAppFullVersion() { return value("APPFULLVERSION", QStringLiteral("0.00")); }
QString GetAppTabVersion() { return value("APPTABVERSION", QStringLiteral("0.00")); }
QString GetAppTabFullVersion() { return value("APPTABFULLVERSION", QStringLiteral("0.00")); }
QString GetAppFullVersionHex() { return value("APPFULLVERSIONHEX", QStringLiteral("01000000")); }
QString GetAppTabFullVersionHex() { return value("APPTABFULLVERSIONHEX", QStringLiteral("01000000")); }
QString GetInstDir() { return value("INSTDIR", QStringLiteral("\\\\")); }
// IsPreviousInstallation tests this for "1", so the default "vFalse" counts as no earlier
// installation.
QString GetInstDirFlag() { return flag("INSTDIR", QStringLiteral("vFalse")); }
QString GetLogFile() { return value("LOGFILE", QStringLiteral("Uninstall.log")); }
QString GetBlackListFile() { return value("BLACKLISTFILE", QStringLiteral("BlackList.txt")); }
QString GetBackupListFile() { return value("BACKUPLISTFILE", QStringLiteral("Backuplist.txt")); }
QString GetBackupPath() { return value("BACKUPPATH", QStringLiteral("\\Backup")); }
QString GetWindowsProgPath() { return value("WINDOWSPRPOGPATH", QString()); }
// The default is asked of the system on every call, even when the entry exists.
QString GetPersonalDir() { return value("PEROSONALDIR", GetPersonalFolder()); }
QString GetAppExeName() { return value("APPEXENAME", QStringLiteral("Orl.exe")); }
QString GetAppTabletExeName() { return value("APPTABLETEXENAME", QStringLiteral("QXTablet.exe")); }
QString GetInstErrorFlag() { return flag("INSTERROR", QStringLiteral("0")); }
QString GetPrgGroupName() { return value("PRGGROUPNAME", QStringLiteral("QUORVEX")); }
QString GetPrgLinkName() { return value("PRGLINKNAME", QStringLiteral("Parts catalouge")); }
QString GetPrgLinkTabletName() { return value("PRGLINKTABLETNAME", QStringLiteral("Parts tablet catalouge")); }
QString GetUserDokuLinkName() { return value("USERDOKULINKNAME", QStringLiteral("Quickstart")); }
QString GetUninstLinkName() { return value("UNINSTLINKNAME", QStringLiteral("Deinstallation ORL")); }
QString GetUninstPublisher() { return value("UNINSTPUBLISHER", QStringLiteral("Korvane GmbH")); }
QString GetUninstHelpLink() { return value("UNINSTHELPLINK", QString::fromUtf16(kMakerSupportWeb)); }
QString GetUninstUpdateLink() { return value("UNINSTUPDATELINK", QString::fromUtf16(kMakerSupportWeb)); }
QString GetUninstSupportLink() { return value("UNINSTSUPPORTLINK", QString::fromUtf16(kMakerSupportEmail)); }
QString GetUninstHelpPhone() { return value("UNINSTHELPPHONE", QString::fromUtf16(kMakerSupportPhone)); }
QString GetUninstContact() { return value("UNISTCONTACT", QStringLiteral("Korvane Support")); }
QString GetUninstFileName() { return value("UNINSTFILENAME", QStringLiteral("VqUninstall.exe")); }
QString GetUserDocu() { return value("USERDOCU", QString()); }
QString GetMakeDesktopLinkFlag() { return flag("MAKEDESKTOPLINK", QStringLiteral("0")); }
QString GetMakeHandbuchLinkFlag() { return flag("MAKEHANDBUCHLINK", QStringLiteral("0")); }
QString GetMakeHandbuchGroupFlag() { return flag("MAKEHANDBUCHGROUP", QStringLiteral("0")); }
bool IsMakeLinkFile() { return flagIsOne("MAKELINKFILE"); }
QString GetAllUsersFlag() { return flag("ALLUSERS", QStringLiteral("1")); }
QString GetCdSatzFlag() { return flag("CDSATZ", QStringLiteral("0")); }
QString GetCdId() { return value("CDID", QString()); }
QString GetDatanbankAlias() { return value("DATANBANKALIAS", QString()); }
QString GetProductId() { return value("PRODUCTID", QString()); }
QString GetInstCdVersion() {
  // The default is today's month and year in MM/yyyy form, taken at each call.
  return value("INSTCDVERSION", QDate::currentDate().toString(QStringLiteral("MM/yyyy")));
}
QString GetStartApp() { return value("STARTAPP", QStringLiteral("not defined")); }
QString GetStartAppTablet() { return value("STARTAPPTABLET", QStringLiteral("not defined")); }
QString GetStartAfterInstFlag() { return flag("STARTAFTERINST", QStringLiteral("0")); }
QString GetAcrobatDir() { return value("ACROBATDIR", QStringLiteral("ACROBAT")); }
bool IsUseLocalPath() { return flagIsOne("USELOCALPATH"); }
bool IsUpdateManager() { return flagIsOne("UPDATEMANAGER"); }
QString GetExportTypeAlias() { return value("EXPORTTYPEALIAS", QString()); }

bool IsDraftdeskInstall() {
  TInstCfgList& list = InstCfgList();
  // Tests the entry's flag, not its value: a missing entry or any flag other than "1" gives false.
  return list.FindInstallParam(QStringLiteral("ISDRAFTDESKINSTALL")) && list.LastFlag == QLatin1String("1");
}

QString GetInstSprache() {
  TInstCfgList& list = InstCfgList();
  if (list.FindInstallParam(QStringLiteral("INSTSPRACHE"))) return list.LastValue;
  // A missing start language shows a message box on every call and falls back to "de".
  ShowInformation(languageMissingText("Startlanguage"));
  return QStringLiteral("de");
}

QString GetInstViewerSprache() {
  TInstCfgList& list = InstCfgList();
  if (list.FindInstallParam(QStringLiteral("INSTVIEWERSPRACHE"))) return list.LastValue;
  ShowInformation(languageMissingText("Viewer Startlanguage"));
  // Falls back to the install language, so a run missing both entries shows two message boxes.
  return GetInstSprache();
}

// ---- List getters -------------------------------------------------------------------------------

QStringList GetAvailLang() { return listOf("AVAILLANG", "No Installlanguages defined!"); }
QStringList GetAvailLangViewer() { return listOf("AVAILLANGVIEWER", "No Viewerlanguages defined!"); }
QStringList GetInstallModi() { return listOf("INSTALLMODI", "No Installmodes defined!"); }
QStringList GetNoUpdateList() { return listOf("NOUPDATELIST"); }
QStringList GetNoCopyList() { return listOf("NOCOPYLIST"); }
QStringList GetBlackList() { return listOf("BLACKLIST"); }
QStringList GetBackupList() { return listOf("BACKUPLIST"); }

QStringList GetNoCopyDirList() {
  // Kept in upper case, so comparisons against it must ignore case, as GetSrcDirDataList does.
  QStringList folders = joinedOntoInstallerFolder(listOf("NOCOPYDIRLIST"));
  for (QString& folder : folders) folder = WideUpperCase(folder);
  return folders;
}

// The folders of a medium's list as they are named on the medium: the lists are kept upper case,
// the medium's folders are named as its maker wrote them ("\VQJAVA\LIB" is VQJava/lib).
QStringList foldersOnMedium(QStringList folders) {
  // Resolves each folder to the case the file system actually uses, so upper-case list entries
  // also work on case-sensitive file systems.
  for (QString& folder : folders) folder = platform::resolvePathCase(folder);
  return folders;
}

QStringList GetSrcDirProgList() {
  QStringList entries = listOf("SRCDIRPROGLIST");
  for (QString& entry : entries)
    if (entry.compare(QLatin1String("ROOT"), Qt::CaseInsensitive) == 0) entry = installerFolder();
  return foldersOnMedium(joinedOntoInstallerFolder(entries));
}

QStringList GetSrcDirDataList() {
  QStringList folders = joinedOntoInstallerFolder(listOf("SRCDIRDATALIST"));
  // Excluded folders are removed before case resolution, while both lists still have the same
  // joined form; the comparison ignores case because the exclusion list is upper case.
  for (const QString& excluded : GetNoCopyDirList())
    folders.removeIf([&](const QString& folder) { return folder.compare(excluded, Qt::CaseInsensitive) == 0; });
  return foldersOnMedium(folders);
}

QStringList GetLocalTables() {
  QStringList tables = listOf("LOCALTABLES");
  // The mask is appended with no delimiter, so "ABC" becomes "ABC*.*" and matches names that begin
  // with the entry.
  for (QString& table : tables) table += QStringLiteral("*.*");
  return tables;
}

// ---- System and version parameters --------------------------------------------------------------

void InitSystemParams() {
  const QString zero = QStringLiteral("0");
  SetInstallParam(QStringLiteral("WINDOWSPATH"), StripTrailingPathDelimiters(GetWindowsDir()), zero);
  SetInstallParam(QStringLiteral("WINDOWSSYSTEMPATH"), StripTrailingPathDelimiters(GetSystemDir()), zero);
  SetInstallParam(QStringLiteral("WINDOWSPRPOGPATH"), StripTrailingPathDelimiters(GetProgramFilesDir()), zero);
  SetInstallParam(QStringLiteral("COMMONFILESPATH"), StripTrailingPathDelimiters(GetCommonFilesDir()), zero);
  SetInstallParam(QStringLiteral("WINVERSION"), GetWindowsVersionText(), zero);
  // Clears the error, start-after-install and CD-set flags and selects project selection, so a run
  // begins from known flags whatever the store held.
  for (const char* name : {"INSTERROR", "STARTAFTERINST", "CDSATZ"}) SetInstallParam(QLatin1String(name), QString(), zero);
  SetInstallParam(QStringLiteral("SELECTPROJECT"), QString(), QStringLiteral("1"));
  SetInstallParam(QStringLiteral("COPYMODE"), QString(), zero);
}

QString GetWindowsVersionText() {
  // Keeps only the leading digits of the first two dot-separated parts: "6.5.0-generic" gives
  // "6.5", and a missing or digitless part counts as 0, so an empty kernel version gives "0.0".
  const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
  const auto number = [&](qsizetype index) {
    if (index >= parts.size()) return 0;
    QString digits;
    for (const QChar c : parts[index]) {
      if (!c.isDigit()) break;
      digits += c;
    }
    return digits.toInt();
  };
  return QStringLiteral("%1.%2").arg(number(0)).arg(number(1));
}

QString IntTextToHex(const QString& text, int digits) {
  // Any text that is not an integer gives "00", whatever width was asked for.
  if (!IsIntegerText(text)) return QStringLiteral("00");
  // A negative number shows its 32-bit two's complement, as the run-time library's IntToHex does.
  return QString::number(quint32(text.toInt()), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

bool ReadVersionParams(const QString& path, QString& caption) {
  caption = TranslateWide(QStringLiteral("!!Version"));
  const QString version = WideFileExists(path) ? GetFileVersionText(path) : QString();
  // A missing file or a file without a version leaves the caption as the translated word alone,
  // writes nothing to the store, and returns false.
  if (version.isEmpty()) return false;
  const QString major = ExtractField(version, 1, QLatin1Char('.'));
  const QString minor = ExtractField(version, 2, QLatin1Char('.'));
  const QString build = ExtractField(version, 3, QLatin1Char('.'));
  caption += QLatin1Char(' ') + major + QLatin1Char('.') + minor;
  // Fields 1, 2 and 3 become 2, 2 and 4 hex digits: 5, 3 and 12 give "0503000C", and the caption
  // gets " 5.3".
  const QString hex = IntTextToHex(major, 2) + IntTextToHex(minor, 2) + IntTextToHex(build, 4);
  // A file whose name equals the tablet program's name, ignoring case, fills the APPTAB entries;
  // every other file fills the APP entries.
  const bool tablet = WideUpperCase(WideExtractFileName(path)) == WideUpperCase(GetAppTabletExeName());
  const QString zero = QStringLiteral("0");
  SetInstallParam(tablet ? QStringLiteral("APPTABVERSION") : QStringLiteral("APPVERSION"), caption, zero);
  SetInstallParam(tablet ? QStringLiteral("APPTABFULLVERSION") : QStringLiteral("APPFULLVERSION"), version, zero);
  SetInstallParam(tablet ? QStringLiteral("APPTABFULLVERSIONHEX") : QStringLiteral("APPFULLVERSIONHEX"), hex, zero);
  return true;
}

// ---- Install modes ------------------------------------------------------------------------------

QString GetInstallModeCaption(int index) {
  // An index outside the mode table gives an empty caption.
  if (index < 0 || index >= int(std::size(TInstModes))) return {};
  return QString::fromUtf16(TInstModes[index].Caption);
}

int IndexOfInstallMode(const QString& id) {
  for (int index = 0; index < int(std::size(TInstModes)); ++index)
    if (id == QStringView(TInstModes[index].Id)) return index;
  // An unknown id gives -1.
  return -1;
}

// ---- Paths --------------------------------------------------------------------------------------

QString JoinInstallPath(const QString& folder, const QString& entry) {
  // The folder decides the delimiter: both kinds of slash in the entry are turned into it and its
  // leading delimiters are dropped. With "/", "/opt/x/" and "\DATA\a" give "/opt/x/DATA/a".
  const QChar delimiter = platform::delimiterFor(folder);
  QString relative = entry;
  relative.replace(QLatin1Char('\\'), delimiter).replace(QLatin1Char('/'), delimiter);
  while (relative.startsWith(delimiter)) relative.remove(0, 1);
  return StripTrailingPathDelimiters(folder) + delimiter + relative;
}

QString FindProgramFile(const QString& folder, const QString& name) {
  QString found = FindFirstMatchA(folder, name);
  if (found.isEmpty() && name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    found = FindFirstMatchA(folder, name.chopped(4));
  return found;
}

// ---- The installation folder --------------------------------------------------------------------

QString PathBelowFolder(const QString& folder, const QString& name) {
  const QString trimmed = name.trimmed();
  // Refuses empty and absolute names and any ".." part, and drops "." parts, so "a/./b" gives the
  // folder plus "/a/b". The result always uses "/".
  if (trimmed.isEmpty() || IsAbsolutePath(trimmed)) return {};
  QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
  parts.removeAll(QStringLiteral("."));
  if (parts.isEmpty() || parts.contains(QStringLiteral(".."))) return {};
  // A link on the way could lead anywhere; the last part may be one (it is the entry itself).
  QString path = platform::toFileSystemPath(StripTrailingPathDelimiters(folder));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    path += QLatin1Char('/') + parts[i];
    // Only links before the last part refuse the name.
    if (i + 1 < parts.size() && QFileInfo(path).isSymLink()) return {};
  }
  return path;
}

QString NormalizeDestination(const QString& path) {
  const QString text = path.trimmed();
  if (text.isEmpty()) return text;
  const QChar delimiter = platform::delimiterFor(text);
  QString prefix;
  qsizetype start = 0;
  // Keeps one or two leading delimiters, so a "//" network path keeps its prefix while empty and
  // "." parts vanish: with "/", "//srv//a/./b/" gives "//srv/a/b". ".." parts are kept.
  if (text.size() >= 2 && platform::isPathDelimiter(text[0]) && platform::isPathDelimiter(text[1])) {
    prefix = QString(2, delimiter);
    start = 2;
  } else if (platform::isPathDelimiter(text[0])) {
    prefix = delimiter;
    start = 1;
  }
  QStringList parts;
  for (const QString& part : text.mid(start).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts))
    if (part != QLatin1String(".")) parts << part;
  return prefix + parts.join(delimiter);
}

namespace {

bool isAtOrBelow(const QString& path, const QString& folder) {
  // Compares with a trailing "/", so "/usr2" does not count as below "/usr".
  return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The folder with every link on the way resolved, as far as it exists; the rest as written.
QString resolvedAsFarAsItExists(const QString& path) {
  QString existing = path;
  QString rest;
  // Walks up to the nearest existing ancestor, canonicalises it and appends the missing rest. If
  // nothing exists, or the canonical path is empty, the path comes back as given.
  while (!QFileInfo::exists(existing)) {
    const QString parent = QFileInfo(existing).path();
    if (parent == existing) return path;
    rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
    existing = parent;
  }
  const QString canonical = QFileInfo(existing).canonicalFilePath();
  return canonical.isEmpty() ? path : QDir::cleanPath(canonical + rest);
}

TDestinationRefusal refusalOf(const QString& path) {
  // The places this machine's system lives in: the real root and, in a re-rooted run, its root.
  QStringList roots{QStringLiteral("/")};
  if (platform::systemRoot() != QLatin1String("/")) roots << platform::systemRoot();
  const QString programs = QDir::cleanPath(platform::toFileSystemPath(GetProgramFilesDir()));
  const bool inPrograms = programs.startsWith(QLatin1Char('/')) && isAtOrBelow(path, programs);
  for (const QString& root : roots) {
    if (!isAtOrBelow(path, root)) continue;
    const QString base = root == QLatin1String("/") ? QString() : root;
    const QString below = path.mid(base.size() + 1);
    // The root itself and its direct children, such as "/opt", are TopFolder; "/opt/app" passes
    // this test. For a re-rooted root the same rule applies below it.
    if (path == root || !below.contains(QLatin1Char('/'))) return TDestinationRefusal::TopFolder;
    // A path in one of these trees is refused unless it also lies in the program-files folder,
    // when that folder is absolute.
    for (const char* own : {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/proc", "/sys", "/dev", "/boot"})
      if (isAtOrBelow(path, base + QLatin1String(own)) && !inPrograms) return TDestinationRefusal::SystemFolder;
  }
  return TDestinationRefusal::None;
}

}  // namespace

TDestinationRefusal CheckDestination(const QString& path, QString* untrusted) {
  const QString fileSystemPath = platform::toFileSystemPath(path.trimmed());
  // Tested before cleaning, so "a/../b" is refused even though it would clean to "a/b".
  if (fileSystemPath.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return TDestinationRefusal::LeadsUpward;
  // A relative or network path is not made here; the folder tests refuse it.
  if (!fileSystemPath.startsWith(QLatin1Char('/')) || fileSystemPath.startsWith(QLatin1String("//")))
    return TDestinationRefusal::None;
  // The written path is tested first and then its resolved form, so a link that leads into a
  // system tree is refused as well.
  const QString written = QDir::cleanPath(fileSystemPath);
  TDestinationRefusal refusal = refusalOf(written);
  if (refusal == TDestinationRefusal::None) refusal = refusalOf(resolvedAsFarAsItExists(written));
  // The untrusted-writer test runs only for the superuser; a caller may pass nullptr for untrusted
  // and still gets OthersMayChange.
  if (refusal != TDestinationRefusal::None || !platform::isSuperUser()) return refusal;
  // Root's writes go wherever the names in the folder lead; only a place nobody else may change
  // keeps those names as root put them. The check is the one for what root starts or loads.
  const QString reason = platform::untrustedReasonForWrites(written);
  if (reason.isEmpty()) return TDestinationRefusal::None;
  if (untrusted != nullptr) *untrusted = reason;
  return TDestinationRefusal::OthersMayChange;
}

QString DestinationRefusalText(TDestinationRefusal refusal) {
  // Returns the untranslated "!!" text; DestinationRefusalMessage translates it, and None gives
  // empty.
  switch (refusal) {
    case TDestinationRefusal::None: break;
    case TDestinationRefusal::LeadsUpward:
      return QStringLiteral("!!Der Installationsordner darf kein \"..\" enthalten.");
    case TDestinationRefusal::TopFolder:
      return QStringLiteral("!!Der Installationsordner darf weder die Wurzel noch ein Hauptordner des Systems sein.");
    case TDestinationRefusal::SystemFolder:
      return QStringLiteral("!!Der Installationsordner darf nicht in den Ordnern des Systems liegen.");
    case TDestinationRefusal::OthersMayChange:
      return QStringLiteral("!!Andere Benutzer können den Installationsordner oder einen Ordner darüber ändern:");
  }
  return {};
}

QString DestinationRefusalMessage(const QString& path) {
  QString untrusted;
  const TDestinationRefusal refusal = CheckDestination(path, &untrusted);
  if (refusal == TDestinationRefusal::None) return {};
  QString message = TranslateWide(DestinationRefusalText(refusal));
  // Only this refusal carries the reason found by CheckDestination, followed by advice on what to
  // choose instead.
  if (refusal == TDestinationRefusal::OthersMayChange)
    message += QLatin1Char(' ') + untrusted + QStringLiteral(". ") +
               TranslateWide(QStringLiteral("!!Wählen Sie einen Ordner, den nur root ändern kann, oder installieren Sie als Besitzer dieses Ordners."));
  return message;
}

bool MakeFolders(const QString& fileSystemPath, QStringList& made) {
  made.clear();
  QStringList missing;
  // Collects the missing ancestors from the top down and stops at the file-system root, so they
  // can be made in order.
  for (QString folder = QDir::cleanPath(fileSystemPath); !QFileInfo::exists(folder);) {
    missing.prepend(folder);
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) break;
    folder = parent;
  }
  for (const QString& folder : missing) {
    // On a failed mkdir, the folders made so far are removed again and made comes back empty.
    if (!QDir().mkdir(folder)) {
      RemoveMadeFolders(made);
      made.clear();
      return false;
    }
    made << folder;
  }
  // A path that already exists as a file needs no folders yet still gives false.
  return QFileInfo(fileSystemPath).isDir();
}

void RemoveMadeFolders(const QStringList& made) {
  // Reverse order removes the children before their parents; QDir::rmdir removes only empty
  // folders.
  for (auto it = made.crbegin(); it != made.crend(); ++it) QDir().rmdir(*it);
}

bool CanInstallIntoFolder(const QString& path) {
  const QString written = platform::toFileSystemPath(path);
  // Relative and "//" network paths are never probed.
  if (!written.startsWith(QLatin1Char('/')) || written.startsWith(QLatin1String("//"))) return false;
  const QString folder = QDir::cleanPath(written);
  QStringList made;
  if (!MakeFolders(folder, made)) return false;
  bool writable = false;
  {
    QTemporaryFile probe(folder + QStringLiteral("/.install-probe-XXXXXX"));
    writable = probe.open();
  }
  RemoveMadeFolders(made);
  return writable;
}

QString ExistingInstallFolder(const QString& installFolder) {
  const QString folder = QDir::cleanPath(platform::toFileSystemPath(installFolder));
  // Relative paths, "/" itself and anything that is not an existing directory give empty.
  if (!folder.startsWith(QLatin1Char('/')) || folder == QLatin1String("/") || !QFileInfo(folder).isDir()) return {};
  return folder;
}

QString ListedPathBelowFolder(const QString& folder, const QString& name) {
  const QString path = PathBelowFolder(folder, name);
  // An existing entry, or a link whose target is missing, is taken as written; only a missing name
  // is matched case-insensitively.
  if (path.isEmpty() || QFileInfo::exists(path) || QFileInfo(path).isSymLink()) return path;
  const QString resolved = platform::resolvePathCase(path);
  const QString base = platform::toFileSystemPath(StripTrailingPathDelimiters(folder)) + QLatin1Char('/');
  // The entry found is checked as the name itself was: no link on its way.
  return resolved.startsWith(base) ? PathBelowFolder(folder, resolved.mid(base.size())) : path;
}

void BackupListedFiles(const QString& installFolder, const QStringList& names, bool removeFolders, const TListedFileChoice& choose) {
  const QString folder = ExistingInstallFolder(installFolder);
  if (folder.isEmpty()) {
    qCWarning(lcInstallParams).noquote() << "Listed files left alone: no installation folder" << installFolder;
    return;
  }
  QStringList usable;
  for (const QString& name : names) {
    const QString path = ListedPathBelowFolder(folder, name);
    if (path.isEmpty()) {
      // A list that names places elsewhere is a faulty medium: the installation is not what it
      // asked for. A blank line names nothing.
      const QString text = QStringLiteral("Listed name refused: \"") + name + u'"';
      // A blank line is only logged, while any other refused name counts as an install error.
      if (name.trimmed().isEmpty())
        qCWarning(lcInstallParams).noquote() << text;
      else
        RecordInstallError(name, text);
    } else
      usable << path;
  }
  const QString backupFolder = GetBackupPath();
  // Without an absolute backup folder no file is touched, yet folder removal below still runs.
  if (!IsAbsolutePath(backupFolder)) {
    qCWarning(lcInstallParams).noquote() << "Listed files left alone: no backup folder" << backupFolder;
  } else {
    for (const QString& file : usable) {
      // The target mirrors the file's place below the installation folder inside the backup
      // folder, and is refused like any listed name.
      const QString target = PathBelowFolder(backupFolder, file.mid(folder.size() + 1));
      if (!WideFileExists(file) || target.isEmpty()) continue;
      // Without a chooser each file is moved; Keep skips it, and any other answer copies it
      // without deleting the original.
      const TListedFileBackup how = choose ? choose(file, target) : TListedFileBackup::Move;
      if (how == TListedFileBackup::Keep) continue;
      try {
        CopyFileWithProgress(file, target);
        if (how == TListedFileBackup::Move) WideDeleteFile(file);
      } catch (const std::exception& e) {
        // A failed copy or delete is logged and the loop goes on with the next file.
        qCWarning(lcInstallParams).noquote() << "Backup of" << file << "failed:" << e.what();
      }
      // Keeps the window responding between files.
      QCoreApplication::processEvents();
    }
  }
  if (!removeFolders) return;
  // Only entries without an extension that are existing folders are deleted, whether or not they
  // were backed up.
  for (const QString& subFolder : usable)
    if (WideExtractFileExt(subFolder).isEmpty() && WideDirectoryExists(subFolder)) DeleteFolderTree(subFolder, true, false, nullptr);
}

qint64 GetDataFolderSize(const QString& folder, const QString& mask, const QStringList* excludedFiles,
                         const QStringList* excludedFolders, QStringList* upperList) {
  // Either exclusion list missing gives 0 without searching; the search runs in the folder's DATA
  // subfolder.
  if (excludedFiles == nullptr || excludedFolders == nullptr) return 0;
  return FindFilesExA(JoinInstallPath(folder, QStringLiteral("DATA")), mask, kSearchRelativeRecursive, upperList,
                      excludedFiles, excludedFolders, nullptr);
}

void DeleteH2DataFiles(const QString& installFolder, const QString& databaseType) {
  // Only H2 databases are cleaned, and only in an existing absolute installation folder.
  if (databaseType != QLatin1String("H2Database")) return;
  const QString folder = ExistingInstallFolder(installFolder);
  if (folder.isEmpty()) return;
  const QString data = folder + QStringLiteral("/DATA");
  DeleteFilesByMask(data, QStringLiteral("QXData*.*"), false, false);
  DeleteFilesByMask(data + QStringLiteral("/QXData.lobs.db"), QStringLiteral("*.lob.db"), true, true);
}

bool IsPreviousInstallation(const QString& folder) {
  QString marker = GetInstDirFlag();
  // An existing folder counts as marked whatever the INSTDIR flag says. Either way the uninstall
  // log must exist in the folder.
  if (WideDirectoryExists(folder)) marker = QStringLiteral("1");
  return marker == QLatin1String("1") && WideFileExists(JoinInstallPath(folder, GetLogFile()));
}
