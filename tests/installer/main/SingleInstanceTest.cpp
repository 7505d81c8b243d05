#include "installer/main/SingleInstance.h"

#include "installer/main/ORLInstall.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/installer/main/AbstractSocketAddress.h"
#include "tests/installer/main/MainWindowFixture.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::InstallConfigDocument;
using testsupport::waitFor;

class SingleInstance : public testsupport::TempEnvironmentTest {
 protected:
  // Starts the installer program with the arguments; its output is kept apart.
  std::unique_ptr<QProcess> startInstaller(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(ORL_INSTALL_PROGRAM));
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // Runs the event loop until the process ends; its exit code, -1 when it did not end.
  static int finished(QProcess& process) {
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; })) return -1;
    return process.exitCode();
  }

  QString config() { return writeFile(QStringLiteral("medium/Install.cfg"), InstallConfigDocument("<INSTALL/>")); }
};

TEST_F(SingleInstance, TheNameIsPerUserAndPerSystemRoot) {
  const QString name = TSingleInstance::NameFor(QStringLiteral("Korvane - Install"));
  EXPECT_TRUE(name.startsWith(QStringLiteral("Korvane - Install-")));
  setEnv("KORVANE_SYSTEM_ROOT", root() + QStringLiteral("/other"));
  EXPECT_NE(TSingleInstance::NameFor(QStringLiteral("Korvane - Install")), name);
}

TEST_F(SingleInstance, OneProcessHoldsTheNameUntilItGivesItUp) {
  const QString name = TSingleInstance::NameFor(QStringLiteral("Korvane - Install"));
  TSingleInstance first(name);
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Held());
  first.Release();
  EXPECT_FALSE(first.Held());
  TSingleInstance again(name);
  EXPECT_TRUE(again.Acquire());
}

TEST_F(SingleInstance, ASecondInstallerRaisesTheFirstAndEnds) {
  TSingleInstance running(TSingleInstance::NameFor(QStringLiteral("Korvane - Install")));
  ASSERT_TRUE(running.Acquire());
  int raised = 0;
  running.OnRaiseRequested = [&] { ++raised; };
  struct Row {
    const char* name;
    QStringList arguments;
    int exitCode;
    int raised;
    const char* error;  // on standard error
  };
  const QString file = config();
  const Row rows[] = {
      {"interactive", {file}, 0, 1, ""},
      {"unattended", {file, QStringLiteral("0")}, 3, 1, "another installer is running"},
      {"test switched off", {QStringLiteral("-nosinglestart")}, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    raised = 0;
    auto second = startInstaller(row.arguments);
    EXPECT_EQ(finished(*second), row.exitCode);
    EXPECT_TRUE(waitFor([&] { return raised >= row.raised; }));
    EXPECT_EQ(raised, row.raised);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAllStandardError()).contains(QLatin1String(row.error)));
  }
}

TEST_F(SingleInstance, TheFirstInstallerKeepsRunningWhileALaterOneEnds) {
  const QString file = config();
  auto first = startInstaller({file});
  // The first one holds the name once it runs its wizard.
  ASSERT_TRUE(waitFor([&] {
    QLocalSocket probe;
    probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    probe.connectToServer(TSingleInstance::NameFor(QStringLiteral("Korvane - Install")));
    return probe.waitForConnected(100) || first->state() == QProcess::NotRunning;
  }));
  ASSERT_EQ(first->state(), QProcess::Running);
  auto second = startInstaller({file});
  EXPECT_EQ(finished(*second), 0);
  EXPECT_EQ(first->state(), QProcess::Running);
  first->kill();
  first->waitForFinished();
}

// Any user may connect to the name: a process of another user that asks the running installer to
// raise its window is closed on unheard, and the installer runs on.
TEST_F(SingleInstance, AnotherUsersRequestIsNotHeard) {
  const QString name = TSingleInstance::NameFor(QStringLiteral("Korvane - Install"));
  TSingleInstance running(name);
  ASSERT_TRUE(running.Acquire());
  int raised = 0;
  running.OnRaiseRequested = [&] { ++raised; };
  const testsupport::AbstractSocketAddress address = testsupport::AbstractAddressOf(name);
  ASSERT_GT(address.size, 0u);
  testsupport::ForkedProcess other([&](const testsupport::ForkedProcess::Report& report) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.size) != 0) return 2;
    // Closed on before it was written, the request is lost, as it should be.
    ::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] const ssize_t written = ::write(fd, "raise\n", 6);
    // The installer ends the connection, whether it heard the request or not.
    char byte;
    while (::read(fd, &byte, 1) > 0) {
    }
    report("closed");
    return 0;
  });
  std::optional<QByteArray> line;
  ASSERT_TRUE(waitFor([&] { return (line = other.readLine(0)).has_value() || !other.running(); }));
  EXPECT_EQ(line, QByteArray("closed"));
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(running.Held());
}

}  // namespace
