/*
 * Checks platform::untrustedReason, platform::isTrustedPath and platform::resolveProgram against
 * folders built under a temporary root, where the test runs as root and hands entries to uid 65534
 * with lchown to play another user. Each TrustRow builds one place and names the words its reason
 * must hold, or nothing for a trusted place, and the parameterized test checks that both functions
 * agree on it. Two plain tests then show that a relative path is judged through the folders above
 * the current folder, and that PATH lookup skips relative folders, folders of others and folders
 * others may write.
 */
#include "platform/TrustedPath.h"

#include "platform/ProcessLauncher.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The uid the tests hand folders, files and links to; the expected reasons quote it as "user
// 65534".
constexpr uid_t kNobody = 65534;

class TrustedPathTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    // Only root may chown an entry to another user, so without root the table's setups could not
    // be built; the ASSERT stops the test in SetUp.
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    // The rows expect this folder to be sticky and writable by everyone, since
    // TheStickySharedFolderItself expects the reason "mode 1777".
    shared = makeSharedFolder(QStringLiteral("shared"));
  }

 public:
  using TempEnvironmentTest::makeDir;
  using TempEnvironmentTest::root;
  using TempEnvironmentTest::writeFile;
  static void chmodTo(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
  }
  static void chownTo(const QString& path, uid_t user) {
    // lchown changes a link itself and not what it points to, so AnotherUsersLinkToOurFolder can
    // give the link to uid 65534 while its target stays root's; owner and group both become the
    // same number.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
  }
  static void linkTo(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
  }

  QString shared;
};

struct TrustRow {
  const char* name;
  // Sets the place up below the test's folder and returns the path to check.
  std::function<QString(TrustedPathTest&)> place;
  // The words the reason holds; empty where the path is to be trusted.
  const char* reason;
};

class TrustedPlaces : public TrustedPathTest, public ::testing::WithParamInterface<TrustRow> {};

// The reason and the yes/no answer must agree: an empty reason goes with trusted, and any reason
// with untrusted.
TEST_P(TrustedPlaces, APlaceIsTrustedOnlyWhereNobodyElseCanWriteOnTheWayToIt) {
  const QString path = GetParam().place(*this);
  const QString reason = platform::untrustedReason(path);
  // An empty reason text in the row marks a place that must be trusted.
  if (*GetParam().reason == '\0') {
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    EXPECT_TRUE(platform::isTrustedPath(path));
  } else {
    // The reason holds the full absolute path below the temporary root, so the row gives only its
    // end, e.g. "/own/setup.sh belongs to user 65534".
    EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().reason))) << reason.toStdString();
    EXPECT_FALSE(platform::isTrustedPath(path));
  }
}

