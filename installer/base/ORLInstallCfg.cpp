/*
 * Fills the installer's parameter table from the installation configuration: languages, product
 * names, destination paths, copy and update lists, shortcuts and the uninstall entry.
 * FillInstallParameters runs the fill steps in a fixed order, and the order matters: multilingual
 * reads INSTSPRACHE, which fillLanguages sets, so every multilingual text after that step is in
 * the chosen language. Each parameter has a text and a second, numeric part. Values put their text
 * in the first part with "0" in the second; flags leave the text empty and carry "1" or "0" in the
 * second part.
 */
#include "installer/base/ORLInstallCfg.h"

#include "config/model/OrlTypes.h"
#include "config/store/OrlConfig.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/VQCryptBase.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4FilesText.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/inst_CLASSES.h"

#include "platform/FileLayer.h"
#include "platform/PathConvention.h"
#include "platform/UserLocale.h"

#include <QFileInfo>

#include <optional>

namespace {

const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");
const QString kGerman = QStringLiteral("DE");
const QString kH2Database = QStringLiteral("H2Database");

QString joined(const QStringList& items) { return items.join(QLatin1Char('|')); }

// A value parameter: the text itself, with "0" as its second part.
void setValue(const char* name, const QString& value) { SetInstallParam(QLatin1String(name), value, kZero); }

// A flag parameter: no text, and its state as "1" or "0" in the second part.
void setFlag(const char* name, bool on) { SetInstallParam(QLatin1String(name), QString(), on ? kOne : kZero); }

void setBool(TOrlConfig& config, const char* name, const char* key, bool defaultValue) {
  setFlag(name, config.ReadBool(QLatin1String(key), defaultValue));
}

// The text of a multilingual value in the install language; the default when it has none.
QString multilingual(TOrlConfig& config, const char* key, const QString& defaultText = QString()) {
  TOrlMultiSprache text;
  config.ReadMultiSprache(QLatin1String(key), text);
  // Reads INSTSPRACHE with "DE" as the default; before fillLanguages has run, the text chosen may
  // therefore not be the install language.
  const QString result = text.GetText(GetInstallParamValue(QStringLiteral("INSTSPRACHE"), kGerman));
  return result.isEmpty() ? defaultText : result;
}

QString installerFolder() { return InstCfgList().InstallerFolder(); }

QString draftdeskAttribute(TOrlConfig& config) {
  return config.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Draftdesk"));
}

QString cdSatzAttribute(TOrlConfig& config) { return config.ReadAttribute(QString(), QStringLiteral("CDSATZ")); }

// Whether a path written the Windows way, or a Linux path, starts at a root.
bool hasDrive(const QString& path) { return IsAbsolutePath(path); }

// The file names (upper-cased) of the files directly in the folder that match the mask.
QStringList upperNamesIn(const QString& folder, const QString& mask) {
  QStringList files;
  FindFilesToStrings(&files, platform::resolvePathCase(folder), mask);
  QStringList names;
  // Only the name part of each file found is kept, upper-cased; a path ending in
  // install_lang_de.dll gives INSTALL_LANG_DE.DLL.
  for (const QString& file : files) names << WideUpperCase(WideExtractFileName(file));
  return names;
}

// The lines of a list file of the medium (BlackList.txt, Backuplist.txt) joined with "|"; nothing
// is set when the medium has no such file. Anything else of that name (a pipe, a device, a folder)
// is never read, and fails the installation: it would not be what the list asks for.
void setListFromFile(const char* name, const QString& fileName) {
  const QString path = platform::resolvePathCase(JoinInstallPath(installerFolder(), fileName));
  const std::optional<platform::FileStatus> status = platform::fileStatus(path);
  // A missing file sets nothing and records nothing, so the parameter keeps any value it had
  // before.
  if (!status) return;
  if (!status->isRegular) {
    RecordInstallError(path, QStringLiteral("List file not read: %1: %2")
                                 .arg(path, platform::Error::fromCode(platform::kErrorNotRegularFile).description()));
    return;
  }
  QStringList lines;
  TUnicodeFileReader reader;
  reader.Open(path);
  while (!reader.Eof()) {
    QString line;
    reader.ReadLine(line);
    // Lines are kept as read, blank ones included; lines "A" and "B" give "A|B".
    lines << line;
  }
  setValue(name, joined(lines));
}

// A value of the uninstall entry: the support settings of the medium's maker, when they are on
// and say something, else the default.
QString supportValue(TOrlConfig& config, bool active, const char* name, const QString& defaultValue) {
  if (!active) return defaultValue;
  const QString text =
      config.ReadString(QStringLiteral("INSTALL\\ExtSupport\\") + QLatin1String(name), defaultValue);
  // An empty configured text counts as unset: a missing key and a key with an empty text both give
  // the default.
  return text.isEmpty() ? defaultValue : text;
}

void fillLanguageLists(TOrlConfig& config) {
  const QStringList installLanguages = config.GetInstallLanguages(true);
  // The configured languages are joined and then upper-cased, so "de" and "en" give "DE|EN"; that
  // same text also stands in when no language is configured.
  setValue("AVAILLANG", WideUpperCase(installLanguages.isEmpty() ? QStringLiteral("DE|EN") : joined(installLanguages)));
  const QStringList viewerLanguages = config.GetViewerLanguages(false);
  setValue("AVAILLANGVIEWER", WideUpperCase(viewerLanguages.isEmpty() ? QStringLiteral("DE|EN") : joined(viewerLanguages)));
}

void fillLanguages(TOrlConfig& config) {
  DetermineUiLanguage(config);
  // The configured code is upper-cased before the pick and the result again after it.
  // PickAvailableLanguage gives the code back unchanged when INSTALL\SYNCBS is off, so
  // upper-casing the result is what makes the viewer code upper-case.
  const QString install = WideUpperCase(PickAvailableLanguage(config, WideUpperCase(config.GetInstallLanguage())));
  setValue("INSTSPRACHE", install.isEmpty() ? kGerman : install);
  const QString viewer = WideUpperCase(PickAvailableLanguage(config, config.GetInstallViewerLanguage()));
  setValue("INSTVIEWERSPRACHE", viewer.isEmpty() ? kGerman : viewer);
}

// The version of the catalogue program and of the tablet program that the configuration names,
// else that of the installer.
void fillVersions(TOrlConfig& config) {
  const QString folder = installerFolder();
  bool found = false;
  // The loop doesn't stop at the first program found: both are read in turn, and found becomes
  // true if either read succeeds.
  for (const char* key : {"INSTALL\\APPEXENAME", "INSTALL\\APPTABLETEXENAME"}) {
    const QString name = WideExtractFileName(config.ReadPath(QLatin1String(key), QString()));
    const QString program = name.isEmpty() ? QString() : FindProgramFile(folder, name);
    QString caption;
    if (!program.isEmpty() && ReadVersionParams(program, caption)) found = true;
  }
  if (found) return;
  QString caption;
  // Reached only when neither configured program gives a version; the result of this read isn't
  // checked.
  ReadVersionParams(FindProgramFile(folder, QStringLiteral("install.exe")), caption);
}

void fillProductParameters(TOrlConfig& config) {
  // Any text in the Draftdesk or CDSATZ attribute, even "FALSE", turns this flag off. The two
  // flags below need the text "TRUE", in any letter case.
  setFlag("NOVIEWERSPRACHDLG", config.ReadBool(QStringLiteral("INSTALL\\NOVIEWERSPRACHDLG"), true) &&
                                   draftdeskAttribute(config).isEmpty() && cdSatzAttribute(config).isEmpty());
  setFlag("CDSATZ", WideUpperCase(cdSatzAttribute(config)) == QLatin1String("TRUE"));
  setFlag("ISDRAFTDESKINSTALL", WideUpperCase(draftdeskAttribute(config)) == QLatin1String("TRUE"));
  const QString demo = config.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("DemoCd"));
  // DEMOCD carries the attribute's text itself, and "1" in its second part whenever that text
  // isn't empty.
  SetInstallParam(QStringLiteral("DEMOCD"), demo, demo.isEmpty() ? kZero : kOne);
  setBool(config, "SYNCSPRACHEN", "INSTALL\\SYNCSPRACHEN", false);
  setValue("COPYRIGHT", multilingual(config, "INSTALL\\COPYRIGHT"));
  const QString name = multilingual(config, "INSTALL\\INSTNAME", QStringLiteral("Korvane QUORVEX"));
  setValue("INSTNAME", name);
  // The same name is stored twice, under the plain name and under the CP name.
  setValue("INSTNAMECP", name);
  const QString tabletName = multilingual(config, "INSTALL\\INSTTABLETNAME", QStringLiteral("Korvane QUORVEX"));
  setValue("INSTTABLETNAME", tabletName);
  setValue("INSTTABLETNAMECP", tabletName);
  const QString program = WideExtractFileName(config.ReadPath(QStringLiteral("INSTALL\\APPEXENAME"), QString()));
  // Only the file name of the configured path is kept: a path ending in \Viewer.exe gives
  // Viewer.exe.
  setValue("APPEXENAME", program.isEmpty() ? QStringLiteral("Orl.exe") : program);
  const QString tablet = WideExtractFileName(config.ReadPath(QStringLiteral("INSTALL\\APPTABLETEXENAME"), QString()));
  setValue("APPTABLETEXENAME", tablet.isEmpty() ? QStringLiteral("QXTablet.exe") : tablet);
  fillVersions(config);
}

