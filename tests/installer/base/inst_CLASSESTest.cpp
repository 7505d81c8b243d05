#include "installer/base/inst_CLASSES.h"

#include "foundation/base/SysUtils.h"
#include "foundation/system/VQSpecialFolders.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/CapturedWarnings.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <unistd.h>

namespace {

using testsupport::InstallerTest;
using testsupport::VersionedFile;

class InstCfgList : public InstallerTest {};

// Setting an existing name replaces its value and flag in place: the count stays 2 and INSTDIR
// keeps slot 0. Names differing only in letter case are separate entries.
TEST_F(InstCfgList, ANameIsOneEntryThatTheLatestSetReplacesAndLetterCaseMakesAnother) {
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/opt/a"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("instdir"), QStringLiteral("/opt/lower"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/opt/b"), QStringLiteral("1"));
  ASSERT_EQ(parameters->Count(), 2);
  EXPECT_EQ(parameters->Name(0), QStringLiteral("INSTDIR"));
  EXPECT_EQ(parameters->Item(0).Value, QStringLiteral("/opt/b"));
  EXPECT_EQ(parameters->Item(0).Flag, QStringLiteral("1"));
  EXPECT_EQ(parameters->Name(1), QStringLiteral("instdir"));

  // A hit stores the found value in LastValue. The miss on "Instdir" leaves the last hit's value
  // there.
  ASSERT_TRUE(parameters->FindInstallParam(QStringLiteral("instdir")));
  EXPECT_EQ(parameters->LastValue, QStringLiteral("/opt/lower"));
  EXPECT_FALSE(parameters->FindInstallParam(QStringLiteral("Instdir")));
  EXPECT_EQ(parameters->LastValue, QStringLiteral("/opt/lower"));
}

// Each getter returns its default only when the entry is absent. An entry that is present but
// empty gives the empty string, not the default.
TEST_F(InstCfgList, OnlyAMissingEntryTakesTheGettersDefault) {
  struct Row {
    const char* name;  // the parameter, set with an empty value and flag in the second pass
    std::function<QString()> getter;
    QString missing;
  };
  // The INSTCDVERSION default is the current month in MM/yyyy form, so the expected text is
  // computed at run time.
  const QString thisMonth = QDate::currentDate().toString(QStringLiteral("MM/yyyy"));
  const Row rows[] = {
      {"SELECTPROJECT", GetSelectProjectFlag, QStringLiteral("0")},
      {"SELECTMODE", GetSelectMode, QStringLiteral("VOLL")},
      {"INSTNAME", GetInstName, QStringLiteral("Installprojekt Korvane")},
      {"INSTTABLETNAMECP", GetInstTabletNameCp, QStringLiteral("Installprojekt Korvane")},
      {"APPTABFULLVERSION", GetAppTabFullVersion, QStringLiteral("0.00")},
      {"APPFULLVERSIONHEX", GetAppFullVersionHex, QStringLiteral("01000000")},
      {"INSTDIR", GetInstDir, QStringLiteral("\\\\")},
      {"LOGFILE", GetLogFile, QStringLiteral("Uninstall.log")},
      {"BLACKLISTFILE", GetBlackListFile, QStringLiteral("BlackList.txt")},
      {"BACKUPLISTFILE", GetBackupListFile, QStringLiteral("Backuplist.txt")},
      {"BACKUPPATH", GetBackupPath, QStringLiteral("\\Backup")},
      {"PEROSONALDIR", GetPersonalDir, GetPersonalFolder()},
      {"APPEXENAME", GetAppExeName, QStringLiteral("Orl.exe")},
      {"APPTABLETEXENAME", GetAppTabletExeName, QStringLiteral("QXTablet.exe")},
      {"PRGGROUPNAME", GetPrgGroupName, QStringLiteral("QUORVEX")},
      {"PRGLINKNAME", GetPrgLinkName, QStringLiteral("Parts catalouge")},
      {"PRGLINKTABLETNAME", GetPrgLinkTabletName, QStringLiteral("Parts tablet catalouge")},
      {"UNINSTLINKNAME", GetUninstLinkName, QStringLiteral("Deinstallation ORL")},
      {"UNINSTPUBLISHER", GetUninstPublisher, QStringLiteral("Korvane GmbH")},
      {"UNINSTHELPLINK", GetUninstHelpLink, QString::fromUtf16(kMakerSupportWeb)},
      {"UNINSTSUPPORTLINK", GetUninstSupportLink, QString::fromUtf16(kMakerSupportEmail)},
      {"UNISTCONTACT", GetUninstContact, QStringLiteral("Korvane Support")},
      {"UNINSTFILENAME", GetUninstFileName, QStringLiteral("VqUninstall.exe")},
      {"ALLUSERS", GetAllUsersFlag, QStringLiteral("1")},
      {"CDSATZ", GetCdSatzFlag, QStringLiteral("0")},
      {"INSTCDVERSION", GetInstCdVersion, thisMonth},
      {"STARTAPP", GetStartApp, QStringLiteral("not defined")},
      {"ACROBATDIR", GetAcrobatDir, QStringLiteral("ACROBAT")},
      {"EXPORTTYPEALIAS", GetExportTypeAlias, QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.getter(), row.missing);
  }
  // The second pass creates every entry with an empty value and an empty flag.
  for (const Row& row : rows) SetInstallParam(QLatin1String(row.name), QString(), QString());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.getter(), QString());
  }
  // GetInstDirFlag and GetSelectModeNumber read the flags of INSTDIR and SELECTMODE, which are now
  // empty, so no default applies.
  EXPECT_EQ(GetInstDirFlag(), QString());
  EXPECT_EQ(GetSelectModeNumber(), QString());
}

