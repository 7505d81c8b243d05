/*
 * Checks that fileIdentity, made of size, modification time in nanoseconds and inode, changes
 * whenever a file's content changes, even a same-size rewrite within one clock tick, and that a
 * missing path or a folder has no identity.
 */
#include "platform/FileIdentity.h"

#include "platform/FileLayer.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace {

class FileIdentityTest : public testsupport::TempEnvironmentTest {};

TEST_F(FileIdentityTest, TellsContentSizeAndReplacementApart) {
  const QString path = writeFile(QStringLiteral("a.cfg"), "one");
  const auto first = platform::fileIdentity(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3);

  // The same size written again within the same clock tick: only the advanced time shows it.
  {
    // Three bytes again, so the size cannot show the rewrite, and an in-place rewrite keeps the
    // inode.
    platform::File file = platform::File::open(path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                                               platform::FileCreation::OpenExisting);
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(file.write("two", 3), 3);
  }
  // advanceModificationTime moves the time past first->modifiedNs, so the identities differ even
  // when the clock did not tick.
  ASSERT_TRUE(platform::advanceModificationTime(path, first->modifiedNs));
  const auto second = platform::fileIdentity(path);
  ASSERT_TRUE(second);
  EXPECT_GT(second->modifiedNs, first->modifiedNs);
  EXPECT_EQ(second->inode, first->inode);
  EXPECT_NE(*second, *first);

  // A later time stays as it is.
  ASSERT_TRUE(platform::advanceModificationTime(path, second->modifiedNs - 1000));
  EXPECT_EQ(platform::fileIdentity(path)->modifiedNs, second->modifiedNs);

  // replaceFile puts five new bytes under the name.
  ASSERT_TRUE(platform::replaceFile(path, "three", 0644));
  const auto third = platform::fileIdentity(path);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->size, 5);

  EXPECT_FALSE(platform::fileIdentity(root() + QStringLiteral("/missing.cfg")));
  EXPECT_FALSE(platform::fileIdentity(root()));  // a folder has none
}

}  // namespace
