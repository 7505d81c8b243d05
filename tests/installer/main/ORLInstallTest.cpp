/*
 * Tests for TOrlInstallForm's start-up and wizard, and for the free functions it relies on. They
 * cover choosing the configuration file from the arguments and the medium, the checks that end a
 * run with exit code 3 or 1, and the command-line switches. They also cover the CD-set restart,
 * which copies the medium into a private temporary folder and restarts from there, and the
 * wizard's page lists, navigation and buttons. Most tests build the form through the
 * MainWindowTest fixture with test pages per role. They then check exit codes, the messages the
 * fixture's dialogs recorded, and install parameters.
 */
#include "installer/main/ORLInstall.h"

#include "config/store/OrlConfigExe.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "foundation/base/DialogService.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/OrlExtInstallTypes.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/main/SysHot.h"

#include "tests/installer/main/MainWindowFixture.h"
#include "tests/support/FileTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::InstallConfigDocument;
using testsupport::MainWindowTest;
using testsupport::TestPage;
using testsupport::waitFor;

// The smallest configuration these tests use that names an install folder.
const QByteArray kSimpleConfig = "<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>";

// ---- Choosing the configuration -----------------------------------------------------------------

class ChooseConfig : public MainWindowTest {};

// ChooseConfigFile prefers the last argument that names an existing file, then the medium's
// Orl.vqk, then its Install.cfg. With nothing found it returns an empty string.
TEST_F(ChooseConfig, TheLastNamedFileWinsThenTheProjectThenTheInstallation) {
  const QString other = writeFile(QStringLiteral("other/Other.cfg"), "x");
  const QString second = writeFile(QStringLiteral("other/Second.cfg"), "x");
  struct Row {
    const char* name;
    bool installCfg;
    bool orlVqk;
    QStringList arguments;
    QString expected;
  };
  // For example, the arguments Other.cfg, /NOSTARTSCR, Second.cfg and 0 give Second.cfg. The
  // switch and the mode number are no candidates, and Second.cfg is the last file that exists.
  const Row rows[] = {
      {"nothing", false, false, {}, QString()},
      {"installation only", true, false, {}, medium + QStringLiteral("/Install.cfg")},
      {"project beats installation", true, true, {}, medium + QStringLiteral("/Orl.vqk")},
      {"argument beats both", true, true, {other}, other},
      {"last existing argument wins", true, true, {other, QStringLiteral("/NOSTARTSCR"), second, QStringLiteral("0")}, second},
      {"a slash argument that names nothing is no candidate", true, false, {QStringLiteral("/no/such.cfg")},
       medium + QStringLiteral("/Install.cfg")},
      {"a relative name is taken from the current folder", true, false, {QDir::current().relativeFilePath(other)}, other},
      {"-NOSINGLESTART is no file", false, false, {QStringLiteral("-nosinglestart")}, QString()},
      {"a missing file is no candidate", false, true, {root() + QStringLiteral("/missing.cfg")},
       medium + QStringLiteral("/Orl.vqk")},
      {"a folder is no file", false, false, {root()}, QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a medium without either file.
    QFile::remove(medium + QStringLiteral("/Install.cfg"));
    QFile::remove(medium + QStringLiteral("/Orl.vqk"));
    if (row.installCfg) writeFile(QStringLiteral("medium/Install.cfg"), "x");
    if (row.orlVqk) writeFile(QStringLiteral("medium/Orl.vqk"), "x");
    EXPECT_EQ(ChooseConfigFile(medium, row.arguments), row.expected);
  }
}

// The medium's file is found even in capitals, and returned under its real name.
TEST_F(ChooseConfig, TheMediumsFilesAreFoundWhateverTheirLetterCase) {
  writeFile(QStringLiteral("medium/INSTALL.CFG"), "x");
  EXPECT_EQ(ChooseConfigFile(medium, {}), medium + QStringLiteral("/INSTALL.CFG"));
}

// UnreadableConfigArgument returns the first argument that is neither a switch nor a mode number
// nor a readable file, with a reason. It returns an empty argument when there is none.
TEST_F(ChooseConfig, AnArgumentThatIsNoSwitchNorModeAndNamesNoReadableFileIsAnUnreadableConfiguration) {
  const QString file = writeFile(QStringLiteral("other/Install.cfg"), "x");
  const QString relativeFile = QDir::current().relativeFilePath(file);
  struct Row {
    const char* name;
    QStringList arguments;
    QString unreadable;
    const char* reason;
  };
  const Row rows[] = {
      {"mistyped absolute path", {QStringLiteral("-NOSINGLESTART"), QStringLiteral("/media/cd/Instal.cfg"), QStringLiteral("0")},
       QStringLiteral("/media/cd/Instal.cfg"), "no such file"},
      {"mistyped relative path", {QStringLiteral("-NOSINGLESTART"), QStringLiteral("Instal.cfg"), QStringLiteral("0")},
       QStringLiteral("Instal.cfg"), "no such file"},
      {"no mode number either", {QStringLiteral("1a")}, QStringLiteral("1a"), "no such file"},
      {"relative path to a missing file", {QStringLiteral("../other/Install.cfg")}, QStringLiteral("../other/Install.cfg"), "no such file"},
      {"a folder", {root()}, root(), "folder"},
      {"the first of two", {QStringLiteral("/no/a.cfg"), QStringLiteral("/no/b.cfg")}, QStringLiteral("/no/a.cfg"), "no such file"},
      {"switches in any case and form", {QStringLiteral("/nostartscr"), QStringLiteral("/LANGUAGE:EN"), QStringLiteral("/LOCALPATH:/x"),
        QStringLiteral("/INSTALLPATH:/srv/Cat"), QStringLiteral("/NOSINGLESTART"), QStringLiteral("-UNKNOWN")}, QString(), ""},
      {"mode numbers and empty arguments", {QStringLiteral("0"), QStringLiteral("-1"), QString()}, QString(), ""},
      {"an existing file", {file}, QString(), ""},
      {"an existing file by a relative path", {relativeFile}, QString(), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TUnreadableConfigArgument found = UnreadableConfigArgument(row.arguments);
    EXPECT_EQ(found.argument, row.unreadable);
    // An empty reason is contained in every string, so rows with no unreadable argument check only
    // that the argument is empty.
    EXPECT_TRUE(found.reason.contains(QLatin1String(row.reason))) << found.reason.toStdString();
  }
}

// UnattendedModes keeps every argument that parses whole as an int, in order. "1a" does not parse.
// 99999999999 is larger than 2147483647, so it is dropped.
TEST(UnattendedModes, EveryIntegerArgumentIsOneRunInOrder) {
  struct Row {
    const char* name;
    QStringList arguments;
    QList<int> modes;
  };
  const Row rows[] = {
      {"two runs", {QStringLiteral("0"), QStringLiteral("1")}, {0, 1}},
      {"digit and letter", {QStringLiteral("1a")}, {}},
      {"negative", {QStringLiteral("-1")}, {-1}},
      {"switches and files around", {QStringLiteral("/cd/Install.cfg"), QStringLiteral("11"), QStringLiteral("-NOSTARTSCR")}, {11}},
      {"too large", {QStringLiteral("99999999999")}, {}},
      {"empty", {QString()}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UnattendedModes(row.arguments), row.modes);
  }
}

// ---- Start-up -----------------------------------------------------------------------------------

class FormCreate : public MainWindowTest {};

// With no configuration found, the run ends with 0, says nothing, and makes no page list.
TEST_F(FormCreate, WithoutAConfigurationTheRunEndsAtOnce) {
  TOrlInstallForm& form = create();
  EXPECT_TRUE(form.Terminating());
  EXPECT_EQ(form.ExitCode(), 0);
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_EQ(form.DlgList(), nullptr);
}

// The same lack of a configuration is a failure (3) once a mode number asks for an unattended run.
TEST_F(FormCreate, AnUnattendedRunWithoutAConfigurationHasFailed) {
  TOrlInstallForm& form = create({QStringLiteral("0")});
  EXPECT_TRUE(form.Terminating());
  EXPECT_EQ(form.ExitCode(), 3);
}

// The file is cut off inside its elements, so it cannot be read.
TEST_F(FormCreate, AnUnreadableConfigurationIsToldAndEndsTheRun) {
  writeFile(QStringLiteral("medium/Install.cfg"), "<?xml version=\"1.0\"?><KORVANE><INSTALL>");
  TOrlInstallForm& form = create();
  EXPECT_TRUE(form.Terminating());
  EXPECT_EQ(form.ExitCode(), 3);
  // Told once, by the configuration store, which knows what it found wrong.
  ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messageTexts().join('\n').toStdString();
  EXPECT_EQ(dialogs.messages().first().type, mtError);
  EXPECT_TRUE(dialogs.messageTexts().first().contains(QStringLiteral("Install.cfg")));
}

// A configuration that cannot be used must never give way to another one, or to the defaults.
TEST_F(FormCreate, AMistypedConfigurationPathOrAMalformedInstallerCountEndsTheRunWithThree) {
  // Each row gets a run as a wizard and a run with the extra argument "0", which is unattended.
  struct Row {
    const char* name;
    QByteArray config;
    QStringList arguments;
    QString told;
  };
  // The install folder lies below root, so the test can check it was never made.
  const QByteArray kExternal = "<INSTALL><INSTDIR>s" + (root() + QStringLiteral("/Catalogue")).toUtf8() + "</INSTDIR>";
  // A relative name is told as its absolute path from the current folder. Counts of 2147483647 and
  // -5 are both told as malformed.
  const Row rows[] = {
      {"mistyped path", kExternal + "</INSTALL>", {QStringLiteral("/media/cd/Instal.cfg")}, QStringLiteral("/media/cd/Instal.cfg")},
      {"mistyped relative path", kExternal + "</INSTALL>", {QStringLiteral("Instal.cfg")},
       QDir::current().absoluteFilePath(QStringLiteral("Instal.cfg"))},
      {"a folder", kExternal + "</INSTALL>", {medium}, medium},
      {"huge count", kExternal + "<ExtInstaller Count=\"2147483647\"><Install0/></ExtInstaller></INSTALL>", {}, QStringLiteral("malformed")},
      {"negative count", kExternal + "<ExtInstaller Count=\"-5\"><Install0/></ExtInstaller></INSTALL>", {}, QStringLiteral("malformed")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeConfig(row.config);
    // The wizard says so; the unattended run ends with 3 and installs nothing.
    const qsizetype toldBefore = dialogs.messages().size();
    TOrlInstallForm& wizard = create(row.arguments);
    EXPECT_TRUE(wizard.Terminating());
    EXPECT_EQ(wizard.ExitCode(), 3);
    ASSERT_EQ(dialogs.messages().size(), toldBefore + 1) << dialogs.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.messageTexts().last().contains(row.told)) << dialogs.messageTexts().last().toStdString();
    TOrlInstallForm& unattended = create(row.arguments + QStringList{QStringLiteral("0")});
    EXPECT_TRUE(unattended.Terminating());
    EXPECT_EQ(unattended.ExitCode(), 3);
    // The unattended run adds no message, but still ends with 3.
    EXPECT_EQ(dialogs.messages().size(), toldBefore + 1);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/Catalogue")));
  }
}

// The install parameters must be read before any page is made. The captured GetInstDir shows the
// folder was already set when the Welcome page was created.
TEST_F(FormCreate, TheParametersAreFilledBeforeThePagesAndTheWindowTellsTheInstallation) {
  writeFile(QStringLiteral("medium/Orl.exe"), testsupport::VersionedFile("7.3.0.1"));
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR><AVAILLANG>lsDE|sEN</AVAILLANG><INSTSPRACHE>sEN</INSTSPRACHE>"
              "<APPEXENAME>sOrl.exe</APPEXENAME><INSTNAME><EN>sParts of the Maker</EN></INSTNAME><COPYRIGHT><EN>s(c) Maker</EN></COPYRIGHT></INSTALL>");
  QString directoryWhenCreated;
  // Replaces the Welcome factory so the test can see the parameters at the moment the page is
  // made.
  pages[std::size_t(TWizardPage::Welcome)] = [&](TOrlInstallForm& owner) -> TInstBaseForm* {
    directoryWhenCreated = GetInstDir();
    return new TestPage(&owner, QStringLiteral("welcome"));
  };
  TOrlInstallForm& form = create();
  EXPECT_FALSE(form.Terminating());
  EXPECT_EQ(directoryWhenCreated, QStringLiteral("/srv/Cat"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
  EXPECT_EQ(form.GetCaption(), QStringLiteral("Parts of the Maker"));
  EXPECT_EQ(form.CaptionText(), QStringLiteral("Parts of the Maker"));
  EXPECT_EQ(form.lb_version->text(), QStringLiteral(" Version 7.3 "));
  EXPECT_EQ(form.lb_Copyright->text(), QStringLiteral(" (c) Maker "));
  EXPECT_EQ(GetWindowsProgPath(), GetProgramFilesDir());
  EXPECT_EQ(form.HotKey->HotKeys().size(), 1);
  EXPECT_TRUE(form.HotKey->Active());
  EXPECT_EQ(form.GetConfig(), form.Config.get());
}

// The tablet export kind takes the caption from INSTTABLETNAME and the version from the tablet
// program (2.4.1 is shown as 2.4).
TEST_F(FormCreate, TheTabletKindShowsTheTabletsNameAndVersion) {
  writeFile(QStringLiteral("medium/QXTablet.exe"), testsupport::VersionedFile("2.4.1"));
  writeConfig("<INSTALL><INSTNAME><DE>sKatalog</DE></INSTNAME><INSTTABLETNAME><DE>sTablet-Katalog</DE></INSTTABLETNAME>"
              "<APPTABLETEXENAME>sQXTablet.exe</APPTABLETEXENAME></INSTALL>"
              "<VELDRA><Export><LastExportTyp>sTABLET</LastExportTyp></Export></VELDRA>");
  TOrlInstallForm& form = create();
  EXPECT_EQ(form.ExportKind, kExportTablet);
  EXPECT_EQ(form.GetCaption(), QStringLiteral("Tablet-Katalog"));
  EXPECT_EQ(form.lb_version->text(), QStringLiteral(" Version 2.4 "));
}

// A run whose unattended installations are recorded instead of run.
class RecordingInstallForm : public TOrlInstallForm {
 public:
  using TOrlInstallForm::TOrlInstallForm;
  // Records the mode in order instead of installing.
  void RunUnattended(int mode) override { modes << mode; }
  QList<int> modes;
};

// Each number is checked against the mode and the mode number it chooses. No space is available,
// so each run ends with 1 after the volume check, and nothing is installed.
TEST_F(FormCreate, TheModeNumberSetsTheInstallModeAndARefusedVolumeCheckInstallsNothing) {
  // No space at all: every run ends after the check, with the mode it chose.
  setEnv("KORVANE_TEST_FREE_BYTES", QStringLiteral("0"));
  // Data for the volume check to measure.
  writeFile(QStringLiteral("medium/DATA/catalogue.dat"), "data");
  writeConfig("<INSTALL><INSTDIR>s" + (root() + QStringLiteral("/Catalogue")).toUtf8() +
              "</INSTDIR><INSTALLMODI>lsVOLL|sCD|sNETZWERK</INSTALLMODI><SELECTMODE>sNETZWERK</SELECTMODE></INSTALL>");
  struct Row {
    const char* mode;
    const char* value;
    const char* flag;
  };
  // (Mode 1 measures no data files: it would pass the check.) Any other number keeps the
  // configured mode, with the number that the copy goes by.
  const Row rows[] = {{"0", "VOLL", "0"},  {"2", "NETZWERK", "2"}, {"9", "VOLL", "0"},
                      {"11", "VOLL", "0"}, {"15", "VOLL", "0"},    {"7", "NETZWERK", "2"}, {"-1", "NETZWERK", "2"}};
  // 0 gives VOLL with "0" and 2 gives NETZWERK with "2". 9, 11 and 15 give VOLL with "0", while 7
  // and -1 give NETZWERK with "2".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    TOrlInstallForm& form = create({QString::fromLatin1(row.mode)});
    EXPECT_EQ(GetSelectMode(), QLatin1String(row.value));
    EXPECT_EQ(GetSelectModeNumber(), QLatin1String(row.flag));
    EXPECT_EQ(form.ExitCode(), 1);
    EXPECT_TRUE(form.Terminating());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/Catalogue")));
  }
}

// A wizard run makes a page for every role. An unattended run makes only the four it drives, and
// another page only when asked for.
TEST_F(FormCreate, AnUnattendedRunMakesOnlyThePagesItDrivesAndTheOthersWhenAskedFor) {
  // No space: the run ends after the check, with the pages it made.
  setEnv("KORVANE_TEST_FREE_BYTES", QStringLiteral("0"));
  writeFile(QStringLiteral("medium/DATA/catalogue.dat"), "data");
  // A CD set that runs from its temporary copy already: every page role has its page.
  writeConfig("<INSTALL><INSTDIR>s" + (root() + QStringLiteral("/Catalogue")).toUtf8() +
                  "</INSTDIR><StartCDSatz>bTrue</StartCDSatz></INSTALL>",
              "CDSATZ=\"True\"");
  QStringList all;
  // Registers a test page for every role; each page is named "page <role number>".
  for (int role = 0; role < kWizardPageCount; ++role) {
    withPages({TWizardPage(role)});
    all << QStringLiteral("page %1").arg(role);
  }
  // The names of the test pages that are direct children of the window, sorted.
  const auto made = [this] {
    QStringList names;
    for (const TestPage* each : window->findChildren<TestPage*>(Qt::FindDirectChildrenOnly)) names << each->objectName();
    names.sort();
    return names;
  };
  const auto named = [](std::initializer_list<TWizardPage> roles) {
    QStringList names;
    for (const TWizardPage role : roles) names << QStringLiteral("page %1").arg(int(role));
    names.sort();
    return names;
  };
  all.sort();
  // -NOSINGLESTART is no mode number, so this is a wizard run and makes all the pages.
  create({QStringLiteral("-NOSINGLESTART")});
  EXPECT_EQ(made(), all);
  create({QStringLiteral("0")});
  EXPECT_EQ(window->ExitCode(), 1);
  // The copy runs without its pages.
  EXPECT_EQ(made(), named({TWizardPage::SelectDest, TWizardPage::AfterCopy, TWizardPage::Extern, TWizardPage::CopyDb}));
  // Asking for the Welcome page afterwards gives the page of its role, though the unattended run
  // did not make it.
  ASSERT_NE(page(TWizardPage::Welcome), nullptr);
  EXPECT_EQ(page(TWizardPage::Welcome)->objectName(), QStringLiteral("page %1").arg(int(TWizardPage::Welcome)));
}

// The mode numbers 0 and 1 run in the order given, and the switch between them is skipped.
TEST_F(FormCreate, EveryIntegerArgumentRunsAnUnattendedInstallationInOrder) {
  writeConfig(kSimpleConfig);
  RecordingInstallForm form(TInstallerStart{medium, medium + QStringLiteral("/install"), QString(),
                                            {QStringLiteral("0"), QStringLiteral("-NOSTARTSCR"), QStringLiteral("1")}, pages});
  form.FormCreate();
  EXPECT_EQ(form.modes, QList<int>({0, 1}));
  EXPECT_TRUE(form.Terminating());
}

// ---- Switches -----------------------------------------------------------------------------------

class Switches : public MainWindowTest {};

// The folder asked for is the destination, usable or not: one that cannot be used is refused by
// the run with its reason, never replaced by the configured folder in silence.
TEST_F(Switches, TheInstallPathIsTheDestinationWhetherOrNotItCanBeUsedAndNothingIsMadeForIt) {
  // Each row is a destination given with -INSTALLPATH. It must become INSTDIR exactly, with only a
  // trailing delimiter removed, and nothing may be created for it at start-up.
  writeConfig(kSimpleConfig);
  const QString existing = makeDir(QStringLiteral("existing"));
  const QString belowAFile = writeFile(QStringLiteral("afile"), "x") + QStringLiteral("/Cat");
  // A link in a shared folder, owned through lchown by another user and leading into a folder of
  // root's.
  const QString othersLink = makeSharedFolder(QStringLiteral("shared")) + QStringLiteral("/Katalog");
  ASSERT_TRUE(QFile::link(makeDir(QStringLiteral("roots")), othersLink));
  ASSERT_EQ(::lchown(QFile::encodeName(othersLink).constData(), 65534, 65534), 0);
  struct Row {
    const char* name;
    QString argument;
    QString instDir;
  };
  // The Windows drive path loses its trailing backslash. The upward path keeps its "..", losing
  // only the final slash.
  const Row rows[] = {
      {"existing with trailing delimiter", QStringLiteral("-INSTALLPATH:") + existing + QStringLiteral("/"), existing},
      {"to be made", QStringLiteral("-installpath:") + root() + QStringLiteral("/new/Cat"), root() + QStringLiteral("/new/Cat")},
      {"a drive of Windows", QStringLiteral("-INSTALLPATH:D:\\Cat\\"), QStringLiteral("D:\\Cat")},
      {"relative and missing", QStringLiteral("-INSTALLPATH:Cat"), QStringLiteral("Cat")},
      {"below a file", QStringLiteral("-INSTALLPATH:") + belowAFile, belowAFile},
      {"another user's link to root's folder", QStringLiteral("-INSTALLPATH:") + othersLink, othersLink},
      {"leading upward", QStringLiteral("-INSTALLPATH:") + root() + QStringLiteral("/a/../Cat/"), root() + QStringLiteral("/a/../Cat")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOrlInstallForm& form = create({row.argument});
    ASSERT_FALSE(form.Terminating());
    EXPECT_EQ(GetInstDir(), row.instDir);
    // The backup folder and the uninstaller path are both derived from the destination given.
    EXPECT_EQ(GetBackupPath(), JoinInstallPath(row.instDir, QStringLiteral("backup")));
    EXPECT_EQ(GetInstallParamValue(QStringLiteral("STARTUNINSTALL"), QString()), JoinInstallPath(row.instDir, QStringLiteral("VqUninstall.exe")));
  }
  // The folder comes with the installation, and its parents with it.
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/new")));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/a")));
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/Cat")));
  EXPECT_TRUE(QDir(root() + QStringLiteral("/roots")).isEmpty());
}

