/*
 * Checks that openFolderForWriting, writeFileIn and openLockFileIn, run as root, refuse links,
 * pipes and files planted below another user's home or in a shared sticky folder, and that
 * whatever they create there belongs to that user. The fixture builds a home owned by uid 65534
 * beside a 0700 folder of root's that holds a 0600 file. Each planted case checks the wording of
 * the refusal, the Refused error kind, and that root's folder and file are unchanged. The followed
 * cases check that links only root could have placed still lead to their target. The helpers use
 * lchown and lstat, so they act on a link itself rather than on what it points to.
 */
#include "platform/FolderWrites.h"

#include "platform/LastError.h"

#include "tests/support/FileTree.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The uid the other user is played as; chownTo also passes it as the group id.
constexpr uid_t kNobody = 65534;

// A run of root writing below the home of another user (65534), where that user may have put
// links and pipes, beside a folder of root's that nobody else may enter.
class FolderWritesTest : public testsupport::TempEnvironmentTest {
 protected:
  // Order matters: the home is handed over before any test plants in it, and root's folder is
  // closed to 0700 before its file is made 0600, so the later checks of mode and content have a
  // known starting state.
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    theirs = makeDir(QStringLiteral("their-home"));
    chownTo(theirs, kNobody);
    secret = makeDir(QStringLiteral("secret"));
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
    shadow = writeFile(QStringLiteral("secret/shadow"), "root only");
    ASSERT_EQ(::chmod(QFile::encodeName(shadow).constData(), 0600), 0);
  }

 public:
  using TempEnvironmentTest::home;
  using TempEnvironmentTest::makeDir;
  using TempEnvironmentTest::makeSharedFolder;
  using TempEnvironmentTest::root;
  using TempEnvironmentTest::writeFile;
  // What another user makes below their home is theirs.
  QString makeTheirs(const QString& relative) {
    // Each component is created and chowned in turn, so every folder on the path belongs to the
    // other user, not just the last. For "apps/Group" that makes theirs/apps and then
    // theirs/apps/Group, both owned by 65534. mkdir on a folder that already exists fails quietly,
    // and the chown is applied again.
    QString at = theirs;
    for (const QString& part : relative.split(u'/')) {
      at += u'/' + part;
      QDir().mkdir(at);
      chownTo(at, kNobody);
    }
    return at;
  }
  static void chownTo(const QString& path, uid_t user) {
    // lchown gives a link its own owner; the file it points to, such as shadow, stays root's.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
  }
  static void linkTo(const QString& target, const QString& link, uid_t owner) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0) << link.toStdString();
    chownTo(link, owner);
  }
  // lstat reports a link's own owner; a missing path yields uid_t(-1), so a check against kNobody
  // or 0 fails.
  static uid_t ownerOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
  }
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type; 0 when the path
  // is missing.
  static mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  QString theirs;  // the other user's home
  QString secret;  // root's alone
  QString shadow;  // a file of root's alone in it
};

// Writes "entry.desktop" into the folder, made with its parents when missing, as the desktop and
// menu entries are written; the reason when refused, empty when written.
QString writeEntry(const QString& folder) {
  const std::optional<platform::FolderForWriting> opened = platform::openFolderForWriting(folder, true);
  // Each failing step leaves its reason in lastError, so callers can still read lastError().kind
  // after this returns.
  if (!opened) return platform::lastError().description();
  if (!platform::writeFileIn(*opened, "entry.desktop", "[Desktop Entry]\n", 0755)) return platform::lastError().description();
  return {};
}

struct PlantedRow {
  const char* name;
  // Plants what the other user put in their home; returns the folder the entry is written into.
  std::function<QString(FolderWritesTest&)> plant;
  // Words of the refusal: the place at fault and what it is.
  const char* refusal;
};
void PrintTo(const PlantedRow& row, std::ostream* out) { *out << row.name; }

class PlantedInTheirHome : public FolderWritesTest, public ::testing::WithParamInterface<PlantedRow> {};

