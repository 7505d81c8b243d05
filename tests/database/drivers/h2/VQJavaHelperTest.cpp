/*
 * Checks where the Java helper finds a runtime, how it builds the VM's class-path and user.home
 * options, and which runtimes and files it passes over because another user could change them. A
 * table of folder layouts drives GetJavaEnvProps with the program folder base/prog and a list of
 * system homes, checking the four paths it fills in, or that all four stay empty. The trust tests
 * run as root and hand files to uid 65534 with chown, or open a folder's mode to everyone. Each
 * such runtime must be skipped with exactly one info line, and the test's own system runtime is
 * taken instead.
 */
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"

#include "platform/JavaRuntime.h"

#include "tests/support/CapturedWarnings.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A runtime folder below the test's root: "full" has both files, "exe" only bin/java.
struct RuntimeFiles {
  const char* folder;
  // With true, lib/server/libjvm.so is written as well; without it only bin/java exists, and the
  // rows expect such a runtime to be passed over.
  bool complete;
};

struct LocationCase {
  const char* name;
  std::vector<RuntimeFiles> runtimes;  // below the test's root; the program folder is "base/prog"
  // Created empty, so a row can show that a folder's mere existence already affects the result.
  std::vector<const char*> extraFolders;
  std::vector<const char*> systemHomes;  // below the test's root
  const char* javaDir;                    // expected, below the test's root; null: nothing found
  // Expected BinDir below the test's root; not read when javaDir is null.
  const char* binDir;
};

// Makes gtest print a failing row by its name instead of its bytes.
void PrintTo(const LocationCase& row, std::ostream* out) { *out << row.name; }

class VQJavaHelperLocationTest : public testsupport::TempEnvironmentTest,
                                 public ::testing::WithParamInterface<LocationCase> {};

TEST_P(VQJavaHelperLocationTest, FindsTheRuntimeInItsOrder) {
  const LocationCase& row = GetParam();
  makeDir(QStringLiteral("base/prog"));
  for (const RuntimeFiles& runtime : row.runtimes) {
    const QString folder = QString::fromLatin1(runtime.folder);
    writeFile(folder + QStringLiteral("/bin/java"), "#!/bin/sh\n");
    if (runtime.complete) writeFile(folder + QStringLiteral("/lib/server/libjvm.so"), "ELF");
  }
  for (const char* folder : row.extraFolders) makeDir(QString::fromLatin1(folder));
  QStringList homes;
  for (const char* home : row.systemHomes) homes << root() + QLatin1Char('/') + QString::fromLatin1(home);

  TJavaEnvProps props;
  // A stale value that GetJavaEnvProps must overwrite, or clear when nothing is found.
  props.JavaExe = QStringLiteral("stale");
  GetJavaEnvProps(root() + QStringLiteral("/base/prog/"), props, homes);

  if (!row.javaDir) {
    // When no runtime is complete, all four fields are empty, the pre-filled JavaExe included.
    EXPECT_TRUE(props.JavaDir.isEmpty() && props.BinDir.isEmpty() && props.JavaExe.isEmpty() && props.JvmDll.isEmpty());
    return;
  }
  const QString binDir = root() + QLatin1Char('/') + QString::fromLatin1(row.binDir);
  EXPECT_EQ(props.JavaDir, root() + QLatin1Char('/') + QString::fromLatin1(row.javaDir));
  EXPECT_EQ(props.BinDir, binDir);
  EXPECT_EQ(props.JavaExe, binDir + QStringLiteral("/java"));
  // libjvm.so is taken from the parent of BinDir: base/prog/VQJava/Java/bin gives
  // base/prog/VQJava/Java/lib/server/libjvm.so.
  EXPECT_EQ(props.JvmDll, QFileInfo(binDir).path() + QStringLiteral("/lib/server/libjvm.so"));
}