// -LOCALPATH replaces the personal folder only when USELOCALPATH allows it and the path is
// absolute. Otherwise the personal folder stays GetPersonalFolder.
TEST_F(Switches, TheLocalPathNeedsTheConfigurationsConsent) {
  const QString personal = makeDir(QStringLiteral("personal"));
  struct Row {
    const char* name;
    QByteArray useLocalPath;
    QString argument;
    QString expected;
  };
  const Row rows[] = {
      {"allowed", "bTrue", QStringLiteral("-LOCALPATH:") + personal, personal},
      {"not allowed", "bFalse", QStringLiteral("-LOCALPATH:") + personal, GetPersonalFolder()},
      {"allowed but unusable", "bTrue", QStringLiteral("-LOCALPATH:relative"), GetPersonalFolder()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeConfig("<INSTALL><USELOCALPATH>" + row.useLocalPath + "</USELOCALPATH></INSTALL>");
    create({row.argument});
    EXPECT_EQ(GetPersonalDir(), row.expected);
  }
}

// The language switch is read in any case. With SYNCSPRACHEN on, the viewer follows only into a
// language its own list holds.
TEST_F(Switches, TheLanguageSwitchChangesTheInstallersAndWithSyncTheViewersLanguage) {
  writeConfig("<INSTALL><AVAILLANG>lsDE|sEN|sFR</AVAILLANG><SYNCSPRACHEN>bTrue</SYNCSPRACHEN></INSTALL>"
              "<VIEWER><LANGUAGES>lsDE|sFR</LANGUAGES></VIEWER>");
  create({QStringLiteral("-language:fr")});
  EXPECT_EQ(GetInstSprache(), QStringLiteral("FR"));
  EXPECT_EQ(GetLanguage(), QStringLiteral("FR"));
  EXPECT_EQ(GetInstViewerSprache(), QStringLiteral("FR"));
  create({QStringLiteral("-LANGUAGE:EN")});
  EXPECT_EQ(GetInstSprache(), QStringLiteral("EN"));
  // English is no viewer language of this catalogue.
  EXPECT_EQ(GetInstViewerSprache(), QStringLiteral("DE"));
}

// CanCreateFolder accepts only an absolute local path. For one below a temporary folder, it makes
// the parent but not the folder itself.
TEST(CanCreateFolder, OnlyAbsoluteLocalPathsWhoseFoldersCanBeMade) {
  QTemporaryDir temp;
  const QString base = temp.path();
  QFile file(base + QStringLiteral("/file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_TRUE(TOrlInstallForm::CanCreateFolder(base + QStringLiteral("/A/B")));
  EXPECT_TRUE(QFileInfo(base + QStringLiteral("/A")).isDir());
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/A/B")));
  // It refuses an empty path, a relative path, a drive path, a share path, and a path below a
  // regular file.
  for (const QString& path : {QString(), QStringLiteral("relative/A"), QStringLiteral("D:\\A\\B"),
                              QStringLiteral("\\\\server\\share\\A"), base + QStringLiteral("/file/A")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(TOrlInstallForm::CanCreateFolder(path));
  }
}

// ---- The CD-set restart -------------------------------------------------------------------------

class CdSetRestart : public MainWindowTest {
 protected:
  // The medium holds an installer and a first archive volume with its companion file at the top.
  // It also holds a file of the same name below DATA, and the Java runtime.
  void SetUp() override {
    MainWindowTest::SetUp();
    writeFile(QStringLiteral("medium/install"), "the installer");
    writeFile(QStringLiteral("medium/ZMB.001"), "first volume");
    writeFile(QStringLiteral("medium/zmb.zfc"), "companion");
    writeFile(QStringLiteral("medium/DATA/ZMB.001"), "not the first volume");
    writeFile(QStringLiteral("medium/VQJava/lib/rt.jar"), "java");
  }
  // Where the copy lies while its name is free.
  QString copy() const { return tempDir() + QStringLiteral("/INSTTMP"); }
};

// A CD set copies itself into a private temporary folder, marks the copy's configuration, and ends
// with 0. The copy is started at exit with the same arguments.
TEST_F(CdSetRestart, TheSetCopiesItselfWithoutItsArchiveAndPassesTheArgumentsOn) {
  const QString config = writeConfig(kSimpleConfig, "CDSATZ=\"True\"");
  RecordingInstallForm form(TInstallerStart{medium, medium + QStringLiteral("/install"), QString(),
                                            {config, QStringLiteral("-NOSTARTSCR"), QStringLiteral("0")}, pages});
  form.FormCreate();
  EXPECT_TRUE(form.Terminating());
  EXPECT_TRUE(form.RunCopyAtExit());
  EXPECT_EQ(form.ExitCode(), 0);
  // The copy runs the numbers, not this process.
  EXPECT_TRUE(form.modes.isEmpty());
  EXPECT_EQ(form.TempCopyDir(), copy());
  // DATA/ZMB.001 is copied, while the top-level ZMB.001 and zmb.zfc are not.
  for (const char* file : {"install", "DATA/ZMB.001", "VQJava/lib/rt.jar", "Install.cfg"})
    EXPECT_TRUE(QFileInfo::exists(copy() + QLatin1Char('/') + QLatin1String(file))) << file;
  EXPECT_FALSE(QFileInfo::exists(copy() + QStringLiteral("/ZMB.001")));
  EXPECT_FALSE(QFileInfo::exists(copy() + QStringLiteral("/zmb.zfc")));
  // Nobody else may enter the copy: nothing but what was copied is started from there.
  struct stat folder {};
  ASSERT_EQ(::lstat(QFile::encodeName(copy()).constData(), &folder), 0);
  // Only the owner may enter the copy; 07777 also covers the special bits.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_TRUE(IsInstallTempCopyFolder(copy()));

  // The copy's configuration is marked StartCDSatz and names the medium as StartRootPath. The
  // medium's own file stays unmarked.
  TOrlConfigExe copied;
  ASSERT_TRUE(copied.OpenFile(copy() + QStringLiteral("/Install.cfg"), true));
  EXPECT_TRUE(copied.ReadBool(QStringLiteral("INSTALL\\StartCDSatz"), false));
  EXPECT_EQ(copied.ReadString(QStringLiteral("INSTALL\\StartRootPath"), QString()), medium);
  TOrlConfigExe original;
  ASSERT_TRUE(original.OpenFile(config, true));
  EXPECT_FALSE(original.ReadBool(QStringLiteral("INSTALL\\StartCDSatz"), false));

  // The restart runs the copied installer. It swaps the configuration argument for the copy's
  // Install.cfg and keeps the other arguments unchanged.
  const platform::ProcessStart restart = form.TempCopyRestart();
  EXPECT_EQ(restart.program, copy() + QStringLiteral("/install"));
  EXPECT_EQ(restart.arguments, QStringList({copy() + QStringLiteral("/Install.cfg"), QStringLiteral("-NOSTARTSCR"),
                                            QStringLiteral("0")}));
}

// A configuration already marked StartCDSatz is the copy, which does not copy again. It lists only
// the CD copy page, not the ordinary copy page.
TEST_F(CdSetRestart, TheCopyRunsTheWizard) {
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR><StartCDSatz>bTrue</StartCDSatz></INSTALL>", "CDSATZ=\"TRUE\"");
  withPages({TWizardPage::CopyFile, TWizardPage::CdCopyFile});
  TOrlInstallForm& form = create();
  EXPECT_FALSE(form.Terminating());
  EXPECT_FALSE(form.RunCopyAtExit());
  EXPECT_FALSE(QFileInfo::exists(copy()));
  // A CD set copies with its own page.
  ASSERT_EQ(form.DlgList()->Count(), 1);
  EXPECT_EQ(form.DlgList()->Items(0), form.Page(TWizardPage::CdCopyFile));
}

// The copy lies in the temporary folder, whose parent every user may write: it looks for the Java
// runtime beside the medium its marked configuration names, and never beside itself.
TEST_F(CdSetRestart, TheCopyLooksForTheJavaRuntimeBesideItsMedium) {
  // The marked configuration names discs/CD1 as the medium. The Java runtime must be taken from
  // there, even though the helper was started with this folder.
  const QString original = makeDir(QStringLiteral("discs/CD1"));
  const QString runtime = QStringLiteral("/VQJava/Java6u14");
  writeFile(QStringLiteral("discs/CD1/VQJava/Java6u14/bin/java"), "#!/bin/sh\n");
  writeFile(QStringLiteral("discs/CD1/VQJava/Java6u14/lib/server/libjvm.so"), "ELF");
  writeConfig("<INSTALL><StartCDSatz>bTrue</StartCDSatz><StartRootPath>s" + original.toUtf8() + "</StartRootPath></INSTALL>",
              "CDSATZ=\"True\"");
  InitializeVQJavaHelper(medium, {});
  create();
  EXPECT_EQ(GetJvmBinDir(), original + runtime + QStringLiteral("/bin"));
  EXPECT_EQ(GetJavaSearchedPlaces().value(0), original + runtime);
  // The test program's own runtime, found again when something asks.
  InitializeVQJavaHelper();
}

// "yes" is not True, so the medium is no CD set: no CD copy page is made, and the ordinary copy
// page comes first.
TEST_F(CdSetRestart, OnlyTrueMakesACdSet) {
  writeConfig(kSimpleConfig, "CDSATZ=\"yes\"");
  withPages({TWizardPage::CopyFile, TWizardPage::CdCopyFile});
  TOrlInstallForm& form = create();
  EXPECT_FALSE(form.RunCopyAtExit());
  EXPECT_EQ(form.Page(TWizardPage::CdCopyFile), nullptr);
  EXPECT_EQ(form.DlgList()->Items(0), form.Page(TWizardPage::CopyFile));
}

// Only an Orl.vqk exists, with no Install.cfg to mark. The run ends with 3 and no restart.
TEST_F(CdSetRestart, WithoutAnInstallationConfigurationToMarkTheCopyIsNotStarted) {
  writeFile(QStringLiteral("medium/Orl.vqk"), InstallConfigDocument(kSimpleConfig, "CDSATZ=\"true\""));
  TOrlInstallForm& form = create();
  EXPECT_TRUE(form.Terminating());
  EXPECT_FALSE(form.RunCopyAtExit());
  EXPECT_TRUE(form.TempCopyRestart().program.isEmpty());
  EXPECT_EQ(form.ExitCode(), 3);
}

// What another user put at the copy's name in the shared temporary folder before the run.
struct TakenNameRow {
  const char* name;
  // Run as that user in the temporary folder: "mine" is their folder, open to all.
  const char* commands;
  // What their folder holds afterwards, as before the run.
  QStringList mineHolds;
};

// Runs IsNeitherWrittenIntoNorStartedFromTheCopyIsMadeBeside once for each TakenNameRow, with the
// CdSetRestart medium set up.
class CdSetRestartTakenName : public CdSetRestart, public ::testing::WithParamInterface<TakenNameRow> {};

TEST_P(CdSetRestartTakenName, IsNeitherWrittenIntoNorStartedFromTheCopyIsMadeBeside) {
  // Placing another user's files in the shared temporary folder needs root.
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: another user places the link";
  // The machine's /tmp: open to all users, sticky.
  openToUnprivilegedUsers();
  const QString temp = systemRoot() + QStringLiteral("/tmp");
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  // The other user makes the folder mine and then runs the row's commands in the temporary folder.
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(temp, "mkdir mine; " + QByteArray(GetParam().commands)));
  const QString mine = temp + QStringLiteral("/mine");
  const QString taken = temp + QStringLiteral("/INSTTMP");
  // Theirs only: not the copy beside, nor the configuration lock of the machine's folder.
  const auto state = [&] { return testsupport::TreeState({taken, mine}); };
  const QStringList before = state();

  const QString config = writeConfig(kSimpleConfig, "CDSATZ=\"True\"");
  RecordingInstallForm form(TInstallerStart{medium, medium + QStringLiteral("/install"), QString(), {config}, pages});
  form.FormCreate();
  ASSERT_TRUE(form.RunCopyAtExit()) << dialogs.messageTexts().join('\n').toStdString();
  // Nothing was written where the name leads, nor at the name itself.
  EXPECT_EQ(state(), before);
  // The other user's folder holds exactly what the row lists. In the third row it is their own
  // install file, which was not overwritten through the link.
  EXPECT_EQ(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), GetParam().mineHolds);
  // The copy lies in a new folder of its own beside the name, and runs from there.
  const QString copy = form.TempCopyDir();
  EXPECT_EQ(QFileInfo(copy).path(), temp);
  EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("INSTTMP."))) << copy.toStdString();
  EXPECT_TRUE(IsInstallTempCopyFolder(copy));
  EXPECT_EQ(contentOf(copy + QStringLiteral("/install")), QByteArray("the installer"));
  const platform::ProcessStart restart = form.TempCopyRestart();
  EXPECT_EQ(restart.program, copy + QStringLiteral("/install"));
  EXPECT_EQ(restart.workingDirectory, copy);
  EXPECT_EQ(restart.arguments.value(0), copy + QStringLiteral("/Install.cfg"));
}