// The snapshot of root's folder is taken after planting and before writing, so only changes made
// by the write are compared.
TEST_P(PlantedInTheirHome, IsRefusedByNameAndNothingOutsideChanges) {
  const QString folder = GetParam().plant(*this);
  const QStringList before = testsupport::TreeState({secret});

  const QString reason = writeEntry(folder);
  EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().refusal))) << reason.toStdString();
  EXPECT_EQ(platform::lastError().kind, platform::ErrorKind::Refused) << reason.toStdString();
  EXPECT_EQ(testsupport::TreeState({secret}), before);
  EXPECT_EQ(modeOf(shadow), 0600u);
  EXPECT_EQ(contentOf(shadow), QByteArray("root only"));
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedInTheirHome,
    ::testing::Values(
        PlantedRow{"TheEntryALinkToARootOnlyFile",
                   [](FolderWritesTest& env) {
                     // The entry name is a link owned by the other user that points at root's 0600
                     // file; writing through it would overwrite shadow.
                     const QString group = env.makeTheirs(QStringLiteral("apps/Group"));
                     FolderWritesTest::linkTo(env.shadow, group + QStringLiteral("/entry.desktop"), kNobody);
                     return group;
                   },
                   "their-home/apps/Group/entry.desktop is a link"},
        PlantedRow{"TheEntryADanglingLinkIntoARootOnlyFolder",
                   [](FolderWritesTest& env) {
                     const QString group = env.makeTheirs(QStringLiteral("apps/Group"));
                     // The link points at a name that does not exist yet inside root's folder;
                     // following it would create made.desktop there, which the tree snapshot would
                     // show.
                     FolderWritesTest::linkTo(env.secret + QStringLiteral("/made.desktop"), group + QStringLiteral("/entry.desktop"), kNobody);
                     return group;
                   },
                   "entry.desktop is a link"},
        PlantedRow{"TheEntryAPipe",
                   [](FolderWritesTest& env) {
                     const QString group = env.makeTheirs(QStringLiteral("apps/Group"));
                     EXPECT_EQ(::mkfifo(QFile::encodeName(group + QStringLiteral("/entry.desktop")).constData(), 0666), 0);
                     return group;
                   },
                   "entry.desktop is a pipe"},
        PlantedRow{"TheGroupFolderALinkToARootFolder",
                   [](FolderWritesTest& env) {
                     const QString apps = env.makeTheirs(QStringLiteral("apps"));
                     FolderWritesTest::linkTo(env.secret, apps + QStringLiteral("/Group"), kNobody);
                     return apps + QStringLiteral("/Group");
                   },
                   "their-home/apps/Group is a link in a folder that belongs to user 65534"},
        PlantedRow{"AFolderAboveALinkToARootFolder",
                   [](FolderWritesTest& env) {
                     // Here the link replaces the apps folder itself, so the refusal names the
                     // higher folder, and Group under it is never reached.
                     FolderWritesTest::linkTo(env.secret, env.theirs + QStringLiteral("/apps"), kNobody);
                     return env.theirs + QStringLiteral("/apps/Group");
                   },
                   "their-home/apps is a link"},
        PlantedRow{"ALinkOfRootsMovedIntoTheirHome",
                   [](FolderWritesTest& env) {
                     // The link's owner says nothing: whoever may write the folder put it there.
                     FolderWritesTest::linkTo(env.secret, env.theirs + QStringLiteral("/apps"), 0);
                     // This link is owned by root, yet it is still refused, because the folder it
                     // sits in belongs to the other user.
                     return env.theirs + QStringLiteral("/apps/Group");
                   },
                   "their-home/apps is a link"},
        PlantedRow{"TheGroupFolderAFile",
                   [](FolderWritesTest& env) {
                     env.makeTheirs(QStringLiteral("apps"));
                     // writeFile runs as root, so this file is root's; it is still refused because
                     // a file stands where a folder is needed.
                     env.writeFile(QStringLiteral("their-home/apps/Group"), "theirs");
                     return env.theirs + QStringLiteral("/apps/Group");
                   },
                   "their-home/apps/Group is a file, not a folder"},
        PlantedRow{"ALinkOfAnotherUserInASharedStickyFolder",
                   [](FolderWritesTest& env) {
                     const QString shared = env.makeSharedFolder(QStringLiteral("shared"));
                     // This is the other user's link in a 1777 folder; the same link owned by root
                     // is followed in the FollowedLinks cases below.
                     FolderWritesTest::linkTo(env.secret, shared + QStringLiteral("/Group"), kNobody);
                     return shared + QStringLiteral("/Group");
                   },
                   "shared/Group is a link in a folder that may be written by others (mode 1777)"}),
    [](const ::testing::TestParamInfo<PlantedRow>& row) { return std::string(row.param.name); });

