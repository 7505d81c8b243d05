// The end of an installer run: the programs the success page asked for, the start from the
// medium, and the clean-up when the window goes.

#include "config/store/OrlConfigDomXml.h"
#include "foundation/system/_4Files.h"
#include "installer/base/InstallTempFolder.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/main/ORLInstall.h"
#include "installer/pages/Inst_ExternalDlg.h"
#include "installer/pages/inst_GoodDLG.h"
#include "installer/pages/inst_VqAfterCopyDLG.h"

#include "tests/installer/main/MainWindowFixture.h"
#include "tests/support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using testsupport::MainWindowTest;
using testsupport::waitFor;

const QString kOne = QStringLiteral("1");
// The flag "0", passed as SetInstallParam's third argument wherever the test sets the value and
// the flag is not what is being checked.
const QString kZero = QStringLiteral("0");

// Lets a test see whether a program was started, and how. recordingProgram writes a shell script
// that records its arguments and user id. recorded waits for that record and reads it back.
class ExitTest : public MainWindowTest {
 protected:
  // A program that writes its arguments, one a line, and its user id into <program>.out.
  QString recordingProgram(const QString& relative) {
    // The script writes to .out.tmp and then renames it, so the .out file appears only when it is
    // whole, and recorded never reads half a record. Its first line is the output of id -u,
    // followed by one line per argument. For example, arguments -args and language=de_DE give
    // three lines.
    const QString path = writeFile(relative, "#!/bin/sh\n{ id -u; printf '%s\\n' \"$@\"; } > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n");
    // Group and others get read and execute, but not write, so a program started as another user
    // (see the sudo test) can still run the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::ExeOther);
    return path;
  }
  // The lines the program wrote once it has run; empty when it did not run.
  static QStringList recorded(const QString& program) {
    const QString out = program + QStringLiteral(".out");
    // If the file never appears within waitFor's wait, the result is an empty list rather than a
    // failure here. Each caller decides whether empty is right by checking the size or emptiness
    // itself.
    if (!waitFor([&] { return QFileInfo::exists(out); })) return {};
    // SkipEmptyParts drops the empty piece after the final newline, so the list holds exactly the
    // lines the script wrote.
    return QString::fromUtf8(contentOf(out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
};

struct StartRow {
  const char* name;
  bool catalogue;
  bool tablet;
  const char* selectProject;
  const char* cdSatz;
  QStringList catalogueArguments;  // {"<none>"}: not started
  QStringList tabletArguments;
};

// Runs KeepTheProgramAndItsArgumentsApart once for each StartRow, with the ExitTest helpers
// available.
class CatalogueStarts : public ExitTest, public ::testing::WithParamInterface<StartRow> {};

TEST_P(CatalogueStarts, KeepTheProgramAndItsArgumentsApart) {
  const StartRow& row = GetParam();
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>");
  TOrlInstallForm& form = create();
  // Both programs lie in one folder whose name contains a space. The folder must end up as the
  // working directory, and the path must stay the whole program rather than being split into
  // arguments.
  SetInstallParam(QStringLiteral("STARTAPP"), QStringLiteral("/srv/Mein Katalog/Orl.exe"), kZero);
  SetInstallParam(QStringLiteral("STARTAPPTABLET"), QStringLiteral("/srv/Mein Katalog/QXTablet.exe"), kZero);
  // SELECTPROJECT and CDSATZ are set through their flag with an empty value; the rows vary only
  // these flags.
  SetInstallParam(QStringLiteral("SELECTPROJECT"), QString(), QLatin1String(row.selectProject));
  SetInstallParam(QStringLiteral("CDSATZ"), QString(), QLatin1String(row.cdSatz));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("DE"), kZero);
  form.SetStartCatalogue(row.catalogue);
  form.SetStartTablet(row.tablet);
  // A copy of the list, because take removes every start it finds.
  QList<platform::ProcessStart> starts = form.CatalogueStarts();
  // Finds the start of the given program, checks its working directory and removes it from the
  // list. Removing it lets the isEmpty check afterwards prove that no extra or duplicate start was
  // made.
  const auto take = [&](const QString& program) -> QStringList {
    for (qsizetype i = 0; i < starts.size(); ++i)
      if (starts[i].program == program) {
        EXPECT_EQ(starts[i].workingDirectory, QStringLiteral("/srv/Mein Katalog"));
        return starts.takeAt(i).arguments;
      }
    return {QStringLiteral("<none>")};
  };
  EXPECT_EQ(take(QStringLiteral("/srv/Mein Katalog/Orl.exe")), row.catalogueArguments);
  EXPECT_EQ(take(QStringLiteral("/srv/Mein Katalog/QXTablet.exe")), row.tabletArguments);
  EXPECT_TRUE(starts.isEmpty());
}

// For example, CatalogueOpensTheProjectChoice (SELECTPROJECT "1", CDSATZ "0") starts the catalogue
// with /OPENCONFIG. With CDSATZ also "1" it gets no arguments. The tablet row gets -args
// language=de_DE because INSTSPRACHE is DE.
INSTANTIATE_TEST_SUITE_P(
    ORLInstall, CatalogueStarts,
    ::testing::Values(StartRow{"Nothing", false, false, "0", "0", {"<none>"}, {"<none>"}},
                      StartRow{"Catalogue", true, false, "0", "0", {}, {"<none>"}},
                      StartRow{"CatalogueOpensTheProjectChoice", true, false, "1", "0", {"/OPENCONFIG"}, {"<none>"}},
                      StartRow{"ACdSetOpensItsProjectItself", true, false, "1", "1", {}, {"<none>"}},
                      StartRow{"BothWithTheTabletsLanguage", true, true, "0", "0", {}, {"-args", "language=de_DE"}}),
    [](const ::testing::TestParamInfo<StartRow>& row) { return std::string(row.param.name); });

// Cancelling starts the chosen programs. One start that fails must not stop the others, or keep
// the window from closing.
TEST_F(ExitTest, CancelStartsTheProgramsWithTheirArgumentsAndClosesEvenWhenAStartFails) {
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>");
  TOrlInstallForm& form = create();
  const QString tablet = recordingProgram(QStringLiteral("inst/Tablet Programm/QXTablet"));
  // This catalogue path names no file, so its start fails.
  SetInstallParam(QStringLiteral("STARTAPP"), root() + QStringLiteral("/inst/missing/Orl"), kZero);
  SetInstallParam(QStringLiteral("STARTAPPTABLET"), tablet, kZero);
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("DE"), kZero);
  form.SetStartCatalogue(true);
  form.SetStartTablet(true);
  form.show();
  // Both programs are started from here.
  form.CancelBtnClick();
  EXPECT_TRUE(form.isHidden());
  const QStringList lines = recorded(tablet);
  // Three lines: the user id, then the two arguments.
  ASSERT_EQ(lines.size(), 3);
  // mid(1) skips the user id line.
  EXPECT_EQ(lines.mid(1), QStringList({QStringLiteral("-args"), QStringLiteral("language=de_DE")}));
}

// Only root can start a program as another user, so the test is skipped otherwise.
TEST_F(ExitTest, UnderSudoTheCatalogueRunsAsTheDesktopUserNeverAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a program as another user";
  openToUnprivilegedUsers();
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>");
  TOrlInstallForm& form = create();
  const QString catalogue = recordingProgram(QStringLiteral("system/tmp/Orl"));
  SetInstallParam(QStringLiteral("STARTAPP"), catalogue, kZero);
  // The first line the script records is id -u. A recorded 65534 therefore shows the catalogue ran
  // with the SUDO_UID given here, not as root.
  setEnv("SUDO_UID", QStringLiteral("65534"));
  form.SetStartCatalogue(true);
  form.CancelBtnClick();
  const QStringList lines = recorded(catalogue);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), QStringLiteral("65534"));
}