// The name is taken by a link to their folder, by a link leading nowhere yet, or by a folder of
// theirs with links inside to files of theirs.
INSTANTIATE_TEST_SUITE_P(
    ORLInstall, CdSetRestartTakenName,
    ::testing::Values(TakenNameRow{"ALinkToAFolderOfTheirs", "ln -s mine INSTTMP", {}},
                      TakenNameRow{"ALinkLeadingNowhereYet", "ln -s mine/later INSTTMP", {}},
                      TakenNameRow{"AFolderOfTheirsWithLinksInside",
                                   "mkdir INSTTMP; ln -s ../mine INSTTMP/VQJava; ln -s ../mine/install INSTTMP/install; "
                                   "echo theirs > mine/install",
                                   {QStringLiteral("install")}}),
    [](const ::testing::TestParamInfo<TakenNameRow>& row) { return std::string(row.param.name); });

// chmod 0777 leaves the folder writable by all without the sticky bit. The run refuses it with a
// message naming the folder, ends with 3, and creates nothing there.
TEST_F(CdSetRestart, ATemporaryFolderFromWhichOthersCouldMoveTheCopyIsRefusedWithAMessage) {
  const QString temp = makeDir(QStringLiteral("open-tmp"));
  ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  writeConfig(kSimpleConfig, "CDSATZ=\"True\"");
  TOrlInstallForm& form = create();
  EXPECT_TRUE(form.Terminating());
  EXPECT_FALSE(form.RunCopyAtExit());
  EXPECT_TRUE(form.TempCopyRestart().program.isEmpty());
  EXPECT_EQ(form.ExitCode(), 3);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messageTexts().first().contains(temp)) << dialogs.messageTexts().first().toStdString();
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