void fillDestination(TOrlConfig& config, int exportKind) {
  const QString configured = config.ReadString(QStringLiteral("INSTALL\\INSTDIR"), QString());
  QString instDir = configured.isEmpty() ? QStringLiteral("\\QuorvexPE") : configured;
  // A path without a root is placed below the programs folder, so a configured "Catalog" becomes
  // the programs folder joined with "Catalog".
  if (!hasDrive(instDir)) instDir = JoinInstallPath(GetWindowsProgPath(), instDir);
  // Every path below is built on the folder: a trailing delimiter or a "." part written in the
  // configuration would make each of them a different text for the same place.
  instDir = NormalizeDestination(instDir);
  setValue("INSTDIR", instDir);
  setValue("BACKUPPATH", JoinInstallPath(instDir, GetBackupPath()));

  QStringList modes;
  config.ReadList(QStringLiteral("INSTALL\\INSTALLMODI"), modes);
  // The mode list is restricted before the default and the upper-casing are applied.
  RestrictInstallModes(modes, exportKind);
  setValue("INSTALLMODI", WideUpperCase(modes.isEmpty() ? QStringLiteral("VOLL|CD") : joined(modes)));

  QString mode = WideUpperCase(config.ReadString(QStringLiteral("INSTALL\\SELECTMODE"), QString()));
  // The mode is forced to VOLL for a CD set and for both tablet kinds. Otherwise the configured
  // mode is used, upper-cased, so "cd" gives "CD".
  if (mode.isEmpty() || GetCdSatzFlag() == kOne || exportKind == kExportTablet || exportKind == kExportCdAndTablet)
    mode = QStringLiteral("VOLL");
  setValue("SELECTMODE", mode);

  setValue("PRODUCTID", config.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Product")));
  setValue("CDID", config.ReadString(QStringLiteral("VIEWER\\Kennung"), QString()));
  setValue("DATANBANKALIAS", config.GetDatabaseType());
  setListFromFile("BLACKLIST", GetBlackListFile());
  setListFromFile("BACKUPLIST", GetBackupListFile());
  setBool(config, "INSTALLSVG", "INSTALL\\INSTALLSVG", false);
  setBool(config, "SELECTPROJECT", "INSTALL\\SELECTPROJECT", false);
  setBool(config, "USELOCALPATH", "INSTALL\\USELOCALPATH", false);
  setValue("PEROSONALDIR", GetPersonalDataDir(GetPersonalFolder(), IsUseLocalPath()));
  // The uninstaller lies in the installation folder as completed above: the configured text may
  // be relative to the programs folder or missing.
  setValue("STARTUNINSTALL", JoinInstallPath(instDir, QStringLiteral("VqUninstall.exe")));

  const QString programPath = config.ReadPath(QStringLiteral("INSTALL\\APPEXENAME"), QString());
  // With a Draftdesk attribute, APPEXENAME is read as plain text and kept whole, folder parts
  // included; otherwise only the file name of the configured path is kept.
  QString program = draftdeskAttribute(config).isEmpty()
                        ? WideExtractFileName(programPath)
                        : config.ReadString(QStringLiteral("INSTALL\\APPEXENAME"), QString());
  if (program.isEmpty()) program = QStringLiteral("Orl.exe");
  QString tablet = WideExtractFileName(config.ReadPath(QStringLiteral("INSTALL\\APPTABLETEXENAME"), QString()));
  if (tablet.isEmpty()) tablet = QStringLiteral("QXTablet.exe");
  // This tests the raw configured text, not instDir: an INSTDIR left empty or given without a root
  // takes the else branch, even though instDir has been completed by now.
  if (hasDrive(configured)) {
    setValue("STARTAPP", JoinInstallPath(instDir, program));
    setValue("STARTAPPTABLET", JoinInstallPath(instDir, tablet));
  } else {
    // A catalogue that runs from the medium starts there.
    setValue("STARTAPP", JoinInstallPath(GetCopyModeFlag() == kOne ? installerFolder() : instDir, program));
    setValue("STARTAPPTABLET", JoinInstallPath(instDir, tablet));
  }
}

void fillLists(TOrlConfig& config) {
  setBool(config, "UPDATEMANAGER", "VIEWER\\MitUpdate", false);
  setFlag("ACROBATAPI", true);
  setValue("LOGFILE", QStringLiteral("Uninstall.log"));
  setValue("BLACKLISTFILE", QStringLiteral("BlackList.txt"));
  setValue("BACKUPLISTFILE", QStringLiteral("BackuplistList.txt"));
  // NOUPDATELIST starts empty and keeps that value unless BuildNoUpdateList finds an H2 database;
  // NOCOPYLIST above is always set again by BuildNoCopyList.
  setValue("NOUPDATELIST", QString());
  // Upper-casing the literal stores "\ADOBE|\EXTINSTALLER|\IMAGECACHE".
  setValue("NOCOPYDIRLIST", WideUpperCase(QStringLiteral("\\ADOBE|\\ExtInstaller|\\imageCache")));
  setValue("NOCOPYLIST", QStringLiteral("INSTALL.EXE|INSTALL.INI|AUTOSTART.EXE|INSTALL.CFG|SETUPICON.ICO|AUTORUN.INF"));
  BuildNoCopyList(config);
  BuildNoUpdateList();
  BuildSrcDirProgList();
  BuildSrcDirDataList();
  setValue("SRCDIRNETLIST", QStringLiteral("ROOT|\\LOGO"));
}

void fillLinksAndEntry(TOrlConfig& config) {
  setValue("PRGGROUPNAME", multilingual(config, "INSTALL\\INSTALLGROUP", QStringLiteral("Quorvex")));
  setValue("PRGLINKNAME", multilingual(config, "INSTALL\\INSTALLICONNAME", QStringLiteral("Korvane QUORVEX")));
  setValue("PRGLINKTABLETNAME",
           multilingual(config, "INSTALL\\INSTALLTABLETICONNAME", QStringLiteral("Korvane QUORVEX Tablet")));
  setValue("UNINSTLINKNAME", multilingual(config, "INSTALL\\UNINSTLINKNAME", QStringLiteral("Deinstallation")));

  const bool extSupport = config.ReadBool(QStringLiteral("INSTALL\\ExtSupport\\Active"), false);
  const QString web = QString::fromUtf16(kMakerSupportWeb);
  const QString email = QString::fromUtf16(kMakerSupportEmail);
  setValue("UNINSTPUBLISHER", supportValue(config, extSupport, "Publisher", QStringLiteral("Korvane GmbH")));
  setValue("UNINSTHELPLINK", supportValue(config, extSupport, "HelpLink", web));
  QString supportLink = extSupport ? config.ReadString(QStringLiteral("INSTALL\\ExtSupport\\SupportLink"), email)
                                   : config.ReadString(QStringLiteral("VIEWER\\SupportEmail"), email);
  if (supportLink.contains(QLatin1Char('@'))) supportLink.prepend(QStringLiteral("mailto:"));
  setValue("UNINSTSUPPORTLINK", supportLink);
  setValue("UNINSTUPDATELINK", supportValue(config, extSupport, "UpdateLink", web));
  setValue("UNINSTHELPPHONE", supportValue(config, extSupport, "HelpPhone", QString::fromUtf16(kMakerSupportPhone)));
  setValue("UNISTCONTACT", supportValue(config, extSupport, "Contact", QStringLiteral("Korvane Support")));

  setValue("USERDOKULINKNAME", multilingual(config, "INSTALL\\USERDOKULINKNAME", QStringLiteral("Quickstart")));
  // The user documentation relative to the medium; a path on the medium is read as an absolute one.
  QString docu = multilingual(config, "INSTALL\\USERDOCU");
  const QString folder = installerFolder();
  // The folder prefix is matched in any letter case, but only when a path delimiter follows it.
  // With the folder D:\Media, "d:\media\Doc\a.pdf" becomes "\Doc\a.pdf", keeping the delimiter,
  // while "D:\MediaX\a.pdf" stays as it is.
  if (docu.startsWith(folder, Qt::CaseInsensitive) && docu.size() > folder.size() &&
      platform::isPathDelimiter(docu.at(folder.size())))
    docu.remove(0, folder.size());
  setValue("USERDOCU", docu);
  setValue("UNINSTFILENAME", QStringLiteral("VqUninstall.exe"));
  setFlag("TRANSLATELINKS", false);
  setBool(config, "MAKEDESKTOPLINK", "INSTALL\\MAKEDESKTOPLINK", false);
  setBool(config, "MAKELINKFILE", "INSTALL\\MAKELINKFILE", false);
  setBool(config, "MAKEHANDBUCHLINK", "INSTALL\\MAKEHANDBUCHLINK", false);
  setBool(config, "MAKEHANDBUCHGROUP", "INSTALL\\MAKEHANDBUCHGROUP", false);
  setBool(config, "ALLUSERS", "INSTALL\\ALLUSERS", true);
  setBool(config, "STARTAFTERINST", "INSTALL\\STARTAFTERINST", false);
  // Runs after every other fill step, so the hash is computed from the install folder as it stands
  // at the end.
  SetUninstallHash();
  setValue("LOCALTABLES", QStringLiteral("BEST_H|BESTELL|NOTIZ|PREISE|SBDETAIL|SBADR|QXLocal"));
}

}  // namespace

