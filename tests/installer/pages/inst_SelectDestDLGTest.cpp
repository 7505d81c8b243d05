/*
 * Checks the destination page. It covers how StoreFolder accepts or refuses a folder and what it
 * stores, and when the user data group and the write warning show. It also covers whether
 * CanCreateFolder judges a folder makeable without making it, and how the browse and new-folder
 * buttons fill the two edits. DestPageTest sets INSTDIR and PEROSONALDIR before building the page.
 * The folder dialog is never run: the page's RunFolderDialog hook receives it instead. Messages
 * and input prompts go to the fixture's recorded dialogs. Tests that chown to another uid or use a
 * mount namespace need root.
 */
#include "installer/pages/inst_SelectDestDLG.h"

#include "foundation/system/VQSpecialFolders.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemInfo.h"

#include "tests/installer/pages/PageFixture.h"
#include "tests/support/ForkedChild.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

class DestPageTest : public PageTest {
 protected:
  // Both folders are parameters the page takes when built, so they are set before makePage.
  TSelectDestDLg* makeDestPage(const QString& installFolder, const QString& userFolder) {
    setParam("INSTDIR", installFolder);
    setParam("PEROSONALDIR", userFolder);
    return makePage<TSelectDestDLg>();
  }
  // A folder below a plain file: it can never be made.
  QString blockedFolder() { return QFileInfo(writeFile(QStringLiteral("plain-file"), "x")).filePath() + QStringLiteral("/sub"); }
};

// Kinds of path fed to StoreFolder; they are turned into paths at run time because most depend on
// the test's root folder.
enum class Where { Empty, Relative, BelowAFile, Existing, Missing, MissingWithTrailingSlash };

struct StoreCase {
  const char* name;
  Where where;
  bool allowed;
  int messages;
  // existedFlag is the INSTDIR flag expected afterwards: "1" only for the row whose folder already
  // exists, "0" for every other row.
  const char* existedFlag;
};

class StoreFolderTest : public DestPageTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreFolderTest, ChecksTheFolder) {
  const StoreCase& c = GetParam();
  const QString existing = makeDir(QStringLiteral("existing"));
  QString path;
  switch (c.where) {
    case Where::Empty: path = QString(); break;
    case Where::Relative: path = QStringLiteral("Korvane/Catalogue"); break;
    case Where::BelowAFile: path = blockedFolder(); break;
    case Where::Existing: path = existing; break;
    case Where::Missing: path = root() + QStringLiteral("/new/deeper/folder"); break;
    case Where::MissingWithTrailingSlash: path = root() + QStringLiteral("/new/folder/"); break;
  }
  // The page starts from a valid existing folder in both parameters, so only the path under test
  // can make it refuse.
  TSelectDestDLg* page = makeDestPage(existing, existing);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->StoreFolder(QStringLiteral("INSTDIR"), path), c.allowed);
  // BlockNext must report the opposite of StoreFolder's result.
  EXPECT_EQ(page->BlockNext(), !c.allowed);
  EXPECT_EQ(dialogs.messageTexts().size(), c.messages);
  EXPECT_EQ(flag("INSTDIR"), QLatin1String(c.existedFlag));
  // This holds for every row: root/new/folder/ is stored as root/new/folder.
  EXPECT_FALSE(value("INSTDIR").endsWith(QLatin1Char('/')));
  // Testing whether a folder can be made leaves nothing behind.
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/new")));
}

