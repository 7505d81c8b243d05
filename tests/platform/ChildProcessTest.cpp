#include "platform/ChildProcess.h"

#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

pid_t startShell(const char* script) {
  platform::ProcessStart start;
  start.program = QStringLiteral("/bin/sh");
  start.arguments = {QStringLiteral("-c"), QString::fromLatin1(script)};
  const platform::StartedProcess started = platform::startAttached(start);
  EXPECT_TRUE(started.ok());
  return started.pid;
}

// The program starts clean whatever the caller holds: no blocked signal, no ignored one, no
// handle of the caller's but the standard three, in the working folder asked for; a start that
// cannot be made says why and leaves no process behind.
TEST(ChildProcess, AnAttachedProgramStartsCleanInItsFolderOrSaysWhyNot) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const int leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(leaked, 3);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGUSR2, &ignore, &previous), 0);

  platform::ProcessStart start;
  start.program = QStringLiteral("/bin/sh");
  // SigBlk and SigIgn of the status file are masks in hex. The C library's two internal signals
  // (32 and 33) may stay ignored: its programs take them over at their start.
  start.arguments = {QStringLiteral("-c"),
                     QStringLiteral("[ \"$(pwd -P)\" = \"$1\" ] || exit 2; [ -e /proc/self/fd/%1 ] && exit 3; "
                                    "grep -q '^SigBlk:\\s*0*$' /proc/self/status || exit 4; "
                                    "grep -Eq '^SigIgn:\\s*(0000000000000000|0000000180000000)$' /proc/self/status || exit 5; exit 0")
                         .arg(leaked),
                     QStringLiteral("sh"), QFileInfo(folder.path()).canonicalFilePath()};
  start.workingDirectory = folder.path();
  const platform::StartedProcess started = platform::startAttached(start);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGUSR2, &previous, nullptr);
  ::close(leaked);
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(platform::waitForExit(started.pid), 0);

  start.workingDirectory = folder.path() + QStringLiteral("/missing");
  platform::StartedProcess refused = platform::startAttached(start);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.pid, -1);
  EXPECT_EQ(refused.error.code, ENOENT);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // nothing left to collect
  EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcess, AnEndedChildKeepsItsIdUntilItIsReaped) {
  const pid_t pid = startShell("exit 7");
  platform::ChildProcess child(pid);
  ASSERT_TRUE(child.isValid());
  ASSERT_TRUE(child.waitForEnd(10000));
  EXPECT_EQ(child.exitCode(), 7);
  EXPECT_EQ(child.exitCode(), 7);  // looking does not collect it
  EXPECT_EQ(::kill(pid, 0), 0);    // the zombie still holds the id
  child.reap();
  EXPECT_FALSE(child.isValid());
  EXPECT_FALSE(child.requestEnd());
  EXPECT_FALSE(platform::ChildProcess(pid).isValid());
}

TEST(ChildProcess, SignalsReachTheChildAndItsCodeTellsWhich) {
  platform::ChildProcess child(startShell("exec sleep 30"));
  ASSERT_TRUE(child.isValid());
  EXPECT_FALSE(child.waitForEnd(0));
  EXPECT_EQ(child.exitCode(), std::nullopt);
  EXPECT_TRUE(child.requestEnd());
  ASSERT_TRUE(child.waitForEnd(10000));
  EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
  child.reap();

  // A program that ignores the request (once it has said so) must be killed.
  QTemporaryDir folder;
  const QString ready = folder.path() + QStringLiteral("/ready");
  platform::ChildProcess stubborn(
      startShell(qPrintable(QStringLiteral("trap '' TERM; echo > '%1'; while :; do sleep 0.01; done").arg(ready))));
  for (int i = 0; i < 1000 && !QFile::exists(ready); ++i) ::usleep(10000);
  ASSERT_TRUE(stubborn.requestEnd());
  EXPECT_FALSE(stubborn.waitForEnd(100));
  EXPECT_TRUE(stubborn.kill());
  ASSERT_TRUE(stubborn.waitForEnd(10000));
  EXPECT_EQ(stubborn.exitCode(), 128 + SIGKILL);
  stubborn.reap();
}

TEST(ChildProcess, ARunningChildLeftBehindIsCollectedWhenItEnds) {
  const pid_t pid = startShell("sleep 0.2");
  platform::ChildProcess child(pid);
  child.reap();  // still running: a waiter collects it
  EXPECT_FALSE(child.isValid());
  for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) ::usleep(10000);
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace

// A confined child is the user it runs as and nothing more: its ids all that user's, no
// supplementary group, no capability (the bounding set empty too), no new privileges; it starts
// from a folder the user cannot reach, and its standard output is the handle given.
TEST(ChildProcess, AConfinedChildIsTheUserAloneWithoutGroupsCapabilitiesOrNewPrivileges) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a child as another user";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The program in a folder only root may enter.
  const QString program = folder.path() + QStringLiteral("/sh");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), program));
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  platform::ProcessStart start;
  start.program = program;
  start.arguments = {QStringLiteral("-c"), QStringLiteral("grep -E '^(Uid|Gid|Groups|NoNewPrivs|CapInh|CapPrm|CapEff|CapBnd|CapAmb):' /proc/self/status")};
  platform::UserAccount nobody;
  nobody.uid = 65534;
  nobody.gid = 65534;
  nobody.groups = {0, 65534};  // the account's groups are not taken
  start.runAs = nobody;
  start.confined = true;
  start.standardOutput = output[1];
  const platform::StartedProcess started = platform::startAttached(start);
  ::close(output[1]);
  QByteArray said;
  char buffer[512];
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(output[0]);
  ASSERT_TRUE(started.ok()) << started.error.description().toStdString();
  EXPECT_EQ(platform::waitForExit(started.pid), 0);
  QStringList status;
  for (const QByteArray& line : said.split('\n'))
    if (!line.isEmpty()) status << QString::fromLatin1(line).simplified();
  EXPECT_EQ(status, QStringList({"Uid: 65534 65534 65534 65534", "Gid: 65534 65534 65534 65534", "Groups:",
                                 "CapInh: 0000000000000000", "CapPrm: 0000000000000000", "CapEff: 0000000000000000",
                                 "CapBnd: 0000000000000000", "CapAmb: 0000000000000000", "NoNewPrivs: 1"}));
}
