/*
 * Runs FillInstallParameters over configurations written onto a temporary medium and checks the
 * install parameters it leaves. These cover the destination and the paths derived from it, the
 * uninstall hash, modes, draftdesk flags, support link, source folder lists, no-copy lists, names,
 * versions and languages. Each fill opens the configuration, then initialises the system
 * parameters, then fills. Results are read through the Get functions and the fixture's value and
 * flag helpers while the fixture's parameter scope is alive. A second fill with the reload
 * argument true checks what survives, and RemoveEntriesContaining is tested on its own.
 */
#include "installer/base/ORLInstallCfg.h"

#include "foundation/system/VQSpecialFolders.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::InstallerTest;
using testsupport::VersionedFile;

// The fill over a configuration on a medium, with the system parameters a run starts with.
class FillInstallParameters : public InstallerTest {
 protected:
  // Fills switch the current language (the names test leaves it at EN), so it is set back to DE
  // before the next test starts.
  void TearDown() override {
    SetLanguage(QStringLiteral("DE"));
    InstallerTest::TearDown();
  }

  // The last argument false makes this a first load; only the reload test passes true.
  void fill(const QByteArray& content, int kind = kExportCd, const QByteArray& rootAttributes = {}) {
    openConfig(content, rootAttributes);
    InitSystemParams();
    ::FillInstallParameters(config, kind, false);
  }
};

