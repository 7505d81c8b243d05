#include "platform/SharedFile.h"

#include "platform/FileLayer.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SharedFileTest : public testsupport::TempEnvironmentTest {};

TEST_F(SharedFileTest, TellsContentSizeAndReplacementApart) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "one");
  const auto first = platform::fileIdentity(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3);

  // The same size written again within the same clock tick: only the advanced time shows it.
  {
    platform::File file = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(file.write("two", 3), 3);
  }
  ASSERT_TRUE(platform::advanceModificationTime(path, first->modifiedNs));
  const auto second = platform::fileIdentity(path);
  ASSERT_TRUE(second);
  EXPECT_GT(second->modifiedNs, first->modifiedNs);
  EXPECT_EQ(second->inode, first->inode);
  EXPECT_NE(*second, *first);

  // A later time stays as it is.
  ASSERT_TRUE(platform::advanceModificationTime(path, second->modifiedNs - 1000));
  EXPECT_EQ(platform::fileIdentity(path)->modifiedNs, second->modifiedNs);

  ASSERT_TRUE(platform::replaceFile(path, "three", 0644));
  const auto third = platform::fileIdentity(path);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->size, 5);

  EXPECT_FALSE(platform::fileIdentity(root() + QStringLiteral("/missing.cfg")));
  EXPECT_FALSE(platform::fileIdentity(root()));  // a folder has none
}

TEST_F(SharedFileTest, RewritesItsOwnFileByRenameAndAnotherUsersFileInPlace) {
  const QString path = writeFile(QStringLiteral("shared.cfg"), "old content");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  const auto before = platform::fileIdentity(path);
  ASSERT_TRUE(before);
  {
    platform::File held = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    ASSERT_TRUE(platform::rewriteSharedFile(held, path, "new"));
  }
  const auto renamed = platform::fileIdentity(path);
  EXPECT_NE(renamed->inode, before->inode);
  EXPECT_EQ(contentOf(path), QByteArray("new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  // Another user may write the file but could not give a new one the owner: in place.
  ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0777), 0);
  const QByteArray answer = testsupport::runInForkedChild([&] {
    if (::setuid(65534) != 0) return QByteArray("setuid failed");
    platform::File held = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    if (!held.isOpen()) return QByteArray("open failed");
    return platform::rewriteSharedFile(held, path, "by another user") ? QByteArray("ok") : QByteArray("failed");
  });
  EXPECT_EQ(answer, QByteArray("ok"));
  EXPECT_EQ(contentOf(path), QByteArray("by another user"));
  const auto inPlace = platform::fileIdentity(path);
  EXPECT_EQ(inPlace->inode, renamed->inode);
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);  // the owner stays
}

}  // namespace
