/*
 * Checks createPrivateFolder, isPrivateFolder, isPrivateFolderName and removePrivateFolder, run as
 * root, in a shared sticky folder beside a folder "foreign" whose single file must never be
 * touched. When the requested name is already held by a link, a file or a folder, a new folder is
 * made beside it under a suffixed name, and nothing already at the name is entered. A created
 * folder is empty, 0700 and owned by the effective user, whatever the umask. A parent is used only
 * when it belongs to the user and no one else can move entries out of it. Removal deletes the tree
 * without following links and refuses any folder that is not private.
 */
#include "platform/PrivateFolder.h"

#include "platform/LastError.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

class PrivateFolderTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    shared = makeSharedFolder(QStringLiteral("shared"));
    foreign = makeDir(QStringLiteral("foreign"));
    writeFile(QStringLiteral("foreign/theirs.txt"), "theirs");
  }

 public:
  // lstat so links are described themselves; a failure is recorded, but a zeroed stat is still
  // returned.
  static struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
  }
  static void chownTo(const QString& path, uid_t user) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
  }
  static QStringList entriesOf(const QString& folder) {
    // Hidden and system entries are included, so dot files and broken links are counted too; the
    // list is sorted by name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  // The folder is new, empty, of this user alone, and no link.
  static void expectFreshPrivateFolder(const QString& path) {
    const struct stat st = statOf(path);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(entriesOf(path).isEmpty());
    EXPECT_TRUE(platform::isPrivateFolder(path));
  }

  QString shared;
  QString foreign;
};

struct TakenRow {
  const char* name;
  // Puts something at <shared>/INSTTMP, as another user could, or an earlier run.
  std::function<void(PrivateFolderTest&, const QString& at)> place;
};

class TakenNames : public PrivateFolderTest, public ::testing::WithParamInterface<TakenRow> {};

TEST_P(TakenNames, WhatHoldsTheNameIsNeverEnteredAndTheNewFolderIsMadeBeside) {
  const QString taken = shared + QStringLiteral("/INSTTMP");
  GetParam().place(*this, taken);
  const struct stat before = statOf(taken);
  // Empty when the taken name is no link; symLinkTarget on a non-link is empty too, so the later
  // comparison still holds.
  const QString target = QFileInfo(taken).isSymLink() ? QFileInfo(taken).symLinkTarget() : QString();

  const QString made = platform::createPrivateFolder(shared, QStringLiteral("INSTTMP"));
  ASSERT_FALSE(made.isEmpty()) << platform::lastError().description().toStdString();
  EXPECT_EQ(QFileInfo(made).path(), shared);
  const QByteArray name = QFile::encodeName(QFileInfo(made).fileName());
  EXPECT_NE(name, QByteArray("INSTTMP"));
  EXPECT_TRUE(platform::isPrivateFolderName(name, "INSTTMP")) << name.toStdString();
  expectFreshPrivateFolder(made);

  // The name still holds what was put there, and nothing was written where it leads.
  const struct stat after = statOf(taken);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(QFileInfo(taken).symLinkTarget(), target);
  EXPECT_EQ(entriesOf(foreign), QStringList({QStringLiteral("theirs.txt")}));
  // Two entries: the planted name plus the new folder, and nothing else.
  EXPECT_EQ(entriesOf(shared).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    PrivateFolder, TakenNames,
    ::testing::Values(
        TakenRow{"ALinkToAnotherUsersFolder",
                 [](PrivateFolderTest& test, const QString& at) {
                   ASSERT_TRUE(QFile::link(test.foreign, at));
                   test.chownTo(at, kNobody);
                 }},
        TakenRow{"ALinkLeadingNowhereYet",
                 [](PrivateFolderTest& test, const QString& at) {
                   // The link points at a name not yet made in foreign; following it would create
                   // made-later, which the check of foreign's entries would catch.
                   ASSERT_TRUE(QFile::link(test.foreign + QStringLiteral("/made-later"), at));
                 }},
        TakenRow{"AnotherUsersFolderOpenToAll",
                 [](PrivateFolderTest& test, const QString& at) {
                   ASSERT_TRUE(QDir().mkdir(at));
                   // This folder belongs to another user, is open to everyone, and holds a link
                   // into foreign; reusing it would expose that link.
                   ASSERT_TRUE(QFile::link(test.foreign, at + QStringLiteral("/VQJava")));
                   ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0777), 0);
                   test.chownTo(at, kNobody);
                 }},
        TakenRow{"AnOlderFolderOfOurOwn",
                 [](PrivateFolderTest&, const QString& at) {
                   // Even a 0700 folder owned by this user is not reused; a fresh one is made
                   // beside it.
                   ASSERT_TRUE(QDir().mkdir(at));
                   ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0700), 0);
                 }},
        TakenRow{"AFile",
                 [](PrivateFolderTest&, const QString& at) {
                   QFile file(at);
                   ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 }}),
    [](const ::testing::TestParamInfo<TakenRow>& row) { return std::string(row.param.name); });