void FillInstallParameters(TOrlConfig& config, int exportKind, bool reload) {
  fillLanguageLists(config);
  // On a reload the language and destination steps are skipped, so the values they set earlier
  // stay in place while the rest are filled again.
  if (!reload) fillLanguages(config);
  fillProductParameters(config);
  if (!reload) fillDestination(config, exportKind);
  fillLists(config);
  fillLinksAndEntry(config);
}

int SetExportTypeAlias(TOrlConfig& config) {
  const int kind = ReadLastExportKind(config);
  // The kind's name goes in as the text and its number as the second part, for example "TABLET"
  // with "3".
  SetInstallParam(QStringLiteral("EXPORTTYPEALIAS"), ExportKindName(kind), QString::number(kind));
  return kind;
}

void DetermineUiLanguage(TOrlConfig& config) {
  // The same pick that fillLanguages stores as INSTSPRACHE; when the pick is empty the interface
  // falls back to German.
  const QString code = PickAvailableLanguage(config, WideUpperCase(config.GetInstallLanguage()));
  SetLanguage(code.isEmpty() ? kGerman : code);
}

QString PickAvailableLanguage(TOrlConfig& config, const QString& code) {
  const bool configuredOnly = config.ConfiguredLanguagesOnly();
  // The configured-only setting is forced on just for this read and restored on every path out of
  // it. When the read throws, the setting is restored first and the exception is then rethrown.
  config.SetConfiguredLanguagesOnly(true);
  QStringList languages;
  try {
    languages = config.GetInstallLanguages(true);
  } catch (...) {
    config.SetConfiguredLanguagesOnly(configuredOnly);
    throw;
  }
  config.SetConfiguredLanguagesOnly(configuredOnly);
  if (languages.isEmpty()) languages << kGerman;
  // With INSTALL\SYNCBS off, the code comes back as given, whether or not it is in the list.
  if (!config.ReadBool(QStringLiteral("INSTALL\\SYNCBS"), false)) return code;
  const QString user = DefaultLanguageFromLocale();
  if (languages.contains(user)) return user;
  const QString fallback = config.ReadString(QStringLiteral("INSTALL\\INSTFALLBACKLANG"), QStringLiteral("EN"));
  // Example: with languages DE and EN and a French locale, a fallback of "EN" gives EN, but a
  // fallback of "IT" gives the locale's language anyway.
  return languages.contains(fallback) ? fallback : user;
}