// These getters look only at the flag and are true only when it is "1". A value of "1" with the
// flag "TRUE" still gives false.
TEST_F(InstCfgList, YesNoGettersTestTheFlagForOne) {
  struct Row {
    const char* name;
    std::function<bool()> getter;
  };
  const Row rows[] = {{"MAKELINKFILE", IsMakeLinkFile},
                      {"USELOCALPATH", IsUseLocalPath},
                      {"UPDATEMANAGER", IsUpdateManager},
                      {"ISDRAFTDESKINSTALL", IsDraftdeskInstall}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(row.getter());
    SetInstallParam(QLatin1String(row.name), QStringLiteral("1"), QStringLiteral("TRUE"));
    EXPECT_FALSE(row.getter());
    SetInstallParam(QLatin1String(row.name), QString(), QStringLiteral("1"));
    EXPECT_TRUE(row.getter());
  }
}

TEST_F(InstCfgList, AMissingLanguageIsToldAndGermanIsTaken) {
  // One call with both languages missing shows two dialogs, the viewer message first and then the
  // install-language message, and returns "de".
  EXPECT_EQ(GetInstViewerSprache(), QStringLiteral("de"));
  EXPECT_EQ(dialogs.messageTexts(),
            QStringList({QStringLiteral("No Viewer Startlanguage  defined!\n\r   use German for default"),
                         QStringLiteral("No Startlanguage  defined!\n\r   use German for default")}));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("FR"), QStringLiteral("0"));
  // Once the entries exist, no further dialog appears (still 2 messages), and an empty viewer
  // value is returned as it is.
  SetInstallParam(QStringLiteral("INSTVIEWERSPRACHE"), QString(), QStringLiteral("0"));
  EXPECT_EQ(GetInstSprache(), QStringLiteral("FR"));
  EXPECT_EQ(GetInstViewerSprache(), QString());
  EXPECT_EQ(dialogs.messages().size(), 2);
}