// ---- The wizard ---------------------------------------------------------------------------------

class Wizard : public MainWindowTest {
 protected:
  // Writes the configuration, registers test pages for the given roles, and creates the form.
  TOrlInstallForm& createWithPages(std::initializer_list<TWizardPage> roles, const QByteArray& content = kSimpleConfig) {
    writeConfig(content);
    withPages(roles);
    return create();
  }
  // Enabled state of Back, Proceed and Cancel.
  QString buttons() const {
    // For example, "011" means Back disabled, Proceed and Cancel enabled.
    const auto state = [](QPushButton* button) { return button->isEnabled() ? '1' : '0'; };
    return QString(QLatin1Char(state(window->BackBtn))) + QLatin1Char(state(window->ProceedBtn)) +
           QLatin1Char(state(window->CancelBtn));
  }
};

// The first list keeps its role order but leaves out the start screen, Licence (there is no
// licence file here) and Good. Each page listed has the form as its host.
TEST_F(Wizard, TheFirstListHoldsThePagesThatExistInTheirOrder) {
  TOrlInstallForm& form = createWithPages({TWizardPage::StartScreen, TWizardPage::Welcome, TWizardPage::Licence,
                                           TWizardPage::ViewerSprache, TWizardPage::SelectDest, TWizardPage::Mode,
                                           TWizardPage::ViewerOptionen, TWizardPage::VolCheck, TWizardPage::CopyFile,
                                           TWizardPage::Good});
  QList<TInstBaseForm*> expected;
  for (const TWizardPage role : {TWizardPage::Welcome, TWizardPage::ViewerSprache, TWizardPage::SelectDest,
                                 TWizardPage::Mode, TWizardPage::ViewerOptionen, TWizardPage::VolCheck,
                                 TWizardPage::CopyFile})
    expected << form.Page(role);
  QList<TInstBaseForm*> listed;
  for (int i = 0; i < form.DlgList()->Count(); ++i) listed << form.DlgList()->Items(i);
  EXPECT_EQ(listed, expected);
  for (TInstBaseForm* page : listed) EXPECT_EQ(page->Host(), &form);
}