TEST_F(PrivateFolderTest, AFreeNameIsTakenAndTheFolderIsTheUsersAloneWhateverTheUmask) {
  // With mask 0277 even the owner's write bit would be stripped, yet the result is still 0700. The
  // trailing slash on the parent does not double the separator, and rmdir frees the name for the
  // next mask.
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
    SCOPED_TRACE(mask);
    const mode_t previous = ::umask(mask);
    const QString made = platform::createPrivateFolder(shared + QStringLiteral("/"), QStringLiteral("INSTTMP"));
    ::umask(previous);
    ASSERT_EQ(made, shared + QStringLiteral("/INSTTMP"));
    expectFreshPrivateFolder(made);
    ASSERT_TRUE(QDir().rmdir(made));
  }
}

TEST_F(PrivateFolderTest, OnlyAParentThatKeepsOthersFromMovingTheFolderAwayIsUsed) {
  struct Row {
    const char* name;
    mode_t mode;
    uid_t owner;
    bool used;
  };
  // Only a parent owned by the user that is either not writable by others or sticky is accepted.
  // Each refusal leaves EACCES and creates nothing, and the parent is rebuilt for every row.
  for (const Row& row : {Row{"the user's own", 0755, 0, true}, Row{"shared and sticky", 01777, 0, true},
                         Row{"writable by everybody, not sticky", 0777, 0, false},
                         Row{"writable by the group, not sticky", 0775, 0, false},
                         Row{"another user's", 0755, kNobody, false}, Row{"another user's, sticky", 01777, kNobody, false}}) {
    SCOPED_TRACE(row.name);
    const QString parent = makeDir(QStringLiteral("parent"));
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), row.mode), 0);
    chownTo(parent, row.owner);
    const QString made = platform::createPrivateFolder(parent, QStringLiteral("INSTTMP"));
    EXPECT_EQ(!made.isEmpty(), row.used);
    if (!row.used) {
      EXPECT_EQ(platform::lastError().code, EACCES);
    }
    EXPECT_EQ(entriesOf(parent).size(), row.used ? 1 : 0);
    ASSERT_TRUE(QDir(parent).removeRecursively());
  }
}

TEST_F(PrivateFolderTest, AFolderIsPrivateOnlyWhenItIsTheUsersAloneAndNoLink) {
  const QString own = platform::createPrivateFolder(shared, QStringLiteral("own"));
  ASSERT_FALSE(own.isEmpty());
  const QString open = makeDir(QStringLiteral("shared/open"));
  const QString theirs = platform::createPrivateFolder(shared, QStringLiteral("theirs"));
  chownTo(theirs, kNobody);
  const QString link = shared + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(own, link));
  EXPECT_TRUE(platform::isPrivateFolder(own));
  // A trailing slash is accepted on a real private folder; on the link it is still refused, even
  // though a trailing slash makes the path resolve through the link.
  EXPECT_TRUE(platform::isPrivateFolder(own + QStringLiteral("/")));
  EXPECT_FALSE(platform::isPrivateFolder(open));
  EXPECT_FALSE(platform::isPrivateFolder(theirs));
  EXPECT_FALSE(platform::isPrivateFolder(link));
  EXPECT_FALSE(platform::isPrivateFolder(link + QStringLiteral("/")));
  EXPECT_FALSE(platform::isPrivateFolder(shared + QStringLiteral("/missing")));
  EXPECT_FALSE(platform::isPrivateFolder(QString()));
}

