/*
 * Checks the temporary-file helpers on a folder opened as a descriptor. It covers creating a
 * temporary with a unique name, telling an abandoned temporary from one a live writer still holds,
 * sweeping abandoned ones through a name filter, and recognising mkstemp-style endings. One test
 * shows replaceFile sweeping what dead writers left in its folder. A forked child plays a writer
 * that dies and so releases what it held.
 */
#include "platform/TemporaryFiles.h"

#include "platform/SharedFile.h"

#include "tests/support/ForkedChild.h"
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
    // folderFd_ names folder f for the helpers and is closed in TearDown.
    folderFd_ = ::open(QFile::encodeName(makeDir(QStringLiteral("f"))).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folderFd_, 0);
  }
  void TearDown() override {
    ::close(folderFd_);
    TempEnvironmentTest::TearDown();
  }
  QStringList entries() const { return QDir(root() + QStringLiteral("/f")).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  QStringList namesIn(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  int folderFd_ = -1;
};

TEST_F(TemporaryFilesTest, ATemporaryFileIsAbandonedOnlyOnceItsWriterIsGone) {
  QByteArray name;
  const int fd = platform::createTemporaryFile(folderFd_, ".data.tmp.", name);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(name.startsWith(".data.tmp."));
  // The 10-character prefix plus six generated characters gives 16.
  EXPECT_EQ(name.size(), 16);
  // While fd is still open, the file is not abandoned and stays.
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
  // A symbolic link with a temporary-looking name stays even though the filter admits it.
  ASSERT_TRUE(QFile::link(root() + QStringLiteral("/elsewhere"), root() + QStringLiteral("/f/link.Xy34Zw")));

  // The filter admits every name but other.txt, so only dead.Ab12Cd goes: it is unheld and a
  // regular file.
  platform::removeAbandonedTemporaries(folderFd_, [](const QByteArray& name) { return name != "other.txt"; });
  EXPECT_EQ(entries(), QStringList({"link.Xy34Zw", QString::fromLatin1(live), "other.txt"}));
  ::close(fd);
}

// What a dead writer left goes with the next write in the folder; a file a live writer still
// holds, and files that only look alike, stay.
TEST_F(TemporaryFilesTest, TheNextWriteInAFolderRemovesOnlyWhatDeadWritersLeft) {
  const QString folder = makeDir(QStringLiteral("catalogue"));
  const QByteArray native = QFile::encodeName(folder);
  QByteArray live = native + "/.Live.cfg.rewrite.XXXXXX";
  // The XXXXXX in live is filled in place, and the file stays held while liveFd is open.
  const int liveFd = platform::createHeldTemporary(live);
  ASSERT_GE(liveFd, 0);
  const QByteArray dead = testsupport::runInForkedChild([&] {
    QByteArray pattern = native + "/.Dead.cfg.rewrite.XXXXXX";
    return platform::createHeldTemporary(pattern) >= 0 ? pattern : QByteArray();  // the lock dies with the child
  });
  ASSERT_FALSE(dead.isEmpty());
  writeFile(QStringLiteral("catalogue/Orl.cfg.backup"), "a user's file");      // no marker
  writeFile(QStringLiteral("catalogue/.Notes.rewrite.txt"), "a user's file");  // no temporary ending
  // A marker and six characters with no holder make this file removable.
  writeFile(QStringLiteral("catalogue/.Old.cfg.rewrite.a1B2c3"), "left by a writer killed earlier");

  // Writing another file in the folder triggers the sweep.
  ASSERT_TRUE(platform::replaceFile(folder + QStringLiteral("/Other.cfg"), "content", 0644));

  const QString liveName = QFile::decodeName(live.mid(live.lastIndexOf('/') + 1));
  // Names are sorted and joined, so a failure prints both lists as readable text.
  EXPECT_EQ(namesIn(folder).join(u' ').toStdString(),
            QStringList({liveName, QStringLiteral(".Notes.rewrite.txt"), QStringLiteral("Orl.cfg.backup"),
                         QStringLiteral("Other.cfg")})
                .join(u' ')
                .toStdString());
  ::close(liveFd);
}

TEST_F(TemporaryFilesTest, TellsTemporaryEndingsByTheirMarkerAndSixCharacters) {
  EXPECT_TRUE(platform::hasTemporaryEnding(".a.cfg.rewrite.Zz09aB", ".rewrite."));
  // A bare dot counts as the marker too.
  EXPECT_TRUE(platform::hasTemporaryEnding("12-34.Zz09aB", "."));
  EXPECT_FALSE(platform::hasTemporaryEnding(".a.cfg.rewrite.Zz09a", ".rewrite."));   // five
  EXPECT_FALSE(platform::hasTemporaryEnding(".a.cfg.rewrite.Zz-9aB", ".rewrite."));  // not from mkstemp
  EXPECT_FALSE(platform::hasTemporaryEnding(".a.cfg.copy.Zz09aB", ".rewrite."));
  // Six characters with no marker before them are not a temporary ending.
  EXPECT_FALSE(platform::hasTemporaryEnding("Zz09aB", "."));
}

}  // namespace