// The licence page is listed only when a licence file for the install language exists. After
// renaming the file to DE, it is left out.
TEST_F(Wizard, TheLicencePageComesWithTheLicenceOfTheInstallLanguage) {
  writeFile(QStringLiteral("medium/EN_licence.txt"), "licence");
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome, TWizardPage::Licence},
                                          "<INSTALL><AVAILLANG>lsDE|sEN</AVAILLANG><INSTSPRACHE>sEN</INSTSPRACHE></INSTALL>");
  ASSERT_EQ(form.DlgList()->Count(), 2);
  EXPECT_EQ(form.DlgList()->Items(1), form.Page(TWizardPage::Licence));
  window.reset();
  QFile::rename(medium + QStringLiteral("/EN_licence.txt"), medium + QStringLiteral("/DE_licence.txt"));
  TOrlInstallForm& without = createWithPages({TWizardPage::Welcome, TWizardPage::Licence},
                                             "<INSTALL><AVAILLANG>lsDE|sEN</AVAILLANG><INSTSPRACHE>sEN</INSTSPRACHE></INSTALL>");
  EXPECT_EQ(without.DlgList()->Count(), 1);
}

// The viewer language page is listed by default, but not when NOVIEWERSPRACHDLG is off or the
// export kind is TABLET.
TEST_F(Wizard, TheViewerLanguagePageFollowsTheConfigurationAndNeverComesOnATablet) {
  struct Row {
    const char* name;
    QByteArray content;
    bool listed;
  };
  const Row rows[] = {
      {"default", "<INSTALL/>", true},
      {"switched off", "<INSTALL><NOVIEWERSPRACHDLG>bFalse</NOVIEWERSPRACHDLG></INSTALL>", false},
      {"tablet", "<INSTALL/><VELDRA><Export><LastExportTyp>sTABLET</LastExportTyp></Export></VELDRA>", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOrlInstallForm& form = createWithPages({TWizardPage::ViewerSprache, TWizardPage::SelectDest}, row.content);
    EXPECT_EQ(form.DlgList()->Contains(form.Page(TWizardPage::ViewerSprache)), row.listed);
  }
}

// The steps run in order, each acting on the state the previous step left. After each step the
// test checks the page shown, the buttons, the panel's parent, and the DIALOGCCOUNT flag.
TEST_F(Wizard, NavigationMovesThroughTheListAndSetsTheButtons) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome, TWizardPage::SelectDest, TWizardPage::Mode});
  TestPage* welcome = page(TWizardPage::Welcome);
  TestPage* destination = page(TWizardPage::SelectDest);
  struct Step {
    const char* name;
    std::function<void()> action;
    TestPage* shown;
    const char* buttons;  // Back, Proceed, Cancel enabled
  };
  // Proceed is disabled on the last page ("101"). Neither a page that cannot be left nor a blocked
  // Next moves on, and neither changes the buttons.
  const Step steps[] = {
      {"first page", [&] { form.FormShow(); }, welcome, "011"},
      {"back at the start stays", [&] { form.BackBtnClick(); }, welcome, "011"},
      {"next", [&] { form.ProceedBtnClick(); }, destination, "111"},
      {"a page that keeps the user", [&] { destination->canLeave = false; form.ProceedBtnClick(); }, destination, "111"},
      {"a blocked next", [&] { destination->canLeave = true; destination->SetBlockNext(true); form.ProceedBtnClick(); },
       destination, "111"},
      {"last page", [&] { destination->SetBlockNext(false); form.ProceedBtnClick(); }, page(TWizardPage::Mode), "101"},
      {"next on the last page stays", [&] { form.ProceedBtnClick(); }, page(TWizardPage::Mode), "101"},
      {"back", [&] { form.BackBtnClick(); }, destination, "111"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    EXPECT_EQ(current(), step.shown);
    ASSERT_NE(step.shown, nullptr);
    const QWidget* panel = step.shown->panel();
    ASSERT_NE(panel, nullptr);
    // The current page's panel is moved into the window's pnl_snap.
    EXPECT_EQ(panel->parentWidget(), form.pnl_snap);
    EXPECT_TRUE(step.shown->WizardActive());
    EXPECT_EQ(buttons(), QString::fromLatin1(step.buttons));
    // DIALOGCCOUNT always follows the current index of the list.
    EXPECT_EQ(GetInstallParamFlag(QStringLiteral("DIALOGCCOUNT"), QString()), QString::number(form.DlgList()->CurrentIndex));
  }
  // Only the current page lends its panel.
  const QWidget* welcomePanel = welcome->panel();
  ASSERT_NE(welcomePanel, nullptr);
  EXPECT_EQ(welcomePanel->parentWidget(), welcome);
  EXPECT_FALSE(welcome->WizardActive());
  EXPECT_TRUE(form.Paneldlg->isVisibleTo(&form));
}

