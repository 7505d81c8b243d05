#include "platform/ChildProcess.h"

#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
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