// The last lambda names each instance after its row, as in
// Places/TrustedPlaces.APlaceIs…/AFileOthersWrite, so row names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Places, TrustedPlaces,
    ::testing::Values(
        TrustRow{"OwnFolders", [](TrustedPathTest& env) { return env.writeFile(QStringLiteral("own/lib/libjvm.so"), "x"); }, ""},
        TrustRow{"RootsEntryInAStickySharedFolder",
                 [](TrustedPathTest& env) {
                   // The folder inside the sticky shared folder belongs to root, the user running
                   // the check, so the shared folder counts only as a folder on the way and the
                   // file is trusted.
                   env.makeDir(QStringLiteral("shared/VQJava"));
                   return env.writeFile(QStringLiteral("shared/VQJava/libjvm.so"), "x");
                 },
                 ""},
        TrustRow{"TheSystemsJavaRuntimeThroughItsLinks", [](TrustedPathTest&) { return QStringLiteral("/usr/lib/jvm/default-java"); }, ""},
        TrustRow{"AnotherUsersFolderInASharedFolder",
                 [](TrustedPathTest& env) {
                   const QString folder = env.makeDir(QStringLiteral("shared/VQJava"));
                   const QString file = env.writeFile(QStringLiteral("shared/VQJava/libjvm.so"), "x");
                   // Only the folder changes owner, yet the place is refused, and the reason names
                   // the folder and not the file below it.
                   env.chownTo(folder, kNobody);
                   return file;
                 },
                 "/shared/VQJava belongs to user 65534"},
        TrustRow{"AnotherUsersFileInOurFolder",
                 [](TrustedPathTest& env) {
                   const QString file = env.writeFile(QStringLiteral("own/setup.sh"), "x");
                   env.chownTo(file, kNobody);
                   return file;
                 },
                 "/own/setup.sh belongs to user 65534"},
        TrustRow{"AFolderEveryoneWritesWithoutTheStickyBit",
                 [](TrustedPathTest& env) {
                   const QString folder = env.makeDir(QStringLiteral("open"));
                   // Mode 0777 without the sticky bit lets everyone rename or replace entries, so
                   // every file below it is refused.
                   env.chmodTo(folder, 0777);
                   return env.writeFile(QStringLiteral("open/setup.sh"), "x");
                 },
                 "/open may be written by others (mode 0777)"},
        TrustRow{"AFolderItsGroupWrites",
                 [](TrustedPathTest& env) {
                   const QString folder = env.makeDir(QStringLiteral("group"));
                   // Group write counts as "written by others" just as write by everyone does.
                   env.chmodTo(folder, 0775);
                   return env.writeFile(QStringLiteral("group/setup.sh"), "x");
                 },
                 "/group may be written by others (mode 0775)"},
        TrustRow{"AFileOthersWrite",
                 [](TrustedPathTest& env) {
                   const QString file = env.writeFile(QStringLiteral("own/setup.sh"), "x");
                   // The file's own mode is checked as well as the modes of the folders above it.
                   env.chmodTo(file, 0666);
                   return file;
                 },
                 "/own/setup.sh may be written by others (mode 0666)"},
        // Anyone may put new entries into a sticky folder: it serves as a folder above only.
        TrustRow{"TheStickySharedFolderItself", [](TrustedPathTest& env) { return env.shared; }, "/shared may be written by others (mode 1777)"},
        TrustRow{"OurLinkToAnotherUsersFolder",
                 [](TrustedPathTest& env) {
                   const QString theirs = env.makeDir(QStringLiteral("theirs"));
                   env.writeFile(QStringLiteral("theirs/libjvm.so"), "x");
                   env.chownTo(theirs, kNobody);
                   // Our own link leads to a folder of uid 65534: the check follows the link and
                   // blames the target folder.
                   env.linkTo(theirs, env.root() + QStringLiteral("/own-link"));
                   return env.root() + QStringLiteral("/own-link/libjvm.so");
                 },
                 "/theirs belongs to user 65534"},
        TrustRow{"AnotherUsersLinkToOurFolder",
                 [](TrustedPathTest& env) {
                   const QString own = env.makeDir(QStringLiteral("own"));
                   env.writeFile(QStringLiteral("own/libjvm.so"), "x");
                   const QString link = env.shared + QStringLiteral("/VQJava");
                   env.linkTo(own, link);
                   // Here the link itself belongs to uid 65534 while its target is ours; the
                   // reason names the link's path, so links on the way are checked for their owner
                   // too.
                   env.chownTo(link, kNobody);
                   return link + QStringLiteral("/libjvm.so");
                 },
                 "/shared/VQJava belongs to user 65534"},
        TrustRow{"AMissingPlace", [](TrustedPathTest& env) { return env.root() + QStringLiteral("/missing/java"); },
                 "/missing: No such file or directory"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TrustedPathTest, ARelativePathIsTakenFromTheCurrentFolder) {
  const QString folder = makeDir(QStringLiteral("open"));
  writeFile(QStringLiteral("open/setup.sh"), "x");
  const QString before = QDir::currentPath();
  // From here on "setup.sh" is resolved against this folder.
  ASSERT_TRUE(QDir::setCurrent(folder));
  EXPECT_TRUE(platform::isTrustedPath(QStringLiteral("setup.sh")));
  // After the folder becomes writable by everyone, the same relative name is refused, which shows
  // the folders above the current one are walked.
  chmodTo(folder, 0777);
  EXPECT_TRUE(platform::untrustedReason(QStringLiteral("setup.sh")).contains(QStringLiteral("/open may be written by others")));
  // Puts the earlier current folder back so later tests do not run inside the temporary tree.
  QDir::setCurrent(before);
}

// A PATH handed over with a desktop user's environment may name their folders first: a root run
// starts the program of that name from the first folder only root may change.
TEST_F(TrustedPathTest, ARootRunSearchesPathOnlyInFoldersNobodyElseMayChange) {
  const QString theirs = makeDir(QStringLiteral("theirs/bin"));
  // Both theirs and theirs/bin go to uid 65534, so the PATH entry is refused whichever of the two
  // is checked.
  chownTo(root() + QStringLiteral("/theirs"), kNobody);
  chownTo(theirs, kNobody);
  const QString open = makeDir(QStringLiteral("open"));
  chmodTo(open, 0777);
  const QString own = makeDir(QStringLiteral("own"));
  for (const QString& folder : {theirs, open, own}) {
    const QString program = folder + QStringLiteral("/systemctl");
    // writeFile takes a path below the temporary root, so the absolute program path is made
    // relative to it first.
    writeFile(QDir(root()).relativeFilePath(program), "#!/bin/sh\n");
    chmodTo(program, 0755);
  }
  const QByteArray before = qgetenv("PATH");
  // PATH lists a relative folder, then a folder of another user, then a folder everyone writes,
  // and our own folder last; only the last qualifies, so the lookup must pass over the first
  // three.
  qputenv("PATH", QFile::encodeName(QStringList{QStringLiteral("relative/bin"), theirs, open, own}.join(QLatin1Char(':'))));
  const QString found = platform::resolveProgram(QStringLiteral("systemctl"));
  // The test expects a name ending in ".exe" to find the same program without the suffix.
  const QString foundExe = platform::resolveProgram(QStringLiteral("systemctl.exe"));
  // With only untrusted folders in PATH, nothing is found and the result is empty.
  qputenv("PATH", QFile::encodeName(QStringList{theirs, open}.join(QLatin1Char(':'))));
  const QString none = platform::resolveProgram(QStringLiteral("systemctl"));
  // PATH is put back before any check, so a failed expectation cannot leave it changed for later
  // tests.
  qputenv("PATH", before);
  EXPECT_EQ(found.toStdString(), (own + QStringLiteral("/systemctl")).toStdString());
  EXPECT_EQ(foundExe.toStdString(), (own + QStringLiteral("/systemctl")).toStdString());
  EXPECT_TRUE(none.isEmpty()) << none.toStdString();
}

}  // namespace