// The group folder does not exist yet, so both theirs/apps and theirs/apps/Group are created, and
// each must come out owned by 65534 along with the entry.
TEST_F(FolderWritesTest, WhatRootMakesInTheirHomeIsTheirs) {
  const QString group = theirs + QStringLiteral("/apps/Group");
  ASSERT_EQ(writeEntry(group), QString());
  const QString entry = group + QStringLiteral("/entry.desktop");
  EXPECT_EQ(contentOf(entry), QByteArray("[Desktop Entry]\n"));
  for (const QString& made : {theirs + QStringLiteral("/apps"), group, entry}) {
    EXPECT_EQ(ownerOf(made), kNobody) << made.toStdString();
  }
  // 0755 is the mode passed to writeFileIn, unchanged.
  EXPECT_EQ(modeOf(entry), 0755u);
  // Written again, the entry is replaced, still theirs; no temporary file stays.
  ASSERT_EQ(writeEntry(group), QString());
  EXPECT_EQ(ownerOf(entry), kNobody);
  // After the second write only entry.desktop remains, so no helper file from the replacement is
  // left behind.
  EXPECT_EQ(testsupport::FilesBelow(group), QStringList{QStringLiteral("entry.desktop")});
  const std::optional<platform::FolderForWriting> opened = platform::openFolderForWriting(group, false);
  ASSERT_TRUE(opened.has_value());
  // The folder now exists, so it is opened without creating, and it is flagged because another
  // user owns it.
  EXPECT_TRUE(opened->othersMayChange);
}

// Links that only root or the running user could have put are followed as before: a home of root's
// whose desktop folder is a link, a link of root's in a shared sticky folder.
struct FollowedRow {
  const char* name;
  // Returns the folder to write into and, in target, where the entry is to land.
  std::function<QString(FolderWritesTest&, QString& target)> place;
};
void PrintTo(const FollowedRow& row, std::ostream* out) { *out << row.name; }

class FollowedLinks : public FolderWritesTest, public ::testing::WithParamInterface<FollowedRow> {};

TEST_P(FollowedLinks, LeadWhereTheyPoint) {
  QString target;
  const QString folder = GetParam().place(*this, target);
  ASSERT_EQ(writeEntry(folder), QString());
  EXPECT_EQ(contentOf(target + QStringLiteral("/entry.desktop")), QByteArray("[Desktop Entry]\n"));
  // The target folders belong to root, so the entry is created as root's (uid 0) rather than
  // handed to another user.
  EXPECT_EQ(ownerOf(target + QStringLiteral("/entry.desktop")), 0u);
  const std::optional<platform::FolderForWriting> opened = platform::openFolderForWriting(folder, false);
  ASSERT_TRUE(opened.has_value());
  // The opened path is the canonical path of the target, so the link has been resolved.
  EXPECT_EQ(opened->path, QFileInfo(target).canonicalFilePath());
}

INSTANTIATE_TEST_SUITE_P(
    Followed, FollowedLinks,
    ::testing::Values(FollowedRow{"ALinkInTheOwnHome",
                                  [](FolderWritesTest& env, QString& target) {
                                    target = env.makeDir(QStringLiteral("elsewhere/Desktop"));
                                    // The link target is relative, so it is resolved from the
                                    // folder the link sits in.
                                    FolderWritesTest::linkTo(QStringLiteral("../elsewhere/Desktop"), env.home() + QStringLiteral("/Desktop"), 0);
                                    return env.home() + QStringLiteral("/Desktop");
                                  }},
                      FollowedRow{"ALinkOfRootInASharedStickyFolder",
                                  [](FolderWritesTest& env, QString& target) {
                                    target = env.makeDir(QStringLiteral("elsewhere"));
                                    const QString shared = env.makeSharedFolder(QStringLiteral("shared"));
                                    FolderWritesTest::linkTo(target, shared + QStringLiteral("/Group"), 0);
                                    return shared + QStringLiteral("/Group");
                                  }}),
    [](const ::testing::TestParamInfo<FollowedRow>& row) { return std::string(row.param.name); });

TEST_F(FolderWritesTest, ALockFileIsMadeTheirsAndNeverOpenedThroughALink) {
  const std::optional<platform::FolderForWriting> folder = platform::openFolderForWriting(theirs, false);
  ASSERT_TRUE(folder.has_value());
  const int fd = platform::openLockFileIn(*folder, "store.lock", 0600);
  ASSERT_GE(fd, 0) << platform::lastError().description().toStdString();
  ::close(fd);
  // A lock file created in the other user's home is handed to that user, as entries are.
  EXPECT_EQ(ownerOf(theirs + QStringLiteral("/store.lock")), kNobody);

  linkTo(secret + QStringLiteral("/made.lock"), theirs + QStringLiteral("/dangling.lock"), kNobody);
  ASSERT_EQ(::mkfifo(QFile::encodeName(theirs + QStringLiteral("/pipe.lock")).constData(), 0666), 0);
  for (const char* name : {"dangling.lock", "pipe.lock"}) {
    EXPECT_LT(platform::openLockFileIn(*folder, name, 0600), 0) << name;
    EXPECT_EQ(platform::lastError().kind, platform::ErrorKind::Refused) << name;
  }
  // Only shadow is left in root's folder, so the dangling link's target made.lock was never
  // created.
  EXPECT_EQ(testsupport::FilesBelow(secret), QStringList{QStringLiteral("shadow")});
}

}  // namespace
