#include "platform/RootRunEnvironment.h"

#include "platform/ProcessLauncher.h"
#include "platform/SystemInfo.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class RootRunEnvironmentTest : public testsupport::TempEnvironmentTest {};

// What each kind of program a run as root starts finds of the environment the run was started
// with: a variable that loads code (the Java VM's options), one the run has no use for, and the
// language.
TEST_F(RootRunEnvironmentTest, EachProgramARootRunStartsGetsTheEnvironmentMeantForIt) {
  ASSERT_EQ(::geteuid(), 0u);
  openToUnprivilegedUsers();
  const QString folder = makeSharedFolder(QStringLiteral("seen"));
  const auto nobody = platform::userAccount(65534);
  ASSERT_TRUE(nobody);
  struct Row {
    const char* name;
    std::function<void(platform::ProcessStart&)> as;
    const char* path;  // PATH the program sees
    bool javaOptions;
    bool otherVariable;
  };
  const Row rows[] = {
      {"a program run as root", [](platform::ProcessStart&) {}, platform::kSystemProgramPath, false, false},
      {"this program again", [](platform::ProcessStart& start) { start.thisProgram = true; }, "/their/bin:/usr/bin:/bin", false, true},
      {"the desktop user's own program", [&](platform::ProcessStart& start) { start.runAs = nobody; },
       "/their/bin:/usr/bin:/bin", true, true},
      {"work handed to another user", [&](platform::ProcessStart& start) {
         start.runAs = nobody;
         start.confined = true;
       },
       "/their/bin:/usr/bin:/bin", false, true},
  };
  setEnv("_JAVA_OPTIONS", QStringLiteral("-agentpath:/their/libagent.so"));
  setEnv("ORL_UNUSED", QStringLiteral("theirs"));
  setEnv("LANG", QStringLiteral("C.UTF-8"));
  setEnv("PATH", QStringLiteral("/their/bin:/usr/bin:/bin"));
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = folder + QStringLiteral("/%1").arg(n++);
    // The run's own process keeps what it needs and nothing that loads code.
    const QByteArray seen = testsupport::runInForkedChild([&] {
      if (!platform::keepOnlyWhatARootRunNeeds(nullptr).isEmpty() || qEnvironmentVariableIsSet("_JAVA_OPTIONS") ||
          qgetenv("ORL_UNUSED") != "theirs")
        return QByteArray("the run's own environment is wrong");
      platform::ProcessStart start;
      start.program = QStringLiteral("/bin/sh");
      start.arguments = {QStringLiteral("-c"), QStringLiteral("env >\"$0\""), file};
      row.as(start);
      const platform::StartedProcess started = platform::startAttached(start);
      if (!started.ok() || platform::waitForExit(started.pid) != 0) return QByteArray("not run");
      return contentOf(file);
    });
    ASSERT_TRUE(seen.contains("LANG=C.UTF-8\n")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("PATH=" + QByteArray(row.path) + '\n')) << seen.toStdString();
    EXPECT_EQ(seen.contains("_JAVA_OPTIONS=-agentpath:/their/libagent.so\n"), row.javaOptions) << seen.toStdString();
    EXPECT_EQ(seen.contains("ORL_UNUSED=theirs\n"), row.otherVariable) << seen.toStdString();
  }
}

}  // namespace