QString DefaultLanguageFromLocale() { return LanguageFromLangId(platform::userLanguageId(), QStringLiteral("EN")); }

void RestrictInstallModes(QStringList& modes, int exportKind) {
  // Only the tablet kind is restricted, and the removal compares exact, case-sensitive texts.
  if (exportKind != kExportTablet) return;
  modes.removeIf([](const QString& mode) { return mode == QLatin1String("CD") || mode == QLatin1String("NETZWERK"); });
}

void BuildNoCopyList(TOrlConfig& config) {
  QStringList list = GetNoCopyList();
  // The installer's own language libraries, whatever their extension.
  list << upperNamesIn(installerFolder(), QStringLiteral("install_lang*"));
  // The installer itself, as this system names it: without an extension.
  list << QStringLiteral("INSTALL");
  if (!draftdeskAttribute(config).isEmpty())
    list << QStringList{QStringLiteral("ACE32.DLL"),    QStringLiteral("ADSLOC32.DLL"),
                        QStringLiteral("ADSLOCAL.CFG"), QStringLiteral("ANSI.CHR"),
                        QStringLiteral("AXCWS32.DLL"),  QStringLiteral("CUSTOM.XML"),
                        QStringLiteral("ORLLINK.API"),  QStringLiteral("QXFulltextCreator.api"),
                        QStringLiteral("Blacklist.txt"), QStringLiteral("Backuplist.txt")};
  // The whole list is upper-cased at the end, so mixed-case entries such as QXFulltextCreator.api
  // are stored in upper case.
  setValue("NOCOPYLIST", WideUpperCase(joined(list)));
}