// The expected order is Java6u14 before Java in the program's VQJava, then the parent folder's
// VQJava, then the system homes, with incomplete runtimes passed over. JavaDir is the VQJava
// folder, or the home's parent for a system runtime: "sys" for "sys/jdk".
INSTANTIATE_TEST_SUITE_P(
    Table, VQJavaHelperLocationTest,
    ::testing::Values(
        LocationCase{"OwnRuntime", {{"base/prog/VQJava/Java", true}}, {}, {}, "base/prog/VQJava", "base/prog/VQJava/Java/bin"},
        LocationCase{"Java6u14BeatsJava",
                     {{"base/prog/VQJava/Java6u14", true}, {"base/prog/VQJava/Java", true}},
                     {},
                     {},
                     "base/prog/VQJava",
                     "base/prog/VQJava/Java6u14/bin"},
        LocationCase{"IncompleteJava6u14FallsThroughToJava",
                     {{"base/prog/VQJava/Java6u14", false}, {"base/prog/VQJava/Java", true}},
                     {},
                     {},
                     "base/prog/VQJava",
                     "base/prog/VQJava/Java/bin"},
        LocationCase{"ParentFolder", {{"base/VQJava/Java", true}}, {}, {}, "base/VQJava", "base/VQJava/Java/bin"},
        // The folder's own VQJava names JavaDir as soon as it exists, the runtime may still be the parent's.
        LocationCase{"OwnEmptyVQJavaWithTheParentsRuntime",
                     {{"base/VQJava/Java", true}},
                     {"base/prog/VQJava"},
                     {},
                     "base/prog/VQJava",
                     "base/VQJava/Java/bin"},
        LocationCase{"SystemRuntimeAfterTheProgramsOwn",
                     {{"sys/jdk", true}},
                     {},
                     {"sys/missing", "sys/jdk"},
                     "sys",
                     "sys/jdk/bin"},
        LocationCase{"ProgramsOwnBeatsTheSystems",
                     {{"base/prog/VQJava/Java", true}, {"sys/jdk", true}},
                     {},
                     {"sys/jdk"},
                     "base/prog/VQJava",
                     "base/prog/VQJava/Java/bin"},
        LocationCase{"IncompleteSystemRuntimeSkipped",
                     {{"sys/jre", false}, {"sys/jdk", true}},
                     {},
                     {"sys/jre", "sys/jdk"},
                     "sys",
                     "sys/jdk/bin"},
        LocationCase{"NothingComplete",
                     {{"base/prog/VQJava/Java6u14", false}, {"base/VQJava/Java", false}, {"sys/jre", false}},
                     {},
                     {"sys/jre"},
                     nullptr,
                     nullptr}),
    [](const ::testing::TestParamInfo<LocationCase>& row) { return std::string(row.param.name); });

class VQJavaHelperTest : public testsupport::TempEnvironmentTest {};

TEST_F(VQJavaHelperTest, TheSystemRuntimeIsJavaHomeThenTheDistributionsDefault) {
  // Without JAVA_HOME only the platform's default home is tried.
  unsetEnv("JAVA_HOME");
  EXPECT_EQ(DefaultSystemJavaHomes(), QStringList{QString::fromLatin1(platform::kDefaultJavaHome)});
  setEnv("JAVA_HOME", QStringLiteral("/opt/jdk/"));
  // JAVA_HOME's trailing slash is dropped, and it comes before the default.
  EXPECT_EQ(DefaultSystemJavaHomes(), (QStringList{QStringLiteral("/opt/jdk"), QString::fromLatin1(platform::kDefaultJavaHome)}));

  // On this system that is Debian's OpenJDK 17, also when other runtimes lie beside it.
  unsetEnv("JAVA_HOME");
  TJavaEnvProps props;
  // With no homes given, the search reaches the installed system runtime.
  GetJavaEnvProps(makeDir(QStringLiteral("prog")), props);
  ASSERT_FALSE(props.JvmDll.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(props.JvmDll));
  // The version is read from the runtime folder, the parent of BinDir.
  EXPECT_TRUE(platform::javaRuntimeVersion(QFileInfo(props.BinDir).path()).startsWith(QStringLiteral("17.")));
}

TEST_F(VQJavaHelperTest, TheClassPathTakesTheProgramsFileThenTheFallback) {
  const QString program = makeDir(QStringLiteral("prog"));
  const QString own = writeFile(QStringLiteral("prog/VQJava/own-test.jar"), "jar");
  const QString fallback = writeFile(QStringLiteral("system/fallback-test.jar"), "jar");
  // Both the program's file and the fallback are absent; a leading backslash still separates the
  // relative path from the program folder.
  AddJavaClassPath(QStringLiteral("\\VQJava\\missing-first-test.jar"), root() + QStringLiteral("/system/absent.jar"));
  QStringList missing;
  // With every entry missing, nothing follows the equals sign, and each missing path is reported;
  // relative ones are resolved under the program folder.
  EXPECT_EQ(JavaClassPathOption(program, &missing), QStringLiteral("-Djava.class.path="));
  EXPECT_EQ(missing, (QStringList{program + QStringLiteral("/VQJava/missing-first-test.jar"),
                                  root() + QStringLiteral("/system/absent.jar")}));

  AddJavaClassPath(QStringLiteral("/VQJava/own-test.jar"), fallback);
  // This program file is absent, so its fallback is used. Earlier registrations remain, which is
  // why the missing first entry is still in the list below.
  AddJavaClassPath(QStringLiteral("VQJava/fallback-test.jar"), fallback);
  // A missing first entry leaves no separator in front.
  EXPECT_EQ(JavaClassPathOption(program), QStringLiteral("-Djava.class.path=") + own + QLatin1Char(':') + fallback);
}

