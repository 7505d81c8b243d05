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