void BuildNoUpdateList() {
  // Only an H2 database gets an update list; for any other alias the parameter keeps its earlier
  // value.
  if (GetDatanbankAlias() != kH2Database) return;
  QStringList list = GetNoUpdateList();
  const QString data = JoinInstallPath(installerFolder(), QStringLiteral("DATA"));
  list << upperNamesIn(data, QStringLiteral("QXLocal.*.*"));
  // Here QXLocal.lobs.db is searched as a folder, and the files inside it are listed by bare name.
  list << upperNamesIn(JoinInstallPath(data, QStringLiteral("QXLocal.lobs.db")), QStringLiteral("*.*"));
  setValue("NOUPDATELIST", WideUpperCase(joined(list)));
}

void BuildSrcDirProgList() {
  const QString folder = installerFolder();
  // The presence of this library decides whether the SYSTEMS and SYSTEM folders are added to the
  // program folder list.
  const bool systems = !FindProgramFile(folder, QStringLiteral("OrlPlugPms_01.dll")).isEmpty();
  const QStringList base = (systems ? QStringLiteral("ROOT|\\LOGO|\\SYSTEMS|\\SYSTEM|\\LOGO\\PRINT")
                                    : QStringLiteral("ROOT|\\LOGO|\\LOGO\\PRINT"))
                               .split(QLatin1Char('|'));
  QStringList list;
  QString text;
  CollectSubFolders(folder, QStringLiteral("\\VQJava"), list, text, &base);
  // Each subfolder of VQJava comes out prefixed and upper-cased: a folder lib/x gives
  // "\VQJAVA\LIB\X", after the leading "\VQJAVA" and before the base folders.
  setValue("SRCDIRPROGLIST", WideUpperCase(QStringLiteral("\\VQJava|") + text));
}