// ---- Runtimes another user may change --------------------------------------------------------

constexpr uid_t kNobody = 65534;

class VQJavaHelperTrustTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    // chown to another user needs root.
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
    // As the machine's /tmp, with a medium of root's unpacked into it.
    shared = makeSharedFolder(QStringLiteral("shared"));
    program = makeDir(QStringLiteral("shared/medium"));
    // The home that every trust row expects to be taken in the end.
    systemHome = makeRuntime(QStringLiteral("sys/jdk"));
  }

 public:
  using TempEnvironmentTest::makeDir;
  using TempEnvironmentTest::root;
  // A complete runtime below the test's folder; its folder.
  QString makeRuntime(const QString& folder) {
    writeFile(folder + QStringLiteral("/bin/java"), "#!/bin/sh\n");
    writeFile(folder + QStringLiteral("/lib/server/libjvm.so"), "ELF");
    // Returns the absolute path, so a row can pass it on as a system home.
    return root() + QLatin1Char('/') + folder;
  }
  // Hands everything below the folder, the folder too, to another user.
  static void giveAway(const QString& folder) {
    // -h changes symbolic links themselves rather than their targets, and -R goes through
    // everything below the folder.
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-hR"), QString::number(kNobody), folder});
    // An ASSERT in a void helper only returns from it; the parameterised test checks
    // HasFatalFailure afterwards.
    ASSERT_TRUE(chown.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(chown.exitCode(), 0) << chown.readAllStandardError().toStdString();
  }

  QString shared;
  QString program;
  QString systemHome;
};

struct UntrustedRuntimeRow {
  const char* name;
  // Places the runtime that is not to be taken; returns the first system home to try (empty:
  // only the test's system runtime).
  std::function<QString(VQJavaHelperTrustTest&)> plant;
  // The words of the info line that tells why it was skipped.
  const char* reason;
};

class UntrustedRuntime : public VQJavaHelperTrustTest, public ::testing::WithParamInterface<UntrustedRuntimeRow> {};

TEST_P(UntrustedRuntime, IsSkippedAsIfAbsentWithAnInfoLineSayingWhy) {
  const QString firstHome = GetParam().plant(*this);
  // A failed step in the row's setup, such as chown, ends the row here.
  if (HasFatalFailure()) return;
  QStringList homes{systemHome};
  // A planted home goes first, so it would win if it were taken.
  if (!firstHome.isEmpty()) homes.prepend(firstHome);
  testsupport::CapturedWarnings info(QtInfoMsg);
  TJavaEnvProps props;
  GetJavaEnvProps(program, props, homes);
  // The test's system runtime is taken, as if the planted one were absent.
  EXPECT_EQ(props.BinDir, systemHome + QStringLiteral("/bin"));
  EXPECT_EQ(props.JvmDll, systemHome + QStringLiteral("/lib/server/libjvm.so"));
  // Exactly one info line: the runtime's path, the skip phrase and the row's reason.
  ASSERT_EQ(info.messages.size(), 1) << info.messages.join(u'\n').toStdString();
  EXPECT_TRUE(info.messages.first().startsWith(QStringLiteral("Java runtime /"))) << info.messages.first().toStdString();
  EXPECT_TRUE(info.messages.first().contains(QStringLiteral(" skipped, not to be trusted: "))) << info.messages.first().toStdString();
  EXPECT_TRUE(info.messages.first().contains(QString::fromUtf8(GetParam().reason))) << info.messages.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Places, UntrustedRuntime,
    ::testing::Values(
        // The folder above a medium unpacked into the shared temporary folder is that folder.
        UntrustedRuntimeRow{"AnotherUsersBesideAMediumInASharedFolder",
                            [](VQJavaHelperTrustTest& fixture) {
                              fixture.makeRuntime(QStringLiteral("shared/VQJava/Java6u14"));
                              fixture.giveAway(fixture.shared + QStringLiteral("/VQJava"));
                              return QString();
                            },
                            "/shared/VQJava belongs to user 65534"},
        UntrustedRuntimeRow{"TheProgramsOwnWithALibraryFolderOthersWrite",
                            [](VQJavaHelperTrustTest& fixture) {
                              const QString runtime = fixture.makeRuntime(QStringLiteral("shared/medium/VQJava/Java"));
                              // Mode 0777 lets everyone write into lib/server.
                              EXPECT_EQ(::chmod(QFile::encodeName(runtime + QStringLiteral("/lib/server")).constData(), 0777), 0);
                              return QString();
                            },
                            "/lib/server may be written by others (mode 0777)"},
        UntrustedRuntimeRow{"OursLinkedToAnotherUsers",
                            [](VQJavaHelperTrustTest& fixture) {
                              const QString theirs = fixture.makeRuntime(QStringLiteral("theirs/Java"));
                              fixture.giveAway(theirs);
                              fixture.makeDir(QStringLiteral("shared/medium/VQJava"));
                              // The program's VQJava/Java is a symbolic link to the other user's
                              // runtime; the reason names a path under the link, not the link
                              // itself.
                              EXPECT_EQ(::symlink(QFile::encodeName(theirs).constData(),
                                                  QFile::encodeName(fixture.program + QStringLiteral("/VQJava/Java")).constData()),
                                        0);
                              return QString();
                            },
                            "/medium/VQJava/Java/lib belongs to user 65534"},
        // JAVA_HOME is the running user's own choice, but the runtime it names is checked too.
        UntrustedRuntimeRow{"ASystemHomeOfAnotherUser",
                            [](VQJavaHelperTrustTest& fixture) {
                              const QString theirs = fixture.makeRuntime(QStringLiteral("opt/their-jdk"));
                              fixture.giveAway(theirs);
                              // Returned as the first home, so it is tried before the test's own.
                              return theirs;
                            },
                            "/opt/their-jdk belongs to user 65534"}),
    [](const ::testing::TestParamInfo<UntrustedRuntimeRow>& row) { return std::string(row.param.name); });