TEST_F(FillInstallParameters, TheDestinationIsTheConfiguredFolderOrOneInTheProgramsFolder) {
  struct Row {
    const char* name;
    QByteArray instDir;  // the configured value, empty for none
    QString expected;
  };
  // Relative values land under this folder with backslashes turned into slashes. Absolute slash
  // paths are kept, and a drive-letter path keeps its backslashes as written.
  const QString programs = GetProgramFilesDir();
  const Row rows[] = {
      {"relative", "sCat", programs + QStringLiteral("/Cat")},
      {"relative with a backslash", "s\\Cat\\Sub", programs + QStringLiteral("/Cat/Sub")},
      {"absolute", "s/srv/Cat", QStringLiteral("/srv/Cat")},
      {"Windows drive", "sD:\\Cat", QStringLiteral("D:\\Cat")},
      {"none", "", programs + QStringLiteral("/QuorvexPE")},
      // Written with a trailing delimiter or a "." part, the folder is still the one folder.
      {"relative with a trailing delimiter", "s\\Korvane Sample\\", programs + QStringLiteral("/Korvane Sample")},
      {"absolute with a trailing delimiter", "s/srv/Cat\\", QStringLiteral("/srv/Cat")},
      {"absolute with dot parts", "s/srv/./Cat/.", QStringLiteral("/srv/Cat")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh parameter list so the previous row's fill cannot leak in. The scope is
    // built over *parameters, so it is released before that list is replaced and rebuilt after.
    scope.reset();
    parameters = std::make_unique<TInstCfgList>(medium);
    scope = std::make_unique<TInstCfgListScope>(*parameters);
    // An empty row value means no INSTDIR key at all, which gives the default folder under the
    // programs folder.
    fill(row.instDir.isEmpty() ? "<INSTALL/>" : "<INSTALL><INSTDIR>" + row.instDir + "</INSTDIR></INSTALL>");
    EXPECT_EQ(GetInstDir(), row.expected);
    // Derived paths join with the delimiter the destination already uses: "D:\Cat" gives
    // "D:\Cat\Backup", while "/srv/Cat" gives "/srv/Cat/Backup".
    const QChar delimiter = row.expected.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    EXPECT_EQ(GetBackupPath(), row.expected + delimiter + QStringLiteral("Backup"));
    EXPECT_EQ(value("STARTUNINSTALL"), row.expected + delimiter + QStringLiteral("VqUninstall.exe"));
    EXPECT_EQ(GetStartApp(), row.expected + delimiter + QStringLiteral("Orl.exe"));
    EXPECT_EQ(GetStartAppTablet(), row.expected + delimiter + QStringLiteral("QXTablet.exe"));
  }
}

TEST_F(FillInstallParameters, TheUninstallHashIsTheMd5OfTheDestination) {
  fill("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>");
  // MD5 of the bytes "/srv/Cat".
  EXPECT_EQ(GetUninstallHash(), QStringLiteral("FF3FE22A000B27A349A32135CEE293BD"));
  // The third argument is the parameter's flag. SetUninstallHash recomputes the hash from the
  // current INSTDIR, so it is called after each change of destination.
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/opt/Ünïcode"), QStringLiteral("0"));
  SetUninstallHash();
  // Windows-1252 bytes of the text, not UTF-8.
  EXPECT_EQ(GetUninstallHash(), QStringLiteral("BDC741072DECD28618702836D5FA346F"));
}

TEST_F(FillInstallParameters, TheTabletKindOffersNeitherTheCdNorTheNetworkMode) {
  struct Row {
    const char* name;
    QByteArray modes;
    int kind;
    const char* expected;
  };
  // List values carry an 'l' before the first item and an 's' before each item. For the tablet
  // kind the exact upper-case entries CD and NETZWERK are removed, and an emptied list becomes
  // VOLL|CD. Lower-case entries are upper-cased but not removed ("lscd|svoll" gives "CD|VOLL"),
  // and an absent key gives VOLL|CD.
  const Row rows[] = {
      {"tablet, all three", "lsVOLL|sCD|sNETZWERK", kExportTablet, "VOLL"},
      {"tablet, nothing left", "lsCD|sNETZWERK", kExportTablet, "VOLL|CD"},
      {"cd keeps all", "lsVOLL|sCD|sNETZWERK", kExportCd, "VOLL|CD|NETZWERK"},
      {"lower case is not removed", "lscd|svoll", kExportTablet, "CD|VOLL"},
      {"none configured", "", kExportCd, "VOLL|CD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fill("<INSTALL><INSTALLMODI>" + row.modes + "</INSTALLMODI></INSTALL>", row.kind);
    EXPECT_EQ(value("INSTALLMODI"), QString::fromLatin1(row.expected));
  }
}

TEST_F(FillInstallParameters, TheSelectedModeIsUpperCasedAndFullOnACdSetOrTablet) {
  struct Row {
    const char* name;
    int kind;
    QByteArray rootAttributes;
    const char* expected;
  };
  // A configured "scd" comes back as CD on a plain CD export. A CDSATZ="true" root attribute, the
  // tablet kind or the hybrid kind give VOLL instead, and the mode number stays 0 in every row.
  const Row rows[] = {
      {"configured", kExportCd, {}, "CD"},
      {"cd set", kExportCd, "CDSATZ=\"true\"", "VOLL"},
      {"tablet", kExportTablet, {}, "VOLL"},
      {"hybrid", kExportCdAndTablet, {}, "VOLL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fill("<INSTALL><SELECTMODE>scd</SELECTMODE></INSTALL>", row.kind, row.rootAttributes);
    EXPECT_EQ(GetSelectMode(), QString::fromLatin1(row.expected));
    EXPECT_EQ(GetSelectModeNumber(), QStringLiteral("0"));
  }
}

TEST_F(FillInstallParameters, OnlyTrueMakesADraftdeskInstallationButAnyDraftdeskTextChangesThePages) {
  struct Row {
    const char* name;
    QByteArray attribute;
    const char* draftdesk;
    const char* viewerLanguagePage;
    const char* startApp;
  };
  // Only the text TRUE sets ISDRAFTDESKINSTALL, but any Draftdesk attribute, even "yes", clears
  // NOVIEWERSPRACHDLG. It also makes the start app the configured APPEXENAME under the
  // destination; without the attribute the start app is Orl.exe directly in it.
  const Row rows[] = {
      {"none", "", "0", "1", "Orl.exe"},
      {"yes", " Draftdesk=\"yes\"", "0", "0", "Bin\\Orl.exe"},
      {"TRUE", " Draftdesk=\"TRUE\"", "1", "0", "Bin\\Orl.exe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fill("<INSTALL" + row.attribute + "><INSTDIR>s/srv/Cat</INSTDIR><APPEXENAME>sBin\\Orl.exe</APPEXENAME></INSTALL>");
    EXPECT_EQ(flag("ISDRAFTDESKINSTALL"), QString::fromLatin1(row.draftdesk));
    EXPECT_EQ(flag("NOVIEWERSPRACHDLG"), QString::fromLatin1(row.viewerLanguagePage));
    // The configured path uses a backslash, but the expected start app is built with slashes to
    // match the slash destination.
    EXPECT_EQ(GetStartApp(), QStringLiteral("/srv/Cat/") + QString::fromLatin1(row.startApp).replace('\\', '/'));
    // GetAppExeName gives the file name alone, whatever folder APPEXENAME names.
    EXPECT_EQ(GetAppExeName(), QStringLiteral("Orl.exe"));
  }
}

TEST_F(FillInstallParameters, TheSupportLinkBecomesAMailLinkWhenItIsAnAddress) {
  struct Row {
    const char* name;
    QByteArray content;
    const char* link;
    const char* publisher;
  };
  // A support value without a scheme gets a "mailto:" prefix, while a web address is kept as it
  // is. An active maker's support block supplies both link and publisher. When the block is
  // inactive, its publisher is ignored and the defaults apply.
  const Row rows[] = {
      {"viewer address", "<VIEWER><SupportEmail>shelp@example.org</SupportEmail></VIEWER>", "mailto:help@example.org",
       "Korvane GmbH"},
      {"viewer web page", "<VIEWER><SupportEmail>shttps://example.org/help</SupportEmail></VIEWER>",
       "https://example.org/help", "Korvane GmbH"},
      {"maker's support", "<INSTALL><ExtSupport><Active>bTrue</Active><SupportLink>sdesk@maker.example</SupportLink>"
                          "<Publisher>sMaker AG</Publisher></ExtSupport></INSTALL>",
       "mailto:desk@maker.example", "Maker AG"},
      {"maker's support off", "<INSTALL><ExtSupport><Active>bFalse</Active><Publisher>sMaker AG</Publisher>"
                              "</ExtSupport></INSTALL>",
       "mailto:support@korvane.example", "Korvane GmbH"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fill(row.content);
    EXPECT_EQ(GetUninstSupportLink(), QString::fromLatin1(row.link));
    EXPECT_EQ(GetUninstPublisher(), QString::fromLatin1(row.publisher));
  }
}

TEST_F(FillInstallParameters, TheSourceFoldersComeFromTheMedium) {
  // The plug-in library sits in the medium root; compared with the Java-only medium below, the
  // SYSTEMS and SYSTEM entries appear here.
  for (const char* folder : {"DATA/Images", "LOGO", "VQJava/lib/ext", "ADOBE"}) makeDir(QStringLiteral("medium/") + QLatin1String(folder));
  writeFile(QStringLiteral("medium/OrlPlugPms_01.dll"), "plug-in");
  fill("<INSTALL/>");
  // Entries are upper-cased paths relative to the medium with a leading backslash, and ROOT stands
  // for the medium itself. The Java folders go into the program list but are left out of the data
  // list.
  EXPECT_EQ(value("SRCDIRPROGLIST"),
            QStringLiteral("\\VQJAVA|\\VQJAVA\\LIB|\\VQJAVA\\LIB\\EXT|ROOT|\\LOGO|\\SYSTEMS|\\SYSTEM|\\LOGO\\PRINT"));
  EXPECT_EQ(value("SRCDIRDATALIST"), QStringLiteral("\\ADOBE|\\DATA|\\LOGO|\\DATA\\IMAGES"));
  // The list of full paths uses slashes and leaves out ADOBE, which the value above still holds.
  EXPECT_EQ(GetSrcDirDataList(), QStringList({medium + QStringLiteral("/DATA"), medium + QStringLiteral("/LOGO"),
                                              medium + QStringLiteral("/DATA/IMAGES")}));
  EXPECT_EQ(value("SRCDIRNETLIST"), QStringLiteral("ROOT|\\LOGO"));
}

TEST_F(FillInstallParameters, AMediumWithOnlyJavaFoldersKeepsThemAsDataFolders) {
  makeDir(QStringLiteral("medium/VQJava/lib"));
  fill("<INSTALL/>");
  // When the Java folders are all there is, the data list keeps them, matching
  // RemoveEntriesContaining's rule of never leaving an empty list.
  EXPECT_EQ(value("SRCDIRDATALIST"), QStringLiteral("\\VQJAVA|\\VQJAVA\\LIB"));
  EXPECT_EQ(value("SRCDIRPROGLIST"), QStringLiteral("\\VQJAVA|\\VQJAVA\\LIB|ROOT|\\LOGO|\\LOGO\\PRINT"));
}

TEST_F(FillInstallParameters, TheListsOfFilesNotToCopyOrUpdate) {
  writeFile(QStringLiteral("medium/install_lang_de.dll"), "de");
  writeFile(QStringLiteral("medium/INSTALL_LANG_EN.DLL"), "en");
  writeFile(QStringLiteral("medium/Data/QXLocal.mv.db"), "local");
  writeFile(QStringLiteral("medium/Data/QXData.mv.db"), "catalogue");
  writeFile(QStringLiteral("medium/Data/QXLocal.lobs.db/7.lob.db"), "blob");
  fill("<INSTALL Draftdesk=\"yes\"/>");
  // The medium's language libraries are listed upper-cased whatever their case on disk.
  EXPECT_EQ(GetNoCopyList(),
            QStringList({"INSTALL.EXE", "INSTALL.INI", "AUTOSTART.EXE", "INSTALL.CFG", "SETUPICON.ICO", "AUTORUN.INF",
                         // The language libraries, and the installer as this system names it.
                         "INSTALL_LANG_DE.DLL", "INSTALL_LANG_EN.DLL", "INSTALL", "ACE32.DLL", "ADSLOC32.DLL", "ADSLOCAL.CFG",
                         "ANSI.CHR", "AXCWS32.DLL", "CUSTOM.XML", "ORLLINK.API", "QXFULLTEXTCREATOR.API",
                         "BLACKLIST.TXT", "BACKUPLIST.TXT"}));
  // Only the local database and the file in its lobs folder are kept from update, by upper-cased
  // file name without folder; the catalogue database is not among them.
  EXPECT_EQ(GetNoUpdateList(), QStringList({"QXLOCAL.MV.DB", "7.LOB.DB"}));
  EXPECT_EQ(value("NOCOPYDIRLIST"), QStringLiteral("\\ADOBE|\\EXTINSTALLER|\\IMAGECACHE"));
  EXPECT_EQ(value("BACKUPLISTFILE"), QStringLiteral("BackuplistList.txt"));
}

TEST_F(FillInstallParameters, TheMediumsBlackAndBackupListsAreReadOnTheFirstLoad) {
  writeFile(QStringLiteral("medium/blacklist.txt"), "\xEF\xBB\xBFOld.dll\r\n\r\nPlugins\r\n");
  writeFile(QStringLiteral("medium/Backuplist.txt"), "Orl.vqk\r\n");
  fill("<INSTALL/>");
  // The UTF-8 byte-order mark is dropped and the CRLF lines are joined with '|'. The empty middle
  // line stays as an empty entry, hence the "||".
  EXPECT_EQ(value("BLACKLIST"), QStringLiteral("Old.dll||Plugins"));
  EXPECT_EQ(value("BACKUPLIST"), QStringLiteral("Orl.vqk"));
}

TEST_F(FillInstallParameters, WithoutListFilesTheListsStayUnset) {
  fill("<INSTALL/>");
  // Without the list files no parameter is created at all, rather than one holding empty text.
  EXPECT_FALSE(parameters->FindInstallParam(QStringLiteral("BLACKLIST")));
  EXPECT_FALSE(parameters->FindInstallParam(QStringLiteral("BACKUPLIST")));
}

TEST_F(FillInstallParameters, NamesAndVersionsInTheInstallLanguage) {
  // The configured APPEXENAME path on the medium holds no version block; the version comes from
  // orl.exe in the medium root.
  writeFile(QStringLiteral("medium/Bin/Orl.exe"), "wrong folder");
  writeFile(QStringLiteral("medium/orl.exe"), VersionedFile("6.1.0.12"));
  fill("<INSTALL Product=\"P-77\"><AVAILLANG>lsDE|sEN</AVAILLANG><INSTSPRACHE>sEN</INSTSPRACHE>"
       "<INSTNAME><DE>sKatalog</DE><EN>sCatalogue</EN></INSTNAME>"
       "<COPYRIGHT><EN>s(c) Maker</EN></COPYRIGHT><APPEXENAME>sBin\\Orl.exe</APPEXENAME></INSTALL>"
       "<VIEWER><Kennung>sCD-4711</Kennung><LANGUAGES>lsDE|sFR</LANGUAGES></VIEWER>");
  EXPECT_EQ(GetInstSprache(), QStringLiteral("EN"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
  EXPECT_EQ(value("AVAILLANG"), QStringLiteral("DE|EN"));
  EXPECT_EQ(value("AVAILLANGVIEWER"), QStringLiteral("DE|FR"));
  EXPECT_EQ(GetInstName(), QStringLiteral("Catalogue"));
  EXPECT_EQ(GetInstNameCp(), QStringLiteral("Catalogue"));
  EXPECT_EQ(GetInstTabletName(), QStringLiteral("Korvane QUORVEX"));
  EXPECT_EQ(GetCopyright(), QStringLiteral("(c) Maker"));
  EXPECT_EQ(GetPrgGroupName(), QStringLiteral("Quorvex"));
  EXPECT_EQ(GetProductId(), QStringLiteral("P-77"));
  EXPECT_EQ(GetCdId(), QStringLiteral("CD-4711"));
  EXPECT_EQ(GetDatanbankAlias(), QStringLiteral("H2Database"));
  EXPECT_EQ(GetAppFullVersion(), QStringLiteral("6.1.0.12"));
  EXPECT_EQ(GetAppFullVersionHex(), QStringLiteral("06010000"));
  EXPECT_EQ(GetAllUsersFlag(), QStringLiteral("1"));
  EXPECT_EQ(value("LOCALTABLES"), QStringLiteral("BEST_H|BESTELL|NOTIZ|PREISE|SBDETAIL|SBADR|QXLocal"));
}

TEST_F(FillInstallParameters, TheReloadKeepsWhatPagesChoseAndTakesTheConfigurationAfresh) {
  fill("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR><COPYRIGHT><DE>sAlt</DE></COPYRIGHT></INSTALL>");
  // These stand for choices made on pages after the first fill. The flag "2" is what
  // GetSelectModeNumber returns afterwards.
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/home/user/Cat"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("NETZWERK"), QStringLiteral("2"));
  config.WriteString(QStringLiteral("INSTALL\\COPYRIGHT\\DE"), QStringLiteral("Neu"));
  config.WriteString(QStringLiteral("INSTALL\\INSTDIR"), QStringLiteral("/srv/Other"));
  ::FillInstallParameters(config, kExportCd, true);
  EXPECT_EQ(GetInstDir(), QStringLiteral("/home/user/Cat"));
  EXPECT_EQ(GetSelectMode(), QStringLiteral("NETZWERK"));
  EXPECT_EQ(GetSelectModeNumber(), QStringLiteral("2"));
  EXPECT_EQ(GetCopyright(), QStringLiteral("Neu"));
  // The hash follows the destination the user chose.
  SetUninstallHash();
  const QString chosen = GetUninstallHash();
  SetInstallParam(QStringLiteral("INSTDIR"), QStringLiteral("/srv/Cat"), QStringLiteral("0"));
  SetUninstallHash();
  // The hash of the chosen destination must differ from the hash of the configured one, so it
  // really follows INSTDIR.
  EXPECT_NE(GetUninstallHash(), chosen);
}

TEST_F(FillInstallParameters, TheUsersLanguageWhenTheConfigurationFollowsTheSystem) {
  struct Row {
    const char* name;
    const char* locale;
    QByteArray content;
    const char* expected;
  };
  const QByteArray languages = "<AVAILLANG>lsDE|sEN|sFR</AVAILLANG><INSTSPRACHE>sDE</INSTSPRACHE>";
  // Without SYNCBS, INSTSPRACHE wins. With SYNCBS true, the LC_ALL language is used if AVAILLANG
  // offers it; otherwise the fallback is used if offered (EN where none is configured). If the
  // fallback is not offered either, the user's language is used anyway.
  const Row rows[] = {
      {"not following", "fr_FR.UTF-8", languages, "DE"},
      {"offered", "fr_FR.UTF-8", languages + "<SYNCBS>bTrue</SYNCBS>", "FR"},
      {"not offered, fallback", "it_IT.UTF-8", languages + "<SYNCBS>bTrue</SYNCBS>", "EN"},
      {"not offered, fallback not offered either", "it_IT.UTF-8",
       languages + "<SYNCBS>bTrue</SYNCBS><INSTFALLBACKLANG>sNL</INSTFALLBACKLANG>", "IT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setEnv("LC_ALL", QString::fromLatin1(row.locale));
    fill("<INSTALL>" + row.content + "</INSTALL>");
    EXPECT_EQ(GetInstSprache(), QString::fromLatin1(row.expected));
  }
}

TEST_F(FillInstallParameters, TheExportKindAlias) {
  openConfig("<VELDRA><Export><LastExportTyp>sTABLET</LastExportTyp></Export></VELDRA>");
  // SetExportTypeAlias returns the kind read from the last export and stores its name as the
  // parameter's value.
  EXPECT_EQ(SetExportTypeAlias(config), kExportTablet);
  EXPECT_EQ(GetExportTypeAlias(), QStringLiteral("TABLET"));
  EXPECT_EQ(flag("EXPORTTYPEALIAS"), QStringLiteral("3"));
}

TEST(RemoveEntriesContaining, RemovesMatchesUnlessNothingWouldBeLeft) {
  // Matching ignores case, so "\vqjava\lib" is removed by "\VQJava". When every entry would go, as
  // in the second call, the list comes back unchanged.
  EXPECT_EQ(RemoveEntriesContaining(QStringLiteral("\\VQJava"), QStringLiteral("\\DATA|\\vqjava\\lib|\\LOGO")),
            QStringLiteral("\\DATA|\\LOGO"));
  EXPECT_EQ(RemoveEntriesContaining(QStringLiteral("\\VQJava"), QStringLiteral("\\VQJAVA|\\VQJAVA\\LIB")),
            QStringLiteral("\\VQJAVA|\\VQJAVA\\LIB"));
}

}  // namespace