void BuildSrcDirDataList() {
  QStringList list;
  QString text;
  CollectSubFolders(installerFolder(), QString(), list, text, nullptr);
  // With no prefix, each subfolder of the installer's folder becomes "\" plus its path, for
  // example "\DATA". Entries containing "\VQJava" in any letter case are then dropped.
  setValue("SRCDIRDATALIST", WideUpperCase(RemoveEntriesContaining(QStringLiteral("\\VQJava"), text)));
}

void CollectSubFolders(const QString& folder, const QString& sub, QStringList& list, QString& text,
                       const QStringList* extra) {
  const QString searched = sub.isEmpty() ? folder : platform::resolvePathCase(JoinInstallPath(folder, sub));
  FindFolders(searched, kSearchRelativeRecursive, list, true);
  // Forward slashes become backslashes behind the prefix, so "a/b" found below "\VQJava" gives
  // "\VQJava\a\b".
  for (QString& entry : list) entry = sub + QLatin1Char('\\') + QString(entry).replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (extra != nullptr) list << *extra;
  // When the list ends up empty, text is left untouched rather than cleared.
  if (!list.isEmpty()) text = joined(list);
}

QString RemoveEntriesContaining(const QString& text, const QString& listText) {
  QStringList entries = listText.split(QLatin1Char('|'));
  const QString part = WideUpperCase(text);
  entries.removeIf([&](const QString& entry) { return WideUpperCase(entry).contains(part); });
  // When every entry matches, the original text comes back unchanged rather than an empty text.
  return entries.isEmpty() ? listText : joined(entries);
}

void SetUninstallHash() {
  const QString folder = GetInstDir();
  // An empty install folder stores an empty hash instead of hashing the empty text.
  setValue("UNINSTALLHASH", folder.isEmpty() ? folder : MD5HexOfText(folder, false));
}