TEST_F(Wizard, ASinglePageCanOnlyGoBackOrEnd) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome});
  form.FormShow();
  EXPECT_EQ(current(), page(TWizardPage::Welcome));
  EXPECT_EQ(buttons(), QStringLiteral("101"));
}

TEST_F(Wizard, WithoutPagesTheWindowShowsNone) {
  TOrlInstallForm& form = createWithPages({});
  form.FormShow();
  form.ProceedBtnClick();
  form.BackBtnClick();
  EXPECT_EQ(form.DlgList()->Count(), 0);
  EXPECT_FALSE(form.Paneldlg->isVisibleTo(&form));
}

// The start screen is shown modally before the first page. A result of 3 ends the run before the
// Welcome page is entered; the switch, in either form or case, skips the start screen.
TEST_F(Wizard, TheStartScreenComesFirstUnlessItsSwitchIsGiven) {
  struct Row {
    const char* name;
    QStringList arguments;
    int result;  // the start screen's
    bool startScreenShown;
    bool firstPageShown;
  };
  const Row rows[] = {
      {"install", {}, 0, true, true},
      {"quit", {}, 3, true, false},
      {"switched off", {QStringLiteral("/NOSTARTSCR")}, 0, false, true},
      {"switched off, any case", {QStringLiteral("-nostartscr")}, 0, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeConfig(kSimpleConfig);
    withPages({TWizardPage::StartScreen, TWizardPage::Welcome});
    TOrlInstallForm& form = create(row.arguments);
    TestPage* startScreen = page(TWizardPage::StartScreen);
    bool shown = false;
    // Records whether the start screen is the active modal widget when shown, then closes it with
    // the row's result.
    startScreen->onShown = [&] {
      shown = QApplication::activeModalWidget() == startScreen;
      startScreen->done(row.result);
    };
    form.FormShow();
    EXPECT_EQ(shown, row.startScreenShown);
    EXPECT_EQ(page(TWizardPage::Welcome)->entered > 0, row.firstPageShown);
  }
}

TEST_F(Wizard, EveryPageChangeTakesTheConfigurationsParametersAfresh) {
  TOrlInstallForm& form =
      createWithPages({TWizardPage::Welcome, TWizardPage::Mode}, "<INSTALL><COPYRIGHT><DE>sAlt</DE></COPYRIGHT></INSTALL>");
  form.FormShow();
  form.Config->WriteString(QStringLiteral("INSTALL\\COPYRIGHT\\DE"), QStringLiteral("Neu"));
  form.ProceedBtnClick();
  EXPECT_EQ(GetCopyright(), QStringLiteral("Neu"));
  EXPECT_EQ(form.lb_Copyright->text(), QStringLiteral(" Neu "));
}

// While a page's work runs, a second Next or Back reaches ProceedBtnClick or BackBtnClick and is
// ignored, so the Mode page is never laid out early.
TEST_F(Wizard, AStepThatPumpsEventsIsNotEnteredAgainByAClick) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome, TWizardPage::SelectDest, TWizardPage::Mode});
  form.FormShow();
  // The destination page's work lets a second click on Next through while it runs.
  page(TWizardPage::SelectDest)->onLayout = [&] { form.ProceedBtnClick(); };
  form.ProceedBtnClick();
  EXPECT_EQ(current(), page(TWizardPage::SelectDest));
  EXPECT_EQ(page(TWizardPage::Mode)->laidOut, 0);
  EXPECT_FALSE(form.Busy());
  page(TWizardPage::SelectDest)->onLayout = nullptr;
  form.ProceedBtnClick();
  EXPECT_EQ(current(), page(TWizardPage::Mode));
  // Back, too, waits for the page's work.
  page(TWizardPage::Mode)->onLayout = nullptr;
  page(TWizardPage::SelectDest)->onLayout = [&] { form.BackBtnClick(); };
  form.BackBtnClick();
  EXPECT_EQ(current(), page(TWizardPage::SelectDest));
}

