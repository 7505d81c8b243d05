#include "platform/TemporaryFiles.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

class TemporaryFilesTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    folderFd_ = ::open(QFile::encodeName(makeDir(QStringLiteral("f"))).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folderFd_, 0);
  }
  void TearDown() override {
    ::close(folderFd_);
    TempEnvironmentTest::TearDown();
  }
  QStringList entries() const { return QDir(root() + QStringLiteral("/f")).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  int folderFd_ = -1;
};

TEST_F(TemporaryFilesTest, ATemporaryFileIsAbandonedOnlyOnceItsWriterIsGone) {
  QByteArray name;
  const int fd = platform::createTemporaryFile(folderFd_, ".data.tmp.", name);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(name.startsWith(".data.tmp."));
  EXPECT_EQ(name.size(), 16);
  EXPECT_FALSE(platform::removeAbandonedTemporary(folderFd_, name));
  EXPECT_EQ(entries(), QStringList({QString::fromLatin1(name)}));

  ::close(fd);
  EXPECT_TRUE(platform::removeAbandonedTemporary(folderFd_, name));
  EXPECT_TRUE(entries().isEmpty());
}

TEST_F(TemporaryFilesTest, OnlyAbandonedFilesOfTheGivenNamesGo) {
  QByteArray live;
  const int fd = platform::createTemporaryFile(folderFd_, "live.", live);
  ASSERT_GE(fd, 0);
  writeFile(QStringLiteral("f/dead.Ab12Cd"), "left by a dead writer");
  writeFile(QStringLiteral("f/other.txt"), "no temporary file");
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/elsewhere"), root() + QStringLiteral("/f/link.Xy34Zw")));

  platform::removeAbandonedTemporaries(folderFd_, [](const QByteArray& name) { return name != "other.txt"; });
  EXPECT_EQ(entries(), QStringList({"link.Xy34Zw", QString::fromLatin1(live), "other.txt"}));
  ::close(fd);
}

}  // namespace
