#include "platform/MachineLock.h"

#include "platform/LastError.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

class MachineLockTest : public testsupport::TempEnvironmentTest {
 protected:
  // Whether another open of the lock file could take the lock right now; every process but the
  // holder sees this.
  static bool lockedElsewhere(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
  }
};

TEST_F(MachineLockTest, LivesInTheLockFolderOfTheSystemRootAndIsOpenToEveryone) {
  platform::MachineLock lock(QStringLiteral("test"));
  EXPECT_EQ(lock.filePath(), systemRoot() + QStringLiteral("/tmp/korvane-test.lock"));
  QDir().mkpath(systemRoot() + QStringLiteral("/run/lock"));
  EXPECT_EQ(lock.filePath(), systemRoot() + QStringLiteral("/run/lock/korvane-test.lock"));

  const mode_t umaskBefore = ::umask(022);
  const bool acquired = lock.acquire();
  ::umask(umaskBefore);
  ASSERT_TRUE(acquired);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(lock.filePath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  lock.release();
}

TEST_F(MachineLockTest, NestedAcquiresCountAndOnlyTheLastReleaseFreesTheLock) {
  platform::MachineLock lock(QStringLiteral("nested"));
  ASSERT_TRUE(lock.acquire());
  ASSERT_TRUE(lock.acquire());
  EXPECT_EQ(lock.depth(), 2);
  EXPECT_TRUE(lockedElsewhere(lock.filePath()));
  lock.release();
  EXPECT_EQ(lock.depth(), 1);
  EXPECT_TRUE(lockedElsewhere(lock.filePath()));
  lock.release();
  EXPECT_EQ(lock.depth(), 0);
  EXPECT_FALSE(lockedElsewhere(lock.filePath()));
  lock.release();  // one too many changes nothing
  EXPECT_EQ(lock.depth(), 0);
}

TEST_F(MachineLockTest, AnotherThreadWaitsForTheHolder) {
  platform::MachineLock lock(QStringLiteral("threads"));
  ASSERT_TRUE(lock.acquire());
  std::atomic<bool> got{false};
  std::thread other([&] {
    EXPECT_EQ(lock.depth(), 0);  // the holder's depth is not this thread's
    got = lock.acquire();
    lock.release();
  });
  // The other thread cannot have it while this one holds it.
  for (int i = 0; i < 20 && !got.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(got.load());
  lock.release();
  other.join();
  EXPECT_TRUE(got.load());
}

TEST_F(MachineLockTest, AForkedChildDoesNotShareItsParentsHold) {
  platform::MachineLock lock(QStringLiteral("fork"));
  ASSERT_TRUE(lock.acquire());
  testsupport::ForkedProcess child([&](const testsupport::ForkedProcess::Report& report) {
    report(QByteArray::number(lock.depth()));
    if (!lock.acquire()) return 1;
    report("acquired");
    lock.release();
    return 0;
  });
  EXPECT_EQ(child.readLine(), QByteArray("0"));
  // The child waits as long as the parent holds the lock.
  EXPECT_EQ(child.readLine(300), std::nullopt);
  lock.release();
  EXPECT_EQ(child.readLine(), QByteArray("acquired"));
  EXPECT_EQ(child.exitCode(), 0);
}

TEST_F(MachineLockTest, AKilledHolderBlocksNobody) {
  platform::MachineLock lock(QStringLiteral("killed"));
  testsupport::ForkedProcess holder([&](const testsupport::ForkedProcess::Report& report) {
    if (!lock.acquire()) return 1;
    report("held");
    for (;;) ::pause();
  });
  ASSERT_EQ(holder.readLine(), QByteArray("held"));
  EXPECT_TRUE(lockedElsewhere(lock.filePath()));
  holder.kill(SIGKILL);
  holder.wait();
  ASSERT_TRUE(lock.acquire());
  lock.release();
}

// Another user puts something at the lock file's name in the lock folder every user may write
// (sticky, as /run/lock is): the lock refuses it at once, naming what it is, and neither follows
// a link nor waits on a pipe; whatever the other user has is left as it was.
struct PlantCase {
  const char* name;
  const char* commands;  // run by the other user in the lock folder
  const char* kind;      // how the refusal names it
};
void PrintTo(const PlantCase& row, std::ostream* out) { *out << row.name; }

class MachineLockPlantTest : public MachineLockTest, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(MachineLockPlantTest, WhatIsNoRegularFileIsRefusedAtOnceAndNeverWrittenThrough) {
  const PlantCase& row = GetParam();
  openToUnprivilegedUsers();
  const QString folder = makeSharedFolder(QStringLiteral("system/run/lock"));
  runAsAnotherUser(folder, QByteArray("echo theirs >theirs; chmod 644 theirs; ") + row.commands);
  platform::MachineLock lock(QStringLiteral("plant"));
  const QByteArray path = QFile::encodeName(lock.filePath());
  struct stat before {};
  ASSERT_EQ(::lstat(path.constData(), &before), 0);

  // A pipe opened to be read waits for a writer: should the lock open it, this thread is that
  // writer, so that the test ends and tells instead of hanging.
  std::atomic<bool> done{false};
  std::atomic<bool> pipeOpened{false};
  std::thread writer([&] {
    while (S_ISFIFO(before.st_mode) && !done) {
      const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        pipeOpened = true;
        ::close(fd);
      }
      std::this_thread::yield();
    }
  });
  const bool acquired = lock.acquire();
  const platform::Error error = platform::lastError();
  done = true;
  writer.join();
  if (acquired) lock.release();

  EXPECT_FALSE(acquired);
  EXPECT_FALSE(pipeOpened);
  EXPECT_EQ(error.code, platform::kErrorNotRegularFile) << error.description().toStdString();
  EXPECT_TRUE(error.description().contains(QLatin1String(row.kind))) << error.description().toStdString();
  struct stat after {};
  ASSERT_EQ(::lstat(path.constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(contentOf(folder + QStringLiteral("/theirs")), QByteArray("theirs\n"));
  struct stat theirs {};
  ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/theirs")).constData(), &theirs), 0);
  EXPECT_EQ(theirs.st_mode & 07777, 0644u);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, MachineLockPlantTest,
    ::testing::Values(PlantCase{"APipe", "mkfifo korvane-plant.lock", "a pipe"},
                      PlantCase{"ALinkToAFileOfTheirs", "ln -s theirs korvane-plant.lock", "a symbolic link"},
                      PlantCase{"ALinkToNothing", "ln -s gone korvane-plant.lock", "a symbolic link"},
                      PlantCase{"AFolder", "mkdir korvane-plant.lock", "a folder"}),
    [](const ::testing::TestParamInfo<PlantCase>& row) { return std::string(row.param.name); });

}  // namespace
