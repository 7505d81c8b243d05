#include "database/drivers/h2/VQJavaHelper.h"

#include "platform/JavaRuntime.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// A runtime folder below the test's root: "full" has both files, "exe" only bin/java.
struct RuntimeFiles {
  const char* folder;
  bool complete;
};

struct LocationCase {
  const char* name;
  std::vector<RuntimeFiles> runtimes;  // below the test's root; the program folder is "base/prog"
  std::vector<const char*> extraFolders;
  std::vector<const char*> systemHomes;  // below the test's root
  const char* javaDir;                    // expected, below the test's root; null: nothing found
  const char* binDir;
};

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
  props.JavaExe = QStringLiteral("stale");
  GetJavaEnvProps(root() + QStringLiteral("/base/prog/"), props, homes);

  if (!row.javaDir) {
    EXPECT_TRUE(props.JavaDir.isEmpty() && props.BinDir.isEmpty() && props.JavaExe.isEmpty() && props.JvmDll.isEmpty());
    return;
  }
  const QString binDir = root() + QLatin1Char('/') + QString::fromLatin1(row.binDir);
  EXPECT_EQ(props.JavaDir, root() + QLatin1Char('/') + QString::fromLatin1(row.javaDir));
  EXPECT_EQ(props.BinDir, binDir);
  EXPECT_EQ(props.JavaExe, binDir + QStringLiteral("/java"));
  EXPECT_EQ(props.JvmDll, QFileInfo(binDir).path() + QStringLiteral("/lib/server/libjvm.so"));
}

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
  unsetEnv("JAVA_HOME");
  EXPECT_EQ(DefaultSystemJavaHomes(), QStringList{QString::fromLatin1(platform::kDefaultJavaHome)});
  setEnv("JAVA_HOME", QStringLiteral("/opt/jdk/"));
  EXPECT_EQ(DefaultSystemJavaHomes(), (QStringList{QStringLiteral("/opt/jdk"), QString::fromLatin1(platform::kDefaultJavaHome)}));

  // On this system that is Debian's OpenJDK 17, also when other runtimes lie beside it.
  unsetEnv("JAVA_HOME");
  TJavaEnvProps props;
  GetJavaEnvProps(makeDir(QStringLiteral("prog")), props);
  ASSERT_FALSE(props.JvmDll.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(props.JvmDll));
  EXPECT_TRUE(platform::javaRuntimeVersion(QFileInfo(props.BinDir).path()).startsWith(QStringLiteral("17.")));
}

TEST_F(VQJavaHelperTest, TheClassPathTakesTheProgramsFileThenTheFallback) {
  const QString program = makeDir(QStringLiteral("prog"));
  const QString own = writeFile(QStringLiteral("prog/VQJava/own-test.jar"), "jar");
  const QString fallback = writeFile(QStringLiteral("system/fallback-test.jar"), "jar");
  AddJavaClassPath(QStringLiteral("\\VQJava\\missing-first-test.jar"), root() + QStringLiteral("/system/absent.jar"));
  QStringList missing;
  EXPECT_EQ(JavaClassPathOption(program, &missing), QStringLiteral("-Djava.class.path="));
  EXPECT_EQ(missing, (QStringList{program + QStringLiteral("/VQJava/missing-first-test.jar"),
                                  root() + QStringLiteral("/system/absent.jar")}));

  AddJavaClassPath(QStringLiteral("/VQJava/own-test.jar"), fallback);
  AddJavaClassPath(QStringLiteral("VQJava/fallback-test.jar"), fallback);
  // A missing first entry leaves no separator in front.
  EXPECT_EQ(JavaClassPathOption(program), QStringLiteral("-Djava.class.path=") + own + QLatin1Char(':') + fallback);
}

}  // namespace