// Only the empty path is refused without a message; a relative path or one below a plain file
// raises exactly one.
INSTANTIATE_TEST_SUITE_P(Cases, StoreFolderTest,
                         ::testing::Values(StoreCase{"EmptyIsRefusedSilently", Where::Empty, false, 0, "0"},
                                           StoreCase{"RelativeIsRefused", Where::Relative, false, 1, "0"},
                                           StoreCase{"NotCreatableIsRefusedWithMessage", Where::BelowAFile, false, 1, "0"},
                                           StoreCase{"ExistingIsTaken", Where::Existing, true, 0, "1"},
                                           StoreCase{"CreatableIsTaken", Where::Missing, true, 0, "0"},
                                           StoreCase{"TrailingDelimiterIsDropped", Where::MissingWithTrailingSlash, true, 0, "0"}),
                         [](const ::testing::TestParamInfo<StoreCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DestPageTest, AnInstallationFolderThatLeadsOutOrIntoTheSystemOrOthersMayChangeIsRefusedWithTheReason) {
  const QString existing = makeDir(QStringLiteral("existing"));
  TSelectDestDLg* page = makeDestPage(existing, existing);
  ASSERT_NE(page, nullptr);
  // Another user's folder in a folder open to all: the run is root's, as the tests are.
  const QString theirs = makeDir(QStringLiteral("shared/Katalog"));
  makeSharedFolder(QStringLiteral("shared"));
  ASSERT_EQ(::lchown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  struct Row {
    const char* name;
    QString path;
    TDestinationRefusal refusal;
    const char* why;  // the words that name the place at fault, where there is one
  };
  // Each row must be refused for its own reason. "/.." after the programs folder climbs out of it,
  // and "/" is the top folder. A folder under /usr/local is a system folder, and theirs belongs to
  // someone else.
  const Row rows[] = {
      {"the programs folder's parent", GetProgramFilesDir() + QStringLiteral("/.."), TDestinationRefusal::LeadsUpward, ""},
      {"the root", QStringLiteral("/"), TDestinationRefusal::TopFolder, ""},
      {"a system folder", QStringLiteral("/usr/local/Korvane Sample"), TDestinationRefusal::SystemFolder, ""},
      {"another user's folder", theirs, TDestinationRefusal::OthersMayChange, "/shared/Katalog belongs to user 65534"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The message count before the row, so that each refusal is shown to raise exactly one
    // message.
    const qsizetype told = dialogs.messages().size();
    EXPECT_FALSE(page->StoreFolder(QStringLiteral("INSTDIR"), row.path));
    EXPECT_TRUE(page->BlockNext());
    ASSERT_EQ(dialogs.messages().size(), told + 1);
    EXPECT_TRUE(dialogs.messageTexts().last().contains(TranslateWide(DestinationRefusalText(row.refusal))))
        << dialogs.messageTexts().last().toStdString();
    // A row with an empty why adds no condition, since every text contains the empty string. For
    // theirs, the message must name the path and its owner.
    EXPECT_TRUE(dialogs.messageTexts().last().contains(QString::fromUtf8(row.why))) << dialogs.messageTexts().last().toStdString();
    // Nothing stored, nothing made for a test.
    EXPECT_EQ(value("INSTDIR"), existing);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/local/Korvane Sample")));
  }
  // The refusals also made nothing inside the other user's folder.
  EXPECT_TRUE(QDir(theirs).isEmpty());
  // Another folder is then taken; one written with "." parts and a trailing delimiter is stored as
  // the one folder.
  EXPECT_TRUE(page->StoreFolder(QStringLiteral("INSTDIR"), root() + QStringLiteral("/./inst/.\\")));
  EXPECT_FALSE(page->BlockNext());
  // The backslash counts as a delimiter too, so "/./inst/.\" cleans to root/inst.
  EXPECT_EQ(value("INSTDIR"), root() + QStringLiteral("/inst"));
}

// CanLeavePage stores the derived paths, each being the folder joined with a backslash; STARTAPP
// keeps Orl.exe although APPEXENAME names Other.exe.
TEST_F(DestPageTest, StoringWritesThePathsOfTheInstallationFolder) {
  const QString folder = makeDir(QStringLiteral("inst"));
  setParam("APPEXENAME", QStringLiteral("Other.exe"));
  TSelectDestDLg* page = makeDestPage(folder, folder);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->CanLeavePage());
  EXPECT_EQ(value("BACKUPPATH"), folder + QStringLiteral("\\backup"));
  EXPECT_EQ(value("STARTAPP"), folder + QStringLiteral("\\Orl.exe"));
  EXPECT_EQ(value("STARTAPPTABLET"), folder + QStringLiteral("\\QXTablet.exe"));
  EXPECT_EQ(value("STARTUNINSTALL"), folder + QStringLiteral("\\VqUninstall.exe"));
  EXPECT_EQ(flag("STARTAPP"), QStringLiteral("1"));
}

TEST_F(DestPageTest, AHiddenUserDataFolderIsStillTested) {
  const QString folder = makeDir(QStringLiteral("inst"));
  // The user data folder is a path that can never be made, while its group is hidden; leaving must
  // still refuse it, with one message.
  TSelectDestDLg* page = makeDestPage(folder, blockedFolder());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->gb_local->isHidden());
  EXPECT_FALSE(page->CanLeavePage());
  EXPECT_EQ(dialogs.messageTexts().size(), 1);
  // Entering an edit clears the verdict; the next Next tests again.
  page->edDestDirEnter();
  EXPECT_FALSE(page->BlockNext());
  // Clearing the verdict does not let the page through: the user data folder is tested and refused
  // again.
  EXPECT_FALSE(page->CanLeavePage());
}

TEST_F(DestPageTest, WithoutHostNextIsNeverBlocked) {
  setParam("INSTDIR", QString());
  // Built directly with no parent and no host, outside makePage; the unique_ptr deletes it at the
  // end of the test.
  auto* page = new TSelectDestDLg(nullptr);
  std::unique_ptr<TSelectDestDLg> owned(page);
  // Without a host, even an empty path is accepted and no message is raised.
  EXPECT_TRUE(page->StoreFolder(QStringLiteral("INSTDIR"), QString()));
  EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

struct UserFolderCase {
  const char* name;
  const char* draftdesk;
  const char* useLocalPath;
  int exportKind;
  bool visible;
};

class UserFolderBoxTest : public DestPageTest, public ::testing::WithParamInterface<UserFolderCase> {};

TEST_P(UserFolderBoxTest, ShowsTheUserDataFolderWhereTheMediumAllowsIt) {
  const UserFolderCase& c = GetParam();
  setParam("ISDRAFTDESKINSTALL", QString(), QLatin1String(c.draftdesk));
  setParam("USELOCALPATH", QString(), QLatin1String(c.useLocalPath));
  TSelectDestDLg* page = makePage<TSelectDestDLg>(c.exportKind);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(!page->gb_local->isHidden(), c.visible);
}

// The user data group shows only in the LocalPath row. A draftdesk medium, USELOCALPATH "0" or
// export kind 3 each hide it.
INSTANTIATE_TEST_SUITE_P(Cases, UserFolderBoxTest,
                         ::testing::Values(UserFolderCase{"LocalPath", "0", "1", 0, true}, UserFolderCase{"NoLocalPath", "0", "0", 0, false},
                                           UserFolderCase{"Draftdesk", "1", "1", 0, false}, UserFolderCase{"Tablet", "0", "1", 3, false}),
                         [](const ::testing::TestParamInfo<UserFolderCase>& caseInfo) { return std::string(caseInfo.param.name); });

enum class Folder {
  Root,
  Opt,
  Usr,
  WindowsFolder,
  WindowsFolderNotWritable,
  MachineOpt,
  Home,
  HomeBelowProgramsFolder,
  NotWritableForDesktopUser,
  WritableForEveryone
};

// updateManager and draftdesk become the flags of UPDATEMANAGER and ISDRAFTDESKINSTALL; warns is
// whether the page should warn and show Lb_WarnUM.
struct WarningCase {
  const char* name;
  const char* updateManager;
  const char* draftdesk;
  Folder folder;
  bool warns;
};

class WriteWarningTest : public DestPageTest, public ::testing::WithParamInterface<WarningCase> {
 protected:
  // A folder of root's with the mode, for an installer that runs as root for a desktop user who
  // owns nothing here.
  QString foreignFolder(const QString& folder, bool writableForEveryone) {
    QDir().mkpath(folder);
    // In Qt's permission bits, 0x7777 grants read, write and execute to everyone, while 0x7755
    // keeps write for the owner alone.
    QFile::setPermissions(folder, writableForEveryone ? QFileDevice::Permissions(0x7777) : QFileDevice::Permissions(0x7755));
    // SUDO_UID names uid 65534 as the desktop user the installer runs for.
    setEnv("SUDO_UID", QStringLiteral("65534"));
    // The returned subfolder does not exist yet; only its parent carries the mode.
    return folder + QStringLiteral("/Korvane");
  }
};

TEST_P(WriteWarningTest, WarnsWhereNormalUsersCannotWrite) {
  const WarningCase& c = GetParam();
  QString folder;
  switch (c.folder) {
    case Folder::Root: folder = QStringLiteral("/"); break;
    // The programs folder, /usr and the Windows folder below the system root, not the machine's own.
    case Folder::Opt: folder = GetProgramFilesDir() + QStringLiteral("/Korvane"); break;
    case Folder::Usr: folder = systemRoot() + QStringLiteral("/usr/local/Korvane"); break;
    case Folder::WindowsFolder: folder = GetWindowsDir() + QStringLiteral("/Korvane"); break;
    case Folder::WindowsFolderNotWritable: folder = foreignFolder(GetWindowsDir() + QStringLiteral("/shared"), false); break;
    case Folder::MachineOpt: folder = QStringLiteral("/opt/Korvane"); break;
    case Folder::Home: folder = makeDir(QStringLiteral("home/user/Korvane")); break;
    // HOME is moved below the programs folder; a folder inside the user's home must get no warning
    // even there.
    case Folder::HomeBelowProgramsFolder:
      setEnv("HOME", GetProgramFilesDir() + QStringLiteral("/home/user"));
      folder = GetProgramFilesDir() + QStringLiteral("/home/user/Korvane");
      break;
    case Folder::NotWritableForDesktopUser: folder = foreignFolder(makeDir(QStringLiteral("shared")), false); break;
    case Folder::WritableForEveryone: folder = foreignFolder(makeDir(QStringLiteral("shared")), true); break;
  }
  setParam("UPDATEMANAGER", QString(), QLatin1String(c.updateManager));
  setParam("ISDRAFTDESKINSTALL", QString(), QLatin1String(c.draftdesk));
  TSelectDestDLg* page = makeDestPage(folder, folder);
  ASSERT_NE(page, nullptr);
  // The folder is also typed into the edit, as the user would enter it.
  page->edDestDir->setText(folder);
  EXPECT_EQ(page->NeedsWriteWarning(), c.warns);
  // The warning label's visibility follows the same verdict.
  EXPECT_EQ(!page->Lb_WarnUM->isHidden(), c.warns);
}

// Warnings need UPDATEMANAGER "1" and no draftdesk medium. The root, the programs folder, /usr and
// a folder the desktop user cannot write all warn. The Windows folder, /opt outside the system
// root, homes and a folder open to everyone do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteWarningTest,
    ::testing::Values(WarningCase{"Root", "1", "0", Folder::Root, true}, WarningCase{"BelowProgramsFolder", "1", "0", Folder::Opt, true},
                      WarningCase{"BelowUsr", "1", "0", Folder::Usr, true},
                      WarningCase{"InTheWindowsFolder", "1", "0", Folder::WindowsFolder, false},
                      WarningCase{"InTheWindowsFolderWhereTheUserCannotWrite", "1", "0", Folder::WindowsFolderNotWritable, false},
                      WarningCase{"OptOutsideTheSystemRoot", "1", "0", Folder::MachineOpt, false},
                      WarningCase{"Home", "1", "0", Folder::Home, false},
                      WarningCase{"HomeBelowProgramsFolder", "1", "0", Folder::HomeBelowProgramsFolder, false},
                      WarningCase{"NotWritableForDesktopUser", "1", "0", Folder::NotWritableForDesktopUser, true},
                      WarningCase{"WritableForEveryone", "1", "0", Folder::WritableForEveryone, false},
                      WarningCase{"NoUpdateManager", "0", "0", Folder::Opt, false},
                      WarningCase{"DraftdeskMedium", "1", "1", Folder::Opt, false}),
    [](const ::testing::TestParamInfo<WarningCase>& caseInfo) { return std::string(caseInfo.param.name); });

struct CreateCase {
  const char* name;
  const char* path;  // "@" stands for the test's folder
  bool creatable;
};

class CanCreateFolderTest : public DestPageTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CanCreateFolderTest, TellsWhetherTheFolderCanBeMade) {
  const CreateCase& c = GetParam();
  writeFile(QStringLiteral("plain-file"), "x");
  // Every "@" becomes the test's root, so "@/a/b/c" is an absolute path inside the test folder.
  const QString path = QString::fromUtf8(c.path).replace(QLatin1Char('@'), root());
  EXPECT_EQ(TSelectDestDLg::CanCreateFolder(path), c.creatable);
  // CanCreateFolder only judges: for "@/a/b/c" it must not leave root/a behind.
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/a")));
}

