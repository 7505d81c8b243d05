#include "platform/MachineLock.h"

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

}  // namespace