// Values split on '|'. A trailing empty part is dropped ("DE|EN|" gives 2 items), but an inner one
// stays ("A||B" gives 3). For folder lists, "root" means the medium folder itself, and backslash
// entries are joined onto it with '/'. NOCOPYDIRLIST entries come back fully upper-cased, and
// LOCALTABLES entries get "*.*" appended. A missing BLACKLIST gives an empty list with no dialog.
TEST_F(InstCfgList, ListGettersSplitTheValueAndJoinTheMediumsEntriesOntoItsFolder) {
  const QString d = medium;
  struct Row {
    const char* name;
    const char* stored;  // nullptr: no entry
    std::function<QStringList()> getter;
    QStringList expected;
  };
  const Row rows[] = {
      {"AVAILLANG", "DE|EN|", GetAvailLang, {"DE", "EN"}},
      {"NOCOPYLIST", "A||B", GetNoCopyList, {"A", "", "B"}},
      {"BLACKLIST", nullptr, GetBlackList, {}},
      {"SRCDIRPROGLIST", "root|\\LOGO|\\LOGO\\PRINT", GetSrcDirProgList, {d, d + "/LOGO", d + "/LOGO/PRINT"}},
      {"NOCOPYDIRLIST", "\\ADOBE|\\ExtInstaller", GetNoCopyDirList, {(d + "/ADOBE").toUpper(), (d + "/EXTINSTALLER").toUpper()}},
      {"LOCALTABLES", "BESTELL|QXLocal", GetLocalTables, {"BESTELL*.*", "QXLocal*.*"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.stored != nullptr) SetInstallParam(QLatin1String(row.name), QString::fromLatin1(row.stored), QStringLiteral("0"));
    EXPECT_EQ(row.getter(), row.expected);
  }
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Only an exact folder match is left out, compared without regard to case: "\ADOBE" removes
// medium/ADOBE, but its subfolder "\Adobe\Reader" stays in the result.
TEST_F(InstCfgList, TheDataFoldersLeaveOutTheFoldersNotToCopy) {
  SetInstallParam(QStringLiteral("SRCDIRDATALIST"), QStringLiteral("\\DATA|\\ADOBE|\\Adobe\\Reader"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("NOCOPYDIRLIST"), QStringLiteral("\\ADOBE"), QStringLiteral("0"));
  EXPECT_EQ(GetSrcDirDataList(), QStringList({medium + "/DATA", medium + "/Adobe/Reader"}));
}

// Four lists come back empty, but only three messages appear: a missing no-update list is not
// reported.
TEST_F(InstCfgList, ThreeMissingListsAreTold) {
  EXPECT_TRUE(GetAvailLang().isEmpty());
  EXPECT_TRUE(GetAvailLangViewer().isEmpty());
  EXPECT_TRUE(GetInstallModi().isEmpty());
  EXPECT_TRUE(GetNoUpdateList().isEmpty());
  EXPECT_EQ(dialogs.messageTexts(), QStringList({QStringLiteral("No Installlanguages defined!"),
                                                 QStringLiteral("No Viewerlanguages defined!"),
                                                 QStringLiteral("No Installmodes defined!")}));
}

// The result is upper-case hex, zero-padded to the digit count but never cut short (65536 with 2
// digits gives "10000"). Any text that is not an integer, such as empty, "junk" or "1.5", gives
// "00" whatever the digit count. -1 gives its 32-bit form "FFFFFFFF".
TEST(IntTextToHex, IntegerTextsInHexWithAtLeastTheDigitsAndAnythingElseZero) {
  struct Row {
    const char* text;
    int digits;
    const char* expected;
  };
  const Row rows[] = {{"10", 2, "0A"},  {"3", 4, "0003"},  {"255", 1, "FF"},    {"65536", 2, "10000"},
                      {"junk", 2, "00"}, {"junk", 4, "00"}, {"", 2, "00"},       {"1.5", 2, "00"},
                      {"-1", 2, "FFFFFFFF"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(IntTextToHex(QString::fromLatin1(row.text), row.digits), QString::fromLatin1(row.expected));
  }
}

class VersionParams : public InstallerTest {};

TEST_F(VersionParams, TheProgramsFileVersionGivesCaptionFullTextAndHex) {
  const QString program = writeFile(QStringLiteral("medium/Orl.exe"), VersionedFile("10.2.3.4"));
  QString caption;
  ASSERT_TRUE(ReadVersionParams(program, caption));
  EXPECT_EQ(caption, QStringLiteral("Version 10.2"));
  EXPECT_EQ(GetAppVersion(), QStringLiteral("Version 10.2"));
  EXPECT_EQ(GetAppFullVersion(), QStringLiteral("10.2.3.4"));
  EXPECT_EQ(GetAppFullVersionHex(), QStringLiteral("0A020003"));
  EXPECT_FALSE(parameters->FindInstallParam(QStringLiteral("APPTABVERSION")));
}

// Named qxtablet.exe, the file fills the APPTAB entries instead of the APP ones. 2.15.7 gives 02
// 0F 0007.
TEST_F(VersionParams, TheTabletProgramFillsTheTabletsParameters) {
  const QString tablet = writeFile(QStringLiteral("medium/qxtablet.exe"), VersionedFile("2.15.7"));
  QString caption;
  ASSERT_TRUE(ReadVersionParams(tablet, caption));
  EXPECT_EQ(GetAppTabVersion(), QStringLiteral("Version 2.15"));
  EXPECT_EQ(GetAppTabFullVersionHex(), QStringLiteral("020F0007"));
  EXPECT_FALSE(parameters->FindInstallParam(QStringLiteral("APPVERSION")));
}

// A file without version data and a missing file both return false, set the caption to plain
// "Version" and add no parameters.
TEST_F(VersionParams, AFileWithoutVersionLeavesTheParametersAlone) {
  const QString plain = writeFile(QStringLiteral("medium/Orl.exe"), "no version here");
  for (const QString& path : {plain, medium + QStringLiteral("/Missing.exe")}) {
    SCOPED_TRACE(path.toStdString());
    QString caption;
    EXPECT_FALSE(ReadVersionParams(path, caption));
    EXPECT_EQ(caption, QStringLiteral("Version"));
    EXPECT_EQ(parameters->Count(), 0);
  }
}

// Indexes 0 to 3 have captions. Index 4, anything higher and negative indexes give an empty
// caption, and lookup by id matches letter case exactly, so "voll" gives -1.
TEST(InstallModes, CaptionsByIndexAndIndexesByExactId) {
  EXPECT_EQ(GetInstallModeCaption(0), QStringLiteral("!!Voll"));
  EXPECT_EQ(GetInstallModeCaption(2), QStringLiteral("!!Netzwerk"));
  EXPECT_EQ(GetInstallModeCaption(4), QString());
  EXPECT_EQ(GetInstallModeCaption(5), QString());
  EXPECT_EQ(GetInstallModeCaption(-1), QString());
  EXPECT_EQ(IndexOfInstallMode(QStringLiteral("NETZWERK")), 2);
  EXPECT_EQ(IndexOfInstallMode(QStringLiteral("voll")), -1);
}

// value() and flag() read the entry that InitSystemParams wrote. The four status entries start
// with an empty value and flag "0".
TEST_F(InstCfgList, SystemParametersAndTheirStartValues) {
  InitSystemParams();
  EXPECT_EQ(value("WINDOWSPRPOGPATH"), GetProgramFilesDir());
  EXPECT_EQ(value("WINDOWSPATH"), GetWindowsDir());
  EXPECT_TRUE(value("WINVERSION").contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$"))));
  EXPECT_EQ(flag("SELECTPROJECT"), QStringLiteral("1"));
  for (const char* name : {"INSTERROR", "STARTAFTERINST", "CDSATZ", "COPYMODE"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(value(name), QString());
    EXPECT_EQ(flag(name), QStringLiteral("0"));
  }
}

// An installation folder with an earlier installation's files, and a file beside it.
class InstallationFolder : public InstallerTest {
 protected:
  // The backup target comes from BACKUPPATH, here the Backup subfolder of the installation folder.
  void SetUp() override {
    InstallerTest::SetUp();
    folder = makeDir(QStringLiteral("opt/Catalogue"));
    SetInstallParam(QStringLiteral("INSTDIR"), folder, QStringLiteral("0"));
    SetInstallParam(QStringLiteral("BACKUPPATH"), folder + QStringLiteral("/Backup"), QStringLiteral("0"));
  }

  QString folder;
};

// A folder counts as an earlier installation only when it holds Uninstall.log. A missing folder is
// not one.
TEST_F(InstallationFolder, APreviousInstallationIsAFolderWithItsUninstallLog) {
  EXPECT_FALSE(IsPreviousInstallation(folder));
  writeFile(QStringLiteral("opt/Catalogue/Uninstall.log"), "<?xml version=\"1.0\"?>");
  EXPECT_TRUE(IsPreviousInstallation(folder));
  SetInstallParam(QStringLiteral("INSTDIR"), root() + QStringLiteral("/opt/Missing"), QStringLiteral("1"));
  EXPECT_FALSE(IsPreviousInstallation(root() + QStringLiteral("/opt/Missing")));
}

TEST_F(InstallationFolder, ListedFilesGoToTheBackupAndListedFoldersAreRemoved) {
  writeFile(QStringLiteral("opt/Catalogue/Orl.vqk"), "project");
  writeFile(QStringLiteral("opt/Catalogue/DATA/User.txt"), "user");
  writeFile(QStringLiteral("opt/Catalogue/Plugins/Old.dll"), "old");
  writeFile(QStringLiteral("opt/Catalogue/Keep.txt"), "keep");
  // A leading backslash is optional and backslashes act as separators. Listed files are moved into
  // Backup under the same relative path, a listed folder is deleted whole because the remove flag
  // is true, and a missing name is skipped.
  BackupListedFiles(folder, {QStringLiteral("\\Orl.vqk"), QStringLiteral("DATA\\User.txt"), QStringLiteral("\\Plugins"),
                     QStringLiteral("Missing.txt")},
                    true);
  EXPECT_EQ(contentOf(folder + "/Backup/Orl.vqk"), "project");
  EXPECT_EQ(contentOf(folder + "/Backup/DATA/User.txt"), "user");
  EXPECT_FALSE(QFileInfo::exists(folder + "/Orl.vqk"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/DATA/User.txt"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/Plugins"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/Keep.txt"));
}

TEST_F(InstallationFolder, ListedFoldersStayWithoutTheRemoveFlag) {
  writeFile(QStringLiteral("opt/Catalogue/Plugins/Old.dll"), "old");
  // With the flag false, a listed folder stays. A name of only spaces is ignored without setting
  // INSTERROR.
  BackupListedFiles(folder, {QStringLiteral("Plugins"), QStringLiteral("  ")}, false);
  EXPECT_TRUE(QFileInfo::exists(folder + "/Plugins/Old.dll"));
  // Usable names and a blank line are no failure of the installation.
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
}

// The medium's lists are data from outside: a blank line, a name leading out of the folder or a
// link on the way must never make the installer delete the installation or anything else.
TEST_F(InstallationFolder, NamesThatLeadOutOrNameTheFolderItselfAreRefused) {
  const QString outside = writeFile(QStringLiteral("opt/Outside.txt"), "outside");
  writeFile(QStringLiteral("elsewhere/Secret.txt"), "secret");
  writeFile(QStringLiteral("opt/Catalogue/Keep.txt"), "keep");
  // A link inside the installation folder points outside it, so a name passing through it must be
  // refused even though it resolves to an existing file.
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/elsewhere"), folder + QStringLiteral("/Link")));
  // The value has ten parts: Keep.txt, an empty part, a relative upward name, an absolute path, a
  // drive path, a network share, ".", a name through the link, two spaces and a name that climbs
  // out through Sub. Only Keep.txt is usable.
  SetInstallParam(QStringLiteral("BLACKLIST"),
                  QStringLiteral("Keep.txt||..\\Outside.txt|") + outside + QStringLiteral("|C:\\Windows|\\\\server\\share|.|"
                                                                                             "Link\\Secret.txt|  |Sub\\..\\..\\Outside.txt"),
                  QStringLiteral("0"));
  testsupport::CapturedWarnings warnings;
  BackupListedFiles(folder, GetBlackList(), true);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(contentOf(outside), "outside");
  EXPECT_EQ(contentOf(root() + "/elsewhere/Secret.txt"), "secret");
  EXPECT_FALSE(QFileInfo::exists(folder + "/Backup/Secret.txt"));
  // The one usable name was moved.
  EXPECT_EQ(contentOf(folder + "/Backup/Keep.txt"), "keep");
  // Ten parts minus the one accepted name give 9 refusal warnings, the two blank parts included.
  EXPECT_EQ(warnings.messages.filter(QStringLiteral("Listed name refused")).size(), 9) << warnings.messages.join('\n').toStdString();
  // The installation did not get what the list asked for; each refused name waits for the install
  // log's error lists (the blank ones are no failure).
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("1"));
  // 9 refused minus the 2 blank parts gives 7 pending errors, each a pair of name and message in
  // list order, so the first is the relative upward name.
  ASSERT_EQ(parameters->PendingErrors.size(), 7);
  EXPECT_EQ(parameters->PendingErrors.first(),
            std::make_pair(QStringLiteral("..\\Outside.txt"), QStringLiteral("Listed name refused: \"..\\Outside.txt\"")));
}

TEST_F(InstallationFolder, NothingIsTouchedWithoutAnInstallationFolder) {
  const QString file = writeFile(QStringLiteral("Orl.vqk"), "project");
  // The first text is INSTDIR's default, then the filesystem root, a relative path and the empty
  // string. None of them counts as an installation folder, so neither call removes the file.
  for (const QString& instDir : {QStringLiteral("\\\\"), QStringLiteral("/"), QStringLiteral("relative"), QString()}) {
    SCOPED_TRACE(instDir.toStdString());
    BackupListedFiles(instDir, {QStringLiteral("Orl.vqk")}, true);
    DeleteH2DataFiles(instDir, QStringLiteral("H2Database"));
    EXPECT_EQ(contentOf(file), "project");
  }
}

TEST_F(InstallationFolder, TheCataloguesH2FilesAreDeletedAndTheUsersDataStays) {
  for (const char* name : {"DATA/QXData.mv.db", "DATA/QXData.trace.db", "DATA/QXLocal.mv.db",
                           "DATA/QXData.lobs.db/1.lob.db", "DATA/QXData.lobs.db/sub/2.lob.db",
                           "DATA/QXData.lobs.db/sub/readme.txt"})
    writeFile(QStringLiteral("opt/Catalogue/") + QLatin1String(name), "x");
  // Nothing is deleted unless the database kind is "H2Database".
  DeleteH2DataFiles(folder, QStringLiteral("MySQL"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/DATA/QXData.mv.db"));

  // Only the QXData files go: the .mv.db and .trace.db files and every .lob.db file below
  // QXData.lobs.db, however deep. QXLocal files and other files in the lobs folder stay.
  DeleteH2DataFiles(folder, QStringLiteral("H2Database"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/DATA/QXData.mv.db"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/DATA/QXData.trace.db"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/DATA/QXLocal.mv.db"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/DATA/QXData.lobs.db/1.lob.db"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/DATA/QXData.lobs.db/sub/2.lob.db"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/DATA/QXData.lobs.db/sub/readme.txt"));
}

// Only files below the DATA folder of the given folder count: 100 + 20 = 120. The 7 bytes in the
// skipped folder and Other.bin beside DATA are left out. Passing null for either exclusion list
// gives 0.
TEST_F(InstallationFolder, TheDataFolderSizeCountsWhatIsNotExcluded) {
  writeFile(QStringLiteral("medium/DATA/a.bin"), QByteArray(100, 'a'));
  writeFile(QStringLiteral("medium/DATA/Images/b.bin"), QByteArray(20, 'b'));
  writeFile(QStringLiteral("medium/DATA/Skip/c.bin"), QByteArray(7, 'c'));
  writeFile(QStringLiteral("medium/Other.bin"), QByteArray(1000, 'o'));
  const QStringList noFiles;
  // Skipped folders are given as full upper-case paths, in the form GetNoCopyDirList returns.
  const QStringList skipFolder{(medium + QStringLiteral("/DATA/Skip")).toUpper()};
  QStringList upper;
  // The upper list collects each counted file as an upper-case path relative to DATA.
  EXPECT_EQ(GetDataFolderSize(medium, QStringLiteral("*.*"), &noFiles, &skipFolder, &upper), 120);
  EXPECT_EQ(upper, QStringList({QStringLiteral("A.BIN"), QStringLiteral("IMAGES/B.BIN")}));
  EXPECT_EQ(GetDataFolderSize(medium, QStringLiteral("*.*"), nullptr, &skipFolder, nullptr), 0);
  EXPECT_EQ(GetDataFolderSize(medium, QStringLiteral("*.*"), &noFiles, nullptr, nullptr), 0);
}

// Spaces, trailing delimiters of either kind, "." parts and doubled delimiters go. The root stays
// "/", the leading "\\" of a network path stays, Windows forms keep backslashes, and ".." parts
// are left for CheckDestination to refuse.
TEST(NormalizeDestination, DropsTrailingDelimitersDotPartsAndEmptyPartsButKeepsRootsAndUpwardParts) {
  struct Row {
    const char* name;
    QString written;
    QString expected;
  };
  const Row rows[] = {
      {"trailing delimiter", QStringLiteral("/opt/Korvane Sample/"), QStringLiteral("/opt/Korvane Sample")},
      {"trailing Windows delimiter", QStringLiteral("/opt/Korvane Sample\\"), QStringLiteral("/opt/Korvane Sample")},
      {"dot parts", QStringLiteral("/opt/./Korvane/."), QStringLiteral("/opt/Korvane")},
      {"doubled delimiters", QStringLiteral("/opt//Korvane///Sample"), QStringLiteral("/opt/Korvane/Sample")},
      {"Windows form", QStringLiteral("D:\\Cat\\.\\Sub\\"), QStringLiteral("D:\\Cat\\Sub")},
      {"network path", QStringLiteral("\\\\server\\share\\Cat\\"), QStringLiteral("\\\\server\\share\\Cat")},
      {"root", QStringLiteral("/"), QStringLiteral("/")},
      {"root with a dot", QStringLiteral("/./"), QStringLiteral("/")},
      {"upward part kept", QStringLiteral("/opt/Korvane/../.."), QStringLiteral("/opt/Korvane/../..")},
      {"relative", QStringLiteral(" Korvane/ "), QStringLiteral("Korvane")},
      {"empty", QString(), QString()},
  };
  for (const Row& row : rows) EXPECT_EQ(NormalizeDestination(row.written), row.expected) << row.name;
}

class Destination : public InstallerTest {};

// Any ".." part is refused as LeadsUpward, even one that stays inside. The root, single top-level
// folders, the system root and the programs folder itself are TopFolder. Anything below /usr, /etc
// or /proc, including under the system root and through a link, is SystemFolder. Prefixes match
// whole components, so /usrdata is accepted. DestinationRefusalText is empty exactly for None.
TEST_F(Destination, FoldersThatLeadOutOrIntoTheSystemsOwnFoldersAreRefused) {
  using R = TDestinationRefusal;
  const QString programs = GetProgramFilesDir();
  // The programs folder lies below the test's system root, so its parent is a real upward case.
  ASSERT_TRUE(programs.startsWith(systemRoot())) << programs.toStdString();
  // A link in a harmless place that leads into the system's folders.
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), root() + QStringLiteral("/etc-link")));
  struct Row {
    const char* name;
    QString path;
    R expected;
  };
  const Row rows[] = {
      {"the programs folder's parent", programs + QStringLiteral("/.."), R::LeadsUpward},
      {"relative upward", QStringLiteral("..\\..\\..\\escaped"), R::LeadsUpward},
      {"upward inside", root() + QStringLiteral("/a/../b"), R::LeadsUpward},
      {"the root", QStringLiteral("/"), R::TopFolder},
      {"a top folder", QStringLiteral("/home"), R::TopFolder},
      {"the temporary top folder", QStringLiteral("/tmp/"), R::TopFolder},
      {"the system root", systemRoot(), R::TopFolder},
      {"the programs folder itself", programs, R::TopFolder},
      {"below /usr", QStringLiteral("/usr/local/Korvane"), R::SystemFolder},
      {"below /etc", QStringLiteral("/etc/korvane"), R::SystemFolder},
      {"below /proc", QStringLiteral("/proc/self/Korvane"), R::SystemFolder},
      {"below the system root's /usr", systemRoot() + QStringLiteral("/usr/share/Korvane"), R::SystemFolder},
      {"through a link into /etc", root() + QStringLiteral("/etc-link/korvane"), R::SystemFolder},
      {"in the programs folder", programs + QStringLiteral("/Korvane Sample"), R::None},
      {"a folder of the user's", root() + QStringLiteral("/Catalogue"), R::None},
      {"below a top folder", QStringLiteral("/srv/Korvane"), R::None},
      {"a name that only begins like a system folder", QStringLiteral("/usrdata/Korvane"), R::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const R refusal = CheckDestination(row.path);
    EXPECT_EQ(int(refusal), int(row.expected)) << row.path.toStdString();
    EXPECT_EQ(DestinationRefusalText(refusal).isEmpty(), row.expected == R::None);
  }
}

// The tests run as root and play another user with chown; the test's own folder lies in the
// machine's temporary folder, a sticky one open to all, as the places under test do.
TEST_F(Destination, InARunAsRootAFolderOthersMayChangeIsRefusedNamingThePlaceAndWhatToDo) {
  ASSERT_EQ(::geteuid(), 0u);
  // The expected reasons name this user id.
  constexpr uid_t kNobody = 65534;
  // lchown changes the link itself rather than its target, which the link-ownership row depends
  // on.
  const auto chownTo = [](const QString& path, uid_t user) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
  };
  // A sticky folder open to all; its mode shows as 1777 in the reasons.
  const QString shared = makeSharedFolder(QStringLiteral("shared"));
  const QString theirs = makeDir(QStringLiteral("theirs"));
  chownTo(theirs, kNobody);
  const QString rootsFolder = makeDir(QStringLiteral("roots"));
  struct Row {
    const char* name;
    std::function<QString()> place;  // sets the place up, returns the installation folder
    const char* reason;              // empty: taken
  };
  // An existing sticky shared folder is accepted when the next existing component below it belongs
  // to root. A component still to be made directly in it is refused on the shared folder. Links
  // count both as entries owned by a user and by their target, and a group-writable folder (0775)
  // is refused.
  const Row rows[] = {
      {"another user's folder in the shared folder",
       [&] {
         const QString folder = makeDir(QStringLiteral("shared/Katalog"));
         chownTo(folder, kNobody);
         return folder;
       },
       "/shared/Katalog belongs to user 65534"},
      {"a folder still to be made in the shared folder", [&] { return shared + QStringLiteral("/New/Katalog"); },
       "/shared may be written by others (mode 1777)"},
      {"a folder to be made in another user's folder", [&] { return theirs + QStringLiteral("/Katalog"); },
       "/theirs belongs to user 65534"},
      {"another user's link to root's folder",
       [&] {
         const QString link = shared + QStringLiteral("/Link");
         EXPECT_TRUE(QFile::link(rootsFolder, link));
         chownTo(link, kNobody);
         return link;
       },
       "/shared/Link belongs to user 65534"},
      {"our link to another user's folder",
       [&] {
         EXPECT_TRUE(QFile::link(theirs, root() + QStringLiteral("/own-link")));
         return root() + QStringLiteral("/own-link/Katalog");
       },
       "/theirs belongs to user 65534"},
      {"below a folder its group may change",
       [&] {
         const QString group = makeDir(QStringLiteral("group"));
         EXPECT_TRUE(QFile::setPermissions(group, QFile::permissions(group) | QFile::WriteGroup));
         return group + QStringLiteral("/Katalog");
       },
       "/group may be written by others (mode 0775)"},
      {"root's folder in the shared folder", [&] { return makeDir(QStringLiteral("shared/Own")); }, ""},
      {"a folder to be made in root's folder in the shared folder", [&] { return shared + QStringLiteral("/Own/a/Katalog"); }, ""},
      // The database service's folders are given to its user by design; what lies inside the
      // installation folder is not asked.
      {"an installation whose database folder belongs to the service's user",
       [&] {
         const QString folder = makeDir(QStringLiteral("shared/Network"));
         chownTo(makeDir(QStringLiteral("shared/Network/DATA")), kNobody);
         return folder;
       },
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = row.place();
    // The snapshot before the check lets the row prove the check created nothing in the test root.
    const QStringList before = QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString untrusted;
    const TDestinationRefusal refusal = CheckDestination(path, &untrusted);
    const QString message = DestinationRefusalMessage(path);
    if (*row.reason == '\0') {
      EXPECT_EQ(int(refusal), int(TDestinationRefusal::None)) << untrusted.toStdString();
      EXPECT_TRUE(message.isEmpty()) << message.toStdString();
      continue;
    }
    EXPECT_EQ(int(refusal), int(TDestinationRefusal::OthersMayChange)) << path.toStdString();
    // Each refusal reports the offending place, with its owner or mode, at the end of untrusted.
    // The message repeats it and mentions root.
    EXPECT_TRUE(untrusted.endsWith(QString::fromUtf8(row.reason))) << untrusted.toStdString();
    EXPECT_TRUE(message.contains(untrusted)) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("root"))) << message.toStdString();
    // The check makes nothing.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/New")));
  }
  // Root's folder behind the other user's link must still be empty after all rows.
  EXPECT_TRUE(QDir(rootsFolder).isEmpty());
}

// An existing folder is accepted with nothing left in it, hidden entries included. A nested folder
// still to be made is accepted but not created. A path below a plain file, a relative path and the
// empty string are refused.
TEST_F(Destination, AFolderCanBeInstalledIntoWhenItCanBeMadeAndWrittenAndTheTestLeavesNothing) {
  const QString plainFile = writeFile(QStringLiteral("plain-file"), "x");
  const QString existing = makeDir(QStringLiteral("existing"));
  EXPECT_TRUE(CanInstallIntoFolder(existing));
  EXPECT_TRUE(QDir(existing).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_TRUE(CanInstallIntoFolder(root() + QStringLiteral("/new/deeper")));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/new")));
  EXPECT_FALSE(CanInstallIntoFolder(plainFile + QStringLiteral("/below")));
  EXPECT_FALSE(CanInstallIntoFolder(QStringLiteral("relative/folder")));
  EXPECT_FALSE(CanInstallIntoFolder(QString()));
}

// Backslashes in the medium entry take the folder's delimiter style, and a trailing delimiter on
// the folder is not doubled.
TEST(JoinInstallPath, EntriesOfTheMediumTakeTheFoldersDelimiters) {
  EXPECT_EQ(JoinInstallPath(QStringLiteral("/media/cd"), QStringLiteral("\\LOGO\\PRINT")), QStringLiteral("/media/cd/LOGO/PRINT"));
  EXPECT_EQ(JoinInstallPath(QStringLiteral("/opt/"), QStringLiteral("Cat")), QStringLiteral("/opt/Cat"));
  EXPECT_EQ(JoinInstallPath(QStringLiteral("D:\\CD"), QStringLiteral("\\LOGO")), QStringLiteral("D:\\CD\\LOGO"));
}

}  // namespace