// Only the absolute local path counts as makeable. Network share and drive-letter paths are
// refused, as is a path below a plain file.
INSTANTIATE_TEST_SUITE_P(Cases, CanCreateFolderTest,
                         ::testing::Values(CreateCase{"Empty", "", false}, CreateCase{"Relative", "a/b", false},
                                           CreateCase{"NetworkPath", "\\\\server\\share", false},
                                           CreateCase{"WindowsDrive", "Q:\\Korvane", false}, CreateCase{"Absolute", "@/a/b/c", true},
                                           CreateCase{"BelowAFile", "@/plain-file/a", false}),
                         [](const ::testing::TestParamInfo<CreateCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DestPageTest, BrowsingAMissingFolderLeavesNoFolderBehind) {
  // The start folder does not exist yet. The page must make it for the dialog to open in, then
  // remove it and every parent it made after a rejected dialog.
  const QString start = root() + QStringLiteral("/not/yet/there");
  TSelectDestDLg* page = makeDestPage(start, start);
  ASSERT_NE(page, nullptr);
  bool existedWhileOpen = false;
  // RunFolderDialog is called with the prepared dialog and returns its result code; this one
  // records what the dialog sees and rejects.
  page->RunFolderDialog = [&](QFileDialog& dialog) {
    existedWhileOpen = QFileInfo(start).isDir() && QDir(dialog.directory()).absolutePath() == start;
    return int(QDialog::Rejected);
  };
  page->BrowseBtnClick();
  EXPECT_TRUE(existedWhileOpen);
  EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/not")));
  // A rejected dialog leaves the edit's text as it was.
  EXPECT_EQ(page->edDestDir->text(), start);
}

TEST_F(DestPageTest, BrowsingTakesTheChosenFolder) {
  const QString start = makeDir(QStringLiteral("start"));
  const QString chosen = makeDir(QStringLiteral("start/chosen"));
  TSelectDestDLg* page = makeDestPage(start, start);
  ASSERT_NE(page, nullptr);
  page->RunFolderDialog = [&](QFileDialog& dialog) {
    // Accepting with chosen selected makes the user data browse button fill ed_local only, while
    // edDestDir keeps start.
    dialog.selectFile(chosen);
    return int(QDialog::Accepted);
  };
  page->Btn_BrowseLocalClick();
  EXPECT_EQ(page->ed_local->text(), chosen);
  EXPECT_EQ(page->edDestDir->text(), start);
}

// A run of root started with a desktop user's home and XDG folders (sudo -E): the folder dialog
// keeps its history where the libraries keep root's own settings, in root's home, never in theirs
// and never through a link of theirs. Root's home is a folder of the test, mounted over root's
// real home in a mount namespace of the child that browses.
TEST_F(DestPageTest, BrowsingInARootRunWithADesktopUsersHomeLeavesNothingOfRootsInThatHome) {
  // lchown to another uid and the mount namespace both need root.
  ASSERT_EQ(::geteuid(), 0u) << "the test plays another user with chown";
  constexpr uid_t kDesktopUser = 65534;
  const QString start = makeDir(QStringLiteral("start"));
  const QString chosen = makeDir(QStringLiteral("start/chosen"));
  const QString theirHome = makeDir(QStringLiteral("their"));
  const QString theirConfig = makeDir(QStringLiteral("their/.config"));
  const QString rootOnly = makeDir(QStringLiteral("root-only"));
  const QString secret = writeFile(QStringLiteral("root-only/secret"), "root's own\n");
  const QString rootsHome = makeDir(QStringLiteral("roots-home"));
  // rootOnly and secret are root's alone (0700 and 0600), and roots-home is the private home to be
  // mounted over root's real one.
  ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(rootsHome).constData(), 0700), 0);
  // Their QtProject.conf is a link to root's secret, so a settings write that followed the link
  // would overwrite that file.
  ASSERT_TRUE(QFile::link(secret, theirConfig + QStringLiteral("/QtProject.conf")));
  // lchown changes the link itself rather than secret, so the link and both of their folders
  // belong to the desktop user.
  for (const QString& path : {theirHome, theirConfig, theirConfig + QStringLiteral("/QtProject.conf")})
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kDesktopUser, kDesktopUser), 0) << path.toStdString();
  // Root's home as the account database names it, which the run takes for its own.
  const std::optional<platform::UserAccount> rootAccount = platform::userAccount(0);
  ASSERT_TRUE(rootAccount && QFileInfo(rootAccount->home).isDir()) << "root has no home folder to mount over";
  // Cleaned so that the prefix test on the settings path compares like with like.
  const QString realRootsHome = QDir::cleanPath(rootAccount->home);
  TSelectDestDLg* page = makeDestPage(start, start);
  ASSERT_NE(page, nullptr);

  // Everything that changes mounts or the environment runs in a forked child. The child returns
  // the chosen path as bytes, or a marker saying why it could not run.
  const QByteArray answer = runInForkedChild([&]() -> QByteArray {
    const QByteArray over = QFile::encodeName(rootsHome);
    // A new mount namespace, with / made recursively private so the bind mount of roots-home over
    // root's home never reaches the parent. Any failure returns a marker that then fails the
    // comparison below.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(over.constData(), QFile::encodeName(realRootsHome).constData(), nullptr, MS_BIND, nullptr) != 0)
      return "no mount namespace";
    // The environment a run with sudo -E would inherit: the desktop user's home and XDG config
    // folder.
    qputenv("HOME", QFile::encodeName(theirHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(theirConfig));
    platform::keepUserFoldersAndUseRootsHome();
    // Qt fixes the settings' folder at the first settings object of a process, as the installer
    // has none before this call: an earlier test of this process may have fixed it already.
    const QString settings = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    // A path in neither root's home nor their config folder shows that settings were fixed before
    // this call; that case is skipped below rather than failed.
    if (!settings.startsWith(realRootsHome + u'/') && !settings.startsWith(theirConfig + u'/'))
      return "fixed earlier: " + settings.toUtf8();
    page->RunFolderDialog = [&](QFileDialog& dialog) {
      dialog.selectFile(chosen);
      return int(QDialog::Accepted);
    };
    page->BrowseBtnClick();
    return page->edDestDir->text().toUtf8();
  });
  if (answer.startsWith("fixed earlier: ")) GTEST_SKIP() << "left out in a process that made settings before (ctest runs it alone): " << answer.toStdString();
  // The dialog must still hand back the chosen folder.
  ASSERT_EQ(answer.toStdString(), chosen.toStdString());

  QFile kept(secret);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The secret still holds its own text, so nothing was written through their link.
  EXPECT_EQ(kept.readAll().toStdString(), "root's own\n");
  EXPECT_TRUE(QFileInfo(theirConfig + QStringLiteral("/QtProject.conf")).isSymLink());
  // Every entry under their home, hidden ones and links included, must still belong to the desktop
  // user, so root created nothing there.
  QDirIterator entries(theirHome, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    struct stat entry {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &entry), 0);
    EXPECT_EQ(entry.st_uid, kDesktopUser) << path.toStdString() << " is root's";
  }
  // Because it was written through the bind mount, root's history lands in roots-home, the test's
  // own folder, where the parent can see it.
  EXPECT_TRUE(QFileInfo(rootsHome + QStringLiteral("/.config/QtProject.conf")).isFile()) << "the dialog kept its history nowhere";
}