TEST_F(PrivateFolderTest, TheNamesOfAPrivateFolder) {
  struct Row {
    const char* folderName;
    bool given;
  };
  // The accepted names are the base itself, or the base, a dot and exactly six letters or digits:
  // ".Ab12Cd" passes, while five or seven characters, a dash or a differently cased base fail.
  for (const Row& row : {Row{"INSTTMP", true}, Row{"INSTTMP.Ab12Cd", true}, Row{"INSTTMP.Ab12C", false},
                         Row{"INSTTMP.Ab12Cde", false}, Row{"INSTTMP-Ab12Cd", false}, Row{"INSTTMP.Ab-2Cd", false},
                         Row{"instTMP.Ab12Cd", false}, Row{"OTHER", false}, Row{"", false}})
    EXPECT_EQ(platform::isPrivateFolderName(row.folderName, "INSTTMP"), row.given) << row.folderName;
}

TEST_F(PrivateFolderTest, TheRemovalTakesTheTreeButNothingALinkInItLeadsTo) {
  const QString own = platform::createPrivateFolder(shared, QStringLiteral("INSTTMP"));
  ASSERT_FALSE(own.isEmpty());
  ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/VQJava/lib")));
  writeFile(QStringLiteral("shared/INSTTMP/VQJava/lib/rt.jar"), "java");
  writeFile(QStringLiteral("shared/INSTTMP/.hidden"), "hidden");
  ASSERT_TRUE(QFile::link(foreign, own + QStringLiteral("/VQJava/outside")));
  ASSERT_TRUE(QFile::link(foreign + QStringLiteral("/theirs.txt"), own + QStringLiteral("/theirs.txt")));
  ASSERT_TRUE(QFile::link(foreign + QStringLiteral("/nowhere"), own + QStringLiteral("/dangling")));
  // A folder of ours copied without its write bit is emptied all the same.
  ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/readonly")));
  writeFile(QStringLiteral("shared/INSTTMP/readonly/file"), "file");
  // 0555 removes the write bit, so the folder's contents could not be deleted without restoring it
  // first.
  ASSERT_EQ(::chmod(QFile::encodeName(own + QStringLiteral("/readonly")).constData(), 0555), 0);

  // The links inside are removed as links, so foreign and its file must survive unchanged.
  EXPECT_TRUE(platform::removePrivateFolder(own + QStringLiteral("/"))) << platform::lastError().description().toStdString();
  EXPECT_FALSE(QFileInfo::exists(own));
  EXPECT_EQ(entriesOf(foreign), QStringList({QStringLiteral("theirs.txt")}));
  EXPECT_EQ(contentOf(foreign + QStringLiteral("/theirs.txt")), QByteArray("theirs"));
}

TEST_F(PrivateFolderTest, TheRemovalRefusesEveryFolderThatIsNotPrivate) {
  const QString own = platform::createPrivateFolder(shared, QStringLiteral("own"));
  ASSERT_FALSE(own.isEmpty());
  // A link to a private folder: the link's folder is not entered.
  const QString link = shared + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(own, link));
  writeFile(QStringLiteral("shared/own/keep.txt"), "keep");
  const QString open = makeDir(QStringLiteral("shared/open"));
  writeFile(QStringLiteral("shared/open/keep.txt"), "keep");
  const QString theirs = platform::createPrivateFolder(shared, QStringLiteral("theirs"));
  writeFile(QStringLiteral("shared/theirs/keep.txt"), "keep");
  chownTo(theirs, kNobody);
  for (const QString& path : {link, open, theirs, shared + QStringLiteral("/missing"), QStringLiteral("/"), QString()}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(platform::removePrivateFolder(path));
  }
  // Only the last call, made with an empty path, is checked; it leaves EINVAL.
  EXPECT_EQ(platform::lastError().code, EINVAL);
  for (const QString& folder : {own, open, theirs}) EXPECT_EQ(contentOf(folder + QStringLiteral("/keep.txt")), QByteArray("keep"));
  // The link itself also stays in place, since removal refused it rather than deleting it.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

}  // namespace
