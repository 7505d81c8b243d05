/*
 * Checks that RecordLockFile gives shared and exclusive locks per open file, creates its files
 * readable and writable by other users whatever the umask, and treats a file nobody holds as
 * stale. Each test works on a single path inside the fixture's temporary root. The last test
 * covers a file that was removed and made again under the same name between an open and its
 * closeAndDelete.
 */
#include "platform/RecordLockFile.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

using platform::RecordLockFile;

// Locks belong to the open, not to the process: two opens of this process meet as two processes.
class RecordLockFileTest : public testsupport::TempEnvironmentTest {
 protected:
  // Every test uses this one path, so the opens within a test compete for the same file.
  QString path() const { return root() + QStringLiteral("/D.h2lck"); }
};

TEST_F(RecordLockFileTest, SharedLocksShareAndAnExclusiveLockExcludes) {
  // Opening a file that does not exist gives an object that is not open, and the file is not
  // created.
  RecordLockFile missing = RecordLockFile::openShared(path());
  EXPECT_FALSE(missing.isOpen());

  ASSERT_TRUE(RecordLockFile::createEmpty(path()));
  RecordLockFile first = RecordLockFile::openShared(path());
  RecordLockFile second = RecordLockFile::openShared(path());
  ASSERT_TRUE(first.isOpen() && second.isOpen());
  // An exclusive open fails while any shared open is still held.
  EXPECT_FALSE(RecordLockFile::openExclusive(path()).isOpen());

  first.close();
  second.close();
  RecordLockFile writer = RecordLockFile::openExclusive(path());
  ASSERT_TRUE(writer.isOpen());
  // While the exclusive open is held, both kinds of open fail, including a second exclusive one.
  EXPECT_FALSE(RecordLockFile::openShared(path()).isOpen());
  EXPECT_FALSE(RecordLockFile::openExclusive(path()).isOpen());
}

TEST_F(RecordLockFileTest, FilesItCreatesAreOpenToEveryUserWhateverTheUmask) {
  // A umask of 077 would clear every group and other bit on a plain create. It is restored right
  // after the open so the rest of the process is unaffected.
  const mode_t previous = ::umask(077);
  RecordLockFile created = RecordLockFile::openExclusive(path());
  ::umask(previous);
  ASSERT_TRUE(created.isOpen());
  EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::WriteOther | QFile::ReadOther), QFile::WriteOther | QFile::ReadOther);
}

TEST_F(RecordLockFileTest, AFileNobodyHoldsIsStaleAndGoesAHeldOneStays) {
  // No file exists yet, so the answer is false.
  EXPECT_FALSE(RecordLockFile::isHeldByOther(path()));

  RecordLockFile marker = RecordLockFile::openExclusive(path());
  ASSERT_TRUE(marker.isOpen());
  EXPECT_TRUE(RecordLockFile::isHeldByOther(path()));
  EXPECT_TRUE(QFileInfo::exists(path()));

  marker.close();
  EXPECT_TRUE(QFileInfo::exists(path()));
  // Checking an existing file that nobody holds returns false and also removes the file, as the
  // next line shows.
  EXPECT_FALSE(RecordLockFile::isHeldByOther(path()));
  EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(RecordLockFileTest, ADeleteOnCloseLeavesAFileMadeAnewUnderItsNameAlone) {
  RecordLockFile marker = RecordLockFile::openExclusive(path());
  ASSERT_TRUE(marker.isOpen());
  marker.closeAndDelete();
  EXPECT_FALSE(QFileInfo::exists(path()));

  // Someone swept the file away and another holder made it anew: that one is not ours to delete.
  RecordLockFile old = RecordLockFile::openExclusive(path());
  // The file is removed from its name while old still has it open.
  ASSERT_TRUE(QFile::remove(path()));
  RecordLockFile fresh = RecordLockFile::openExclusive(path());
  ASSERT_TRUE(fresh.isOpen());
  // old's file is no longer under the name, so its closeAndDelete must leave fresh's file in place
  // and still locked.
  old.closeAndDelete();
  EXPECT_TRUE(QFileInfo::exists(path()));
  EXPECT_TRUE(RecordLockFile::isHeldByOther(path()));
}

}  // namespace