struct NewFolderCase {
  const char* name;
  bool userDataFolder;
  // answer is the reply to the name prompt; nullopt stands for a cancelled prompt.
  std::optional<const char*> answer;
  bool made;
};

class NewFolderButtonTest : public DestPageTest, public ::testing::WithParamInterface<NewFolderCase> {};

TEST_P(NewFolderButtonTest, MakesTheNamedFolderAndTakesIt) {
  const NewFolderCase& c = GetParam();
  const QString start = makeDir(QStringLiteral("start"));
  TSelectDestDLg* page = makeDestPage(start, start);
  ASSERT_NE(page, nullptr);
  dialogs.answerNextInput(c.answer ? std::optional<QString>(QString::fromUtf8(*c.answer)) : std::nullopt);
  bool buttonEnabled = false;
  page->RunFolderDialog = [&](QFileDialog& dialog) {
    // DirDlgCustomButton is the page's extra button in the open dialog. Clicking it asks for a
    // name, and the hook returns whatever result the click left the dialog with.
    QPushButton* button = page->DirDlgCustomButton();
    if (button == nullptr) return int(QDialog::Rejected);
    buttonEnabled = button->isEnabled();
    button->click();
    return dialog.result();
  };
  if (c.userDataFolder) page->Btn_BrowseLocalClick();
  else page->BrowseBtnClick();
  // The button must be usable in both browse dialogs.
  EXPECT_TRUE(buttonEnabled);
  const QString made = start + QStringLiteral("/Parts");
  EXPECT_EQ(QFileInfo(made).isDir(), c.made);
  QLineEdit* served = c.userDataFolder ? page->ed_local : page->edDestDir;
  QLineEdit* other = c.userDataFolder ? page->edDestDir : page->ed_local;
  // Only the edit whose button opened the dialog takes the new folder start/Parts; the other edit
  // keeps start.
  EXPECT_EQ(served->text(), c.made ? made : start);
  EXPECT_EQ(other->text(), start);
  // Exactly one prompt is raised in every row, the cancelled and empty ones included.
  EXPECT_EQ(dialogs.inputPrompts().size(), 1);
}

// A cancelled prompt or an empty name makes no folder and leaves the edit unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, NewFolderButtonTest,
                         ::testing::Values(NewFolderCase{"InstallFolder", false, "Parts", true},
                                           NewFolderCase{"UserDataFolder", true, "Parts", true},
                                           NewFolderCase{"Cancelled", false, std::nullopt, false},
                                           NewFolderCase{"EmptyName", false, "", false}),
                         [](const ::testing::TestParamInfo<NewFolderCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace testsupport