// RunFromSource starts the medium's own program after the after-copy page has prepared the
// medium's project, then hides the window.
TEST_F(ExitTest, TheStartFromTheMediumPreparesItAndStartsTheMediumsProgram) {
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR><APPEXENAME>sOrl.exe</APPEXENAME></INSTALL>");
  const QString program = recordingProgram(QStringLiteral("medium/Orl"));
  // A project file on the medium for the after-copy page to work on.
  writeFile(QStringLiteral("medium/Orl.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"/>");
  // The real page factories, so that the after-copy page actually runs.
  pages = DefaultWizardPageFactories();
  // -NOSTARTSCR skips the start screen (see TheStartScreenComesFirstUnlessItsSwitchIsGiven).
  TOrlInstallForm& form = create({QStringLiteral("-NOSTARTSCR")});
  form.show();
  form.RunFromSource();
  EXPECT_TRUE(form.isHidden());
  const QStringList lines = recorded(program);
  // A single line is the user id alone, which means no arguments were passed.
  ASSERT_EQ(lines.size(), 1) << "started without arguments";
  // The after-copy page made the per-user file of the medium's project.
  QDirIterator userFiles(home(), {QStringLiteral("UlxUser.cfg")}, QDir::Files, QDirIterator::Subdirectories);
  EXPECT_TRUE(userFiles.hasNext());
}

// An intranet medium with an external installer starts on that installer's page; once it ran,
// the catalogue runs from the medium. Another user had put a folder of theirs at the name of the
// run's folder in the shared temporary folder, with links to root's files at the names the run
// writes there.
TEST_F(ExitTest, AStartFromTheMediumWritesNothingThroughAnotherUsersFolderAndItsOwnGoesWithTheWindow) {
  // The tests run as root here; the folder is opened so that a second user can work beside root's
  // files.
  openToUnprivilegedUsers();
  const QString temp = systemRoot() + QStringLiteral("/tmp");
  // All three variables point at the shared temporary folder, so the run's own folder is made
  // where the other user can also write.
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) setEnv(variable, temp);
  Initialize_4Files();
  const QByteArray project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"/>";
  // A folder and files that only their owner may read. Orl.vqk and Uninstall.log are the names the
  // run writes in its folder.
  const QString secret = makeDir(QStringLiteral("secret"));
  for (const char* file : {"Orl.vqk", "Uninstall.log"}) {
    const QString path = writeFile(QStringLiteral("secret/") + QLatin1String(file), project);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
  // As another user, make the folder CD in the shared temporary folder. It holds links named like
  // the run's files, leading to the private files.
  ASSERT_NO_FATAL_FAILURE(runAsAnotherUser(
      temp, QByteArray("mkdir CD; ln -s SECRET/Orl.vqk CD/Orl.vqk; ln -s SECRET/Uninstall.log CD/Uninstall.log")
                .replace("SECRET", QFile::encodeName(secret))));
  // Both the other user's folder and the private folder are snapshotted. They are compared after
  // the run and again after the window is gone, and must be unchanged both times.
  const QStringList places{temp + QStringLiteral("/CD"), secret};
  const QStringList before = testsupport::TreeState(places);
  // The medium's project file is its configuration as well.
  const QString config =
      writeConfig("<INSTALL><APPEXENAME>sOrl.exe</APPEXENAME><ExtInstaller Count=\"1\"><Install0><InstallExe>sExtInstaller\\setup.sh"
                  "</InstallExe></Install0></ExtInstaller></INSTALL>"
                  "<VELDRA><Export><LastExportTyp>sINTRANET</LastExportTyp></Export></VELDRA>");
  // The configuration becomes the medium's Orl.vqk, as the comment above it says.
  ASSERT_TRUE(QFile::copy(config, medium + QStringLiteral("/Orl.vqk")));
  const QString catalogue = recordingProgram(QStringLiteral("medium/Orl"));
  const QString setup = recordingProgram(QStringLiteral("medium/ExtInstaller/setup.sh"));
  pages = DefaultWizardPageFactories();
  TOrlInstallForm& form = create({QStringLiteral("-NOSTARTSCR")});
  form.show();
  auto* external = qobject_cast<TInstExternDlg*>(form.Page(TWizardPage::Extern));
  ASSERT_NE(external, nullptr);
  // Next is clicked only once the page reports it is ready; an earlier click would not run the
  // installer.
  ASSERT_TRUE(waitFor([&] { return external->Ready(); }));
  // The run's folder, read before Next so it can be checked after the run and after the window is
  // gone.
  const QString folder = GetInstDir();
  // Next runs the external installer first and then the catalogue. Both must leave a record.
  external->Btn_weiter->click();
  EXPECT_FALSE(recorded(setup).isEmpty());
  EXPECT_FALSE(recorded(catalogue).isEmpty());
  EXPECT_TRUE(form.isHidden());
  // The run wrote into a new folder of its own beside the name, never where the name leads.
  EXPECT_EQ(testsupport::TreeState(places), before);
  // The folder lies directly in the shared temporary folder, and is recognised as a
  // run-from-medium folder rather than the other user's CD.
  EXPECT_EQ(QFileInfo(folder).path(), temp);
  EXPECT_TRUE(IsInstallTempFolder(folder, kRunFromMediumFolderName)) << folder.toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Uninstall.log")));

  // Destroying the window removes the run's folder. The other user's folder and the private files
  // stay exactly as snapshotted.
  window.reset();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(testsupport::TreeState(places), before);
}

// The success list sends the after-copy step its work once. A failure list built afterwards must
// not send it again.
TEST_F(ExitTest, TheSuccessListRunsTheAfterCopyPageOnceAndEndsOnTheSuccessPage) {
  // An installed catalogue whose program and project are already in place, so the after-copy step
  // has something to link.
  const QString instDir = makeDir(QStringLiteral("inst/Katalog"));
  writeFile(QStringLiteral("inst/Katalog/Orl.exe"), "program");
  writeFile(QStringLiteral("inst/Katalog/Orl.vqk"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"/>");
  writeConfig("<INSTALL><INSTDIR>s" + instDir.toUtf8() + "</INSTDIR><PRGLINKNAME>sTeilekatalog</PRGLINKNAME></INSTALL>");
  pages = DefaultWizardPageFactories();
  TOrlInstallForm& form = create({QStringLiteral("-NOSTARTSCR")});
  // INSTDIR is set with the flag vTrue; ALLUSERS with the flag "0".
  SetInstallParam(QStringLiteral("INSTDIR"), instDir, QStringLiteral("vTrue"));
  SetInstallParam(QStringLiteral("ALLUSERS"), QString(), kZero);
  // Building the success list starts the after-copy page's work at once, as Started shows.
  form.BuildSuccessPageList();
  auto* afterCopy = qobject_cast<TInstAfterCopyDlg*>(form.Page(TWizardPage::AfterCopy));
  ASSERT_NE(afterCopy, nullptr);
  EXPECT_TRUE(afterCopy->Started());
  // The program link the step made, as the uninstall log records it.
  TOrlConfigXML log;
  log.OpenFile(instDir + QStringLiteral("/Uninstall.log"));
  const QString link = log.ReadString(QStringLiteral("\\Deinstall\\AppLink"), QString());
  ASSERT_TRUE(link.endsWith(QStringLiteral(".desktop"))) << qPrintable(link);
  // The Exec line must carry the full path of the installed program and end at the newline.
  EXPECT_TRUE(contentOf(link).contains("Exec=" + (instDir + QStringLiteral("/Orl.exe")).toUtf8() + "\n"));
  EXPECT_EQ(GetStartApp(), instDir + QStringLiteral("/Orl.exe"));
  EXPECT_EQ(form.DlgList()->Current(), form.Page(TWizardPage::Good));
  // A failure list after it does not run the step a second time.
  QFile::remove(link);
  form.BuildFailurePageList(false);
  EXPECT_FALSE(QFileInfo::exists(link));
  EXPECT_EQ(form.DlgList()->Current(), form.Page(TWizardPage::Bad));
}

// Destroying the window removes what the delete list names, plus the now empty folder of an
// external installer. A folder with other files left in it stays.
TEST_F(ExitTest, TheDeleteListAndTheExternalInstallersFolderGoWithTheWindow) {
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>");
  TOrlInstallForm& form = create();
  const QString alone = writeFile(QStringLiteral("tmp/ExtInst/setup.sh"), "setup");
  const QString shared = writeFile(QStringLiteral("tmp/work/a.tmp"), "a");
  const QString keeper = writeFile(QStringLiteral("tmp/work/keep.txt"), "keep");
  // The third entry never existed; it must not stop the removal of the others.
  form.DeleteFileList << alone << shared << root() + QStringLiteral("/tmp/never/there.tmp");
  window.reset();
  EXPECT_FALSE(QFileInfo::exists(alone));
  // Only setup.sh was listed, yet its folder ExtInst goes too. tmp/work stays because keep.txt is
  // still in it.
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/tmp/ExtInst")));
  EXPECT_FALSE(QFileInfo::exists(shared));
  EXPECT_TRUE(QFileInfo::exists(keeper));
}

// Removing an external installer's copy must not follow links inside it. It must not touch folders
// that are not such a copy either, even if they are on the delete list.
TEST_F(ExitTest, AnExternalInstallersCopyGoesWithTheWindowOnlyAsTheFolderOfItsOwnAndNoLinkIsFollowed) {
  writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR></INSTALL>");
  TOrlInstallForm& form = create();
  const QString foreign = makeDir(QStringLiteral("foreign"));
  writeFile(QStringLiteral("foreign/keep.txt"), "keep");
  // The copy as the external installers' page makes it, with links an installer run from there
  // may have left.
  const QString copy = MakeInstallTempFolder(kExternalInstallerCopyName);
  // With the name free, the copy is tempDir()/ExtInst. The writeFile below uses the matching path
  // relative to root.
  ASSERT_EQ(copy, tempDir() + QStringLiteral("/ExtInst"));
  writeFile(QStringLiteral("tmp/ExtInst/data/payload.bin"), "payload");
  // Links inside the copy to a folder and a file outside it. Removing the copy must delete the
  // links, not what they lead to.
  ASSERT_TRUE(QFile::link(foreign, copy + QStringLiteral("/data/outside")));
  ASSERT_TRUE(QFile::link(foreign + QStringLiteral("/keep.txt"), copy + QStringLiteral("/keep.txt")));
  // Folders on the list that are not such a copy: another user's and one others may enter of the
  // copies' name, a link of that name, a private folder of another name.
  struct Kept {
    const char* name;
    mode_t mode;
    uid_t owner;
  };
  QStringList kept;
  // Three folders that must survive: a private folder of copy name owned by another user, a
  // copy-named folder others may enter (0755), and a private folder with another name.
  for (const Kept& folder : {Kept{"ExtInst.Th3irs", 0700, 65534}, Kept{"ExtInst.0pen00", 0755, 0}, Kept{"OTHER", 0700, 0}}) {
    const QString path = makeDir(QStringLiteral("tmp/") + QLatin1String(folder.name));
    writeFile(QStringLiteral("tmp/") + QLatin1String(folder.name) + QStringLiteral("/keep.txt"), "keep");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), folder.mode), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), folder.owner, folder.owner), 0);
    kept << path;
  }
  // A link with a copy's name, leading to the foreign folder.
  const QString link = tempDir() + QStringLiteral("/ExtInst.L1nk00");
  ASSERT_TRUE(QFile::link(foreign, link));
  form.DeleteFileList << copy << kept << link;

  window.reset();
  EXPECT_FALSE(QFileInfo::exists(copy));
  // The foreign folder still holds exactly keep.txt with its content, so nothing was removed
  // through either link.
  EXPECT_EQ(QDir(foreign).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
  EXPECT_EQ(contentOf(foreign + QStringLiteral("/keep.txt")), QByteArray("keep"));
  for (const QString& folder : std::as_const(kept)) EXPECT_EQ(contentOf(folder + QStringLiteral("/keep.txt")), QByteArray("keep")) << folder.toStdString();
  // The link itself stays, still a link.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// ---- The temporary copy of a CD set -----------------------------------------------------------

struct RemovalRow {
  const char* name;
  // How the copy's folder is made: "private" (as the installer makes it: of this user alone),
  // "open" (others may enter it), "theirs" (another user's, private to them), "link" (a link to
  // a foreign folder), "linked-temp" (the temporary folder itself is reached through a link).
  const char* layout;
  // Name of the copy's folder inside the temporary folder.
  const char* folderName;
  // Whether the installer runs from the copy itself, or from the medium as the run that makes the
  // copy.
  bool runFromCopy;
  // Whether the copy must be gone once the window is destroyed.
  bool removed;
};

class TempCopyRemoval : public ExitTest, public ::testing::WithParamInterface<RemovalRow> {};

// A copy is removed at exit only when it is a private folder of this user with a copy name, in the
// real temporary folder, and the run is running from it.
TEST_P(TempCopyRemoval, OnlyTheInstallersOwnCopyGoesAndNoLinkIsFollowed) {
  const RemovalRow& row = GetParam();
  const QString layout = QLatin1String(row.layout);
  const QString foreign = makeDir(QStringLiteral("foreign"));
  writeFile(QStringLiteral("foreign/precious.txt"), "precious");
  QString temp = tempDir();
  // The temporary folder itself becomes a link into the foreign folder. A copy made through it
  // would land beside precious.txt.
  if (layout == QLatin1String("linked-temp")) {
    ASSERT_TRUE(QFile::link(foreign, root() + QStringLiteral("/linked-tmp")));
    temp = root() + QStringLiteral("/linked-tmp");
    setEnv("TMP", temp);
    setEnv("TEMP", temp);
    setEnv("TMPDIR", temp);
  }
  const QString copy = temp + QLatin1Char('/') + QLatin1String(row.folderName);
  if (layout == QLatin1String("link"))
    ASSERT_TRUE(QFile::link(foreign, copy));
  else
    ASSERT_TRUE(QDir().mkpath(copy));
  // The copy's Install.cfg marks it as a running CD-set copy. In the link layouts this file is
  // written into the foreign folder.
  QFile config(copy + QStringLiteral("/Install.cfg"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(testsupport::InstallConfigDocument("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR><StartCDSatz>bTrue</StartCDSatz></INSTALL>",
                                                  "CDSATZ=\"TRUE\""));
  config.close();
  // Every layout except link and open is made private. The open layout keeps the mode mkpath gave
  // it.
  if (layout != QLatin1String("link") && layout != QLatin1String("open")) {
    ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0700), 0);
  }
  if (layout == QLatin1String("theirs")) {
    ASSERT_EQ(::chown(QFile::encodeName(copy).constData(), 65534, 65534), 0);
  }
  // When not running from the copy, the medium carries the configuration and the run is the one
  // that made the copy.
  const QString programFolder = row.runFromCopy ? copy : medium;
  if (!row.runFromCopy) writeConfig("<INSTALL><INSTDIR>s/srv/Cat</INSTDIR><StartCDSatz>bTrue</StartCDSatz></INSTALL>", "CDSATZ=\"TRUE\"");
  // The form is built directly, not with create, so the program folder can be the copy instead of
  // the medium.
  window = std::make_unique<TOrlInstallForm>(
      TInstallerStart{programFolder, programFolder + QStringLiteral("/install"), QString(), {QStringLiteral("-NOSTARTSCR")}, pages});
  window->FormCreate();
  ASSERT_FALSE(window->Terminating());
  window->show();
  window->close();
  // The flag is set in every row; whether the folder really goes is decided only when the window
  // is destroyed.
  EXPECT_TRUE(window->RemoveTempCopyAtExit());
  window.reset();
  // Removed means neither a folder nor a dangling link remains at the name.
  EXPECT_EQ(!QFileInfo::exists(copy) && !QFileInfo(copy).isSymLink(), row.removed);
  EXPECT_EQ(contentOf(foreign + QStringLiteral("/precious.txt")), QByteArray("precious"));
}

// ACopyMadeBesideRemovesItself and AFolderOfAnotherNameStays share the INSTTMP. prefix and differ
// only in their suffix (Ab12Cd against other).
INSTANTIATE_TEST_SUITE_P(ORLInstall, TempCopyRemoval,
                         ::testing::Values(RemovalRow{"TheCopyRemovesItself", "private", "INSTTMP", true, true},
                                           RemovalRow{"ACopyMadeBesideRemovesItself", "private", "INSTTMP.Ab12Cd", true, true},
                                           RemovalRow{"TheFirstRunLeavesTheCopyToStart", "private", "INSTTMP", false, false},
                                           RemovalRow{"AFolderOfAnotherNameStays", "private", "INSTTMP.other", true, false},
                                           RemovalRow{"AFolderOthersMayEnterStays", "open", "INSTTMP", true, false},
                                           RemovalRow{"AnotherUsersFolderStays", "theirs", "INSTTMP", true, false},
                                           RemovalRow{"ACopyThatIsALinkStays", "link", "INSTTMP", true, false},
                                           RemovalRow{"NothingThroughALinkedTemporaryFolder", "linked-temp", "INSTTMP", true, false}),
                         [](const ::testing::TestParamInfo<RemovalRow>& row) { return std::string(row.param.name); });

// RemoveInstallTempCopy refuses anything but a copy folder this run could have made. It refuses an
// unrelated private folder, the root, a path leading upward out of the copy, and a correctly named
// folder outside the temporary folder.
TEST_F(ExitTest, TheRemovalRefusesEveryOtherFolder) {
  // With the name free, the first copy folder takes the plain name INSTTMP.
  const QString own = MakeInstallTempCopyFolder();
  EXPECT_EQ(own, tempDir() + QStringLiteral("/INSTTMP"));
  EXPECT_TRUE(IsInstallTempCopyFolder(own));
  const QString other = makeDir(QStringLiteral("tmp/OTHER"));
  ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0700), 0);
  EXPECT_FALSE(RemoveInstallTempCopy(other));
  EXPECT_FALSE(RemoveInstallTempCopy(QStringLiteral("/")));
  EXPECT_FALSE(RemoveInstallTempCopy(own + QStringLiteral("/..")));
  // A private folder of the right name elsewhere is no copy of this run's temporary folder.
  const QString elsewhere = makeDir(QStringLiteral("elsewhere/INSTTMP"));
  ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
  EXPECT_FALSE(RemoveInstallTempCopy(elsewhere));
  EXPECT_TRUE(QFileInfo(other).isDir());
  EXPECT_TRUE(QFileInfo(elsewhere).isDir());
  // A link inside the copy to the refused folder. Removing the copy deletes the link, but keep.txt
  // behind it stays.
  ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/VqJava/lib")));
  ASSERT_TRUE(QFile::link(other, own + QStringLiteral("/VqJava/outside")));
  writeFile(QStringLiteral("tmp/OTHER/keep.txt"), "keep");
  EXPECT_TRUE(RemoveInstallTempCopy(own));
  EXPECT_FALSE(QFileInfo::exists(own));
  EXPECT_EQ(contentOf(other + QStringLiteral("/keep.txt")), QByteArray("keep"));
  // The next copy takes the name again; one made while the name is taken lies beside it.
  EXPECT_EQ(MakeInstallTempCopyFolder(), own);
  const QString beside = MakeInstallTempCopyFolder();
  EXPECT_TRUE(beside.startsWith(own + QLatin1Char('.'))) << beside.toStdString();
  EXPECT_TRUE(IsInstallTempCopyFolder(beside));
  EXPECT_TRUE(RemoveInstallTempCopy(beside));
  EXPECT_TRUE(RemoveInstallTempCopy(own));
}

}  // namespace