// A copy of a medium names the medium's folder before anything asks for the runtime: the look
// beside the copy itself never happens, so nothing found there, not even another user's runtime,
// is taken or reported.
TEST_F(VQJavaHelperTrustTest, TheRuntimeIsLookedForInTheFolderNamedLastBeforeTheFirstQuestion) {
  const QString copy = makeDir(QStringLiteral("shared/copy"));
  // A complete runtime beside the copy, owned by another user.
  giveAway(makeRuntime(QStringLiteral("shared/copy/VQJava/Java")));
  const QString own = makeRuntime(QStringLiteral("shared/medium/VQJava/Java"));
  testsupport::CapturedWarnings info(QtInfoMsg);
  InitializeVQJavaHelper(copy, {systemHome});
  // This second initialisation replaces the first before anything asks for the runtime.
  InitializeVQJavaHelper(program, {systemHome});
  EXPECT_EQ(GetJvmBinDir(), own + QStringLiteral("/bin"));
  EXPECT_EQ(GetJvmDllPath(), own + QStringLiteral("/lib/server/libjvm.so"));
  // None of the places searched lies under the copy.
  EXPECT_FALSE(GetJavaSearchedPlaces().join(u'|').contains(copy)) << GetJavaSearchedPlaces().join(u'|').toStdString();
  // Since the copy was never looked at, its untrusted runtime produces no info line.
  EXPECT_TRUE(info.messages.isEmpty()) << info.messages.join(u'\n').toStdString();
}

TEST_F(VQJavaHelperTrustTest, AClassPathFileOfAnotherUserGivesWayToTheFallback) {
  const QString theirs = writeFile(QStringLiteral("shared/medium/VQJava/theirs-test.jar"), "jar");
  giveAway(theirs);
  const QString fallback = writeFile(QStringLiteral("system/theirs-fallback-test.jar"), "jar");
  testsupport::CapturedWarnings info(QtInfoMsg);
  AddJavaClassPath(QStringLiteral("VQJava/theirs-test.jar"), fallback);
  // Of the class-path entries, only the fallback contains "theirs", so the other user's file was
  // dropped.
  EXPECT_EQ(JavaClassPathOption(program).section(u'=', 1).split(u':').filter(QStringLiteral("theirs")), QStringList(fallback));
  ASSERT_EQ(info.messages.size(), 1);
  // The info line names the dropped file and its owner.
  EXPECT_TRUE(info.messages.first().contains(theirs + QStringLiteral(" belongs to user 65534"))) << info.messages.first().toStdString();
}

// The engine writes its key store into the VM's user.home by name: a run of root started with the
// HOME of another user gives the VM no home of theirs, and takes root's from the password database.
TEST_F(VQJavaHelperTest, TheVMGetsTheHomeOnlyWhenItIsTheRunningUsers) {
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
  // While HOME belongs to root, the VM gets it as user.home.
  EXPECT_EQ(JavaHomeOption(), QStringLiteral("-Duser.home=") + home());
  ASSERT_EQ(::chown(QFile::encodeName(home()).constData(), 65534, 65534), 0);
  // Once HOME belongs to uid 65534, the option is empty.
  EXPECT_EQ(JavaHomeOption(), QString());
  unsetEnv("HOME");
  // Without HOME at all, the option is also empty.
  EXPECT_EQ(JavaHomeOption(), QString());
}

}  // namespace