// A medium that lists one external installer.
const QByteArray kOneExternalInstaller =
    "<INSTALL><ExtInstaller Count=\"1\"><Install0><InstallExe>sExtInstaller\\setup.sh</InstallExe></Install0>"
    "</ExtInstaller></INSTALL>";

// Building the success list first sends the after-copy page WM_INST_STARTWORK once, then lists the
// pages its mode and options call for.
TEST_F(Wizard, AfterTheCopyTheSuccessListRunsTheAfterCopyStepFirst) {
  struct Row {
    const char* name;
    const char* mode;
    QByteArray content;
    QList<TWizardPage> expected;
  };
  const Row rows[] = {
      {"full", "0", "<INSTALL/>", {TWizardPage::Good}},
      {"network", "2", "<INSTALL/>", {TWizardPage::CopyDb, TWizardPage::Good}},
      {"network with the SVG viewer", "2", "<INSTALL><INSTALLSVG>bTrue</INSTALLSVG></INSTALL>",
       {TWizardPage::CopyDb, TWizardPage::Svg, TWizardPage::Good}},
      {"full with an external installer", "0", kOneExternalInstaller, {TWizardPage::Extern, TWizardPage::Good}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOrlInstallForm& form = createWithPages({TWizardPage::CopyFile, TWizardPage::AfterCopy, TWizardPage::CopyDb,
                                             TWizardPage::Svg, TWizardPage::Extern, TWizardPage::Good},
                                            row.content);
    // Only the flag is varied here: "0" is full and "2" is network, while the value stays X.
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("X"), QString::fromLatin1(row.mode));
    form.BuildSuccessPageList();
    EXPECT_EQ(page(TWizardPage::AfterCopy)->messages, QList<int>({WM_INST_STARTWORK}));
    QList<TInstBaseForm*> expected;
    for (const TWizardPage role : row.expected) expected << form.Page(role);
    QList<TInstBaseForm*> listed;
    for (int i = 0; i < form.DlgList()->Count(); ++i) listed << form.DlgList()->Items(i);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(current(), form.Page(row.expected.first()));
  }
}

// StartFromMedium lists only the external installers' page, as the one installer read from the
// configuration requires.
TEST_F(Wizard, AStartFromTheMediumRunsTheExternalInstallersFirst) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome, TWizardPage::Extern}, kOneExternalInstaller);
  ASSERT_EQ(form.ExtInstallers->Count(), 1);
  EXPECT_EQ(form.ExtInstallers->Get(0)->GetInstallExe(), QStringLiteral("ExtInstaller\\setup.sh"));
  form.StartFromMedium();
  ASSERT_EQ(form.DlgList()->Count(), 1);
  EXPECT_EQ(current(), page(TWizardPage::Extern));
}

// An external installer that may not be skipped locks the window's frame; the installer's own
// end still closes it.
TEST_F(Wizard, ALockedWindowIsNotClosedFromItsFrame) {
  // While locked, close() from the frame is refused, but CancelBtnClick still hides the window.
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome});
  form.show();
  form.SetCloseLocked(true);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  form.CancelBtnClick();
  EXPECT_FALSE(form.isVisible());
}

// The failure list alone holds Bad with Proceed disabled. The after-copy page gets its message
// only when the clean-up is not skipped.
TEST_F(Wizard, AFailureShowsTheFailurePageAfterTheCleanUpUnlessItIsSkipped) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    TOrlInstallForm& form = createWithPages({TWizardPage::AfterCopy, TWizardPage::Good, TWizardPage::Bad});
    form.BuildFailurePageList(skip);
    EXPECT_EQ(page(TWizardPage::AfterCopy)->messages.size(), skip ? 0 : 1);
    ASSERT_EQ(form.DlgList()->Count(), 1);
    EXPECT_EQ(current(), page(TWizardPage::Bad));
    EXPECT_EQ(buttons(), QStringLiteral("101"));
  }
}

// Abort asks first. No leaves the page running, and Yes aborts it without leaving it. Both times
// the same question is asked.
TEST_F(Wizard, TheAbortButtonAsksAndAbortsTheCurrentPage) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome, TWizardPage::Mode});
  form.FormShow();
  dialogs.answerNextMessage(mrNo);
  form.BreakBtnClick();
  TestPage* shown = current();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->Aborted());
  dialogs.answerNextMessage(mrYes);
  form.BreakBtnClick();
  EXPECT_EQ(current(), shown);
  EXPECT_TRUE(shown->Aborted());
  EXPECT_EQ(dialogs.messageTexts(), QStringList(2, QStringLiteral("Wollen Sie wirklich abbrechen?")));
}

// The rows run in order on one form, so each result includes what earlier codes left. Each probe
// reads Back, Proceed, Cancel and Abort as hidden, enabled or default.
TEST_F(Wizard, NavigationButtonStatesByCode) {
  TOrlInstallForm& form = createWithPages({});
  QPushButton* back = form.BackBtn;
  QPushButton* proceed = form.ProceedBtn;
  QPushButton* cancel = form.CancelBtn;
  QPushButton* abort = form.BreakBtn;
  const auto shown = [&] {
    QString text;
    for (QPushButton* button : {back, proceed, cancel, abort}) text += button->isHidden() ? '0' : '1';
    return text;
  };
  const auto enabled = [&] {
    QString text;
    for (QPushButton* button : {back, proceed, cancel, abort}) text += button->isEnabled() ? '1' : '0';
    return text;
  };
  const auto defaults = [&] {
    QString text;
    for (QPushButton* button : {back, proceed, cancel, abort}) text += button->isDefault() ? '1' : '0';
    return text;
  };
  struct Row {
    int code;
    bool value;
    bool value2;
    std::function<QString()> probe;
    const char* expected;  // Back, Proceed, Cancel, Abort
  };
  const Row rows[] = {
      {0, false, false, enabled, "0111"},  {1, false, false, enabled, "0011"}, {2, false, false, enabled, "0001"},
      {3, false, false, enabled, "0000"},  {3, true, false, enabled, "0001"},  {14, true, false, shown, "0001"},
      {13, true, false, shown, "1110"},    {13, true, false, defaults, "0100"}, {10, false, false, shown, "0110"},
      {11, false, false, shown, "0010"},   {12, false, false, shown, "0000"},  {13, true, false, shown, "1110"},
      {32, false, true, defaults, "0010"}, {31, false, false, defaults, "0010"}, {33, false, true, defaults, "0001"},
      {15, false, false, shown, "0000"},   {99, true, true, shown, "0000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    form.SetNavButtonState(row.code, row.value, row.value2);
    EXPECT_EQ(row.probe(), QString::fromLatin1(row.expected));
  }
}

// A leading "!!" is dropped from the caption. An unknown button number changes nothing, so Back
// keeps its German default.
TEST_F(Wizard, PagesNameTheButtonsInTheInstallersLanguage) {
  TOrlInstallForm& form = createWithPages({});
  form.SetNavButtonCaption(kNavProceed, QStringLiteral("!!Weiter >"));
  EXPECT_EQ(form.ProceedBtn->text(), QStringLiteral("Weiter >"));
  form.SetNavButtonCaption(7, QStringLiteral("ignored"));
  EXPECT_EQ(form.BackBtn->text(), QStringLiteral("< Zurück"));
}

// Each page lookup hands back the form's own object. With no database layer Dbs is null, and
// GetDbs throws.
TEST_F(Wizard, TheWindowAnswersItsPagesLookups) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome});
  TestPage* welcome = page(TWizardPage::Welcome);
  EXPECT_EQ(welcome->GetConfig(), form.Config.get());
  EXPECT_EQ(welcome->GetLanguagePlugins(), form.LanguagePlugins);
  EXPECT_EQ(welcome->GetDeleteFileList(), &form.DeleteFileList);
  EXPECT_EQ(welcome->GetNavigationPanel(), form.pnlNav1);
  // The external installers' list, read at the start (this medium lists none).
  ASSERT_NE(form.ExtInstallers, nullptr);
  EXPECT_EQ(welcome->GetExtInstallers(), form.ExtInstallers);
  EXPECT_EQ(form.ExtInstallers->Count(), 0);
  // The database object comes with the database layer.
  EXPECT_EQ(form.Dbs, nullptr);
  EXPECT_THROW(welcome->GetDbs(), Exception);
}

// Control+Alt+Shift+F12 toggles the details button. Calling ToggleDetailsButton for hot key 1 does
// nothing, so the next key press hides it again.
TEST_F(Wizard, TheHotKeyShowsAndHidesTheDetailsButton) {
  TOrlInstallForm& form = createWithPages({});
  form.show();
  QApplication::setActiveWindow(&form);
  const auto hotKey = [&] { QTest::keyClick(&form, Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier); };
  EXPECT_TRUE(form.Button1->isHidden());
  hotKey();
  EXPECT_FALSE(form.Button1->isHidden());
  // Only the first hot key is the details button's.
  form.ToggleDetailsButton(form.HotKey, 1);
  EXPECT_FALSE(form.Button1->isHidden());
  hotKey();
  EXPECT_TRUE(form.Button1->isHidden());
}

// Showing the window moves to the first page only after the show, so the test waits until the
// page's panel is visible.
TEST_F(Wizard, ShownTheWindowGoesToItsFirstPage) {
  TOrlInstallForm& form = createWithPages({TWizardPage::Welcome, TWizardPage::Mode});
  form.show();
  ASSERT_TRUE(waitFor([&] {
    const TestPage* shown = current();
    const QWidget* panel = shown != nullptr ? shown->panel() : nullptr;
    return panel != nullptr && panel->isVisible();
  }));
  EXPECT_EQ(current(), page(TWizardPage::Welcome));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.size(), QSize(482, 407));
}

}  // namespace
