/*
 * Tests TVQInstRegistry and the free helpers around it, which read and write keys through the
 * platform's registry store in each test's own folder. Root keys are chosen by index, key paths
 * work either absolute (leading backslash) or relative to the current key, and a store that cannot
 * be written is checked apart from reading.
 */
#include "foundation/system/vqInstRegistry.h"

#include "platform/RegistryStore.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class TVQInstRegistryTest : public testsupport::TempEnvironmentTest {};

// A new registry starts at HKEY_CURRENT_USER. Index 4 selects HKEY_LOCAL_MACHINE and 0 selects
// HKEY_CLASSES_ROOT, while 6 and -1 leave the root as it was.
TEST_F(TVQInstRegistryTest, SetRootKeyByIndexIgnoresUnknownIndexes) {
  TVQInstRegistry registry;
  EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
  SetRootKeyByIndex(registry, 4);
  EXPECT_EQ(registry.RootKey(), HKEY_LOCAL_MACHINE);
  SetRootKeyByIndex(registry, 6);
  EXPECT_EQ(registry.RootKey(), HKEY_LOCAL_MACHINE);
  SetRootKeyByIndex(registry, -1);
  EXPECT_EQ(registry.RootKey(), HKEY_LOCAL_MACHINE);
  SetRootKeyByIndex(registry, 0);
  EXPECT_EQ(registry.RootKey(), HKEY_CLASSES_ROOT);
}

TEST_F(TVQInstRegistryTest, RelativeKeysContinueTheCurrentKey) {
  WriteRegWideString(HKEY_CURRENT_USER, QStringLiteral("Software\\Vendor\\App"), QStringLiteral("Name"), QStringLiteral("x"));
  TVQInstRegistry registry;
  // With no current key yet, "App" resolves directly under the root, where it does not exist.
  EXPECT_FALSE(registry.KeyExistsReadOnly(QStringLiteral("App")));
  // The leading backslash makes the path absolute. It is dropped from CurrentPath.
  ASSERT_TRUE(registry.OpenKeyLeast(QStringLiteral("\\Software\\Vendor"), false));
  EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Vendor"));
  // Returns the joined path in the case given, without moving the current key, which the next
  // relative open shows.
  EXPECT_EQ(registry.OpenKeyReadOnly(QStringLiteral("APP")), std::optional<QString>(QStringLiteral("Software\\Vendor\\APP")));
  ASSERT_TRUE(registry.OpenKeyLeast(QStringLiteral("App"), false));
  EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Vendor\\App"));
  // Value names match regardless of case.
  EXPECT_EQ(registry.ReadString(QStringLiteral("name")), QStringLiteral("x"));

  // A missing key is opened only when it may be created; the current key stays otherwise.
  EXPECT_FALSE(registry.OpenKeyLeast(QStringLiteral("Sub"), false));
  EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Vendor\\App"));
  ASSERT_TRUE(registry.OpenKeyLeast(QStringLiteral("Sub"), true));
  EXPECT_TRUE(RegKeyPresent(HKEY_CURRENT_USER, QStringLiteral("Software\\Vendor\\App\\Sub")));
  registry.WriteString(QStringLiteral("Value"), QStringLiteral("y"));
  // Index 2 reaches the current user's root, where the key was just created.
  EXPECT_EQ(RegReadString(2, QStringLiteral("\\Software\\Vendor\\App\\Sub"), QStringLiteral("Value"), QStringLiteral("-")),
            QStringLiteral("y"));
}

// A DWORD value is not a string, so RegReadString gives the default for it, as it does for a
// missing value or key.
TEST_F(TVQInstRegistryTest, RegReadStringGivesTheDefaultForWhatIsMissingOrNoString) {
  WriteRegDWord(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Count"), 7);
  EXPECT_EQ(RegReadString(4, QStringLiteral("\\Software\\Vendor"), QStringLiteral("Count"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_EQ(RegReadString(4, QStringLiteral("\\Software\\Vendor"), QStringLiteral("Missing"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_EQ(RegReadString(4, QStringLiteral("\\Software\\Missing"), QStringLiteral("Count"), QStringLiteral("def")),
            QStringLiteral("def"));
  // Index 6 keeps the root the registry object starts with: the current user's.
  WriteRegWideString(HKEY_CURRENT_USER, QStringLiteral("Software\\Vendor"), QStringLiteral("Who"), QStringLiteral("me"));
  EXPECT_EQ(RegReadString(6, QStringLiteral("Software\\Vendor"), QStringLiteral("Who"), QString()), QStringLiteral("me"));
}

TEST_F(TVQInstRegistryTest, AValueThatMayOnlyBeReadIsRead) {
  WriteRegWideString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                     QStringLiteral("CommonFilesDir"), QStringLiteral("/opt/common"));
  // The machine's store as an ordinary user finds it: no write bit.
  ASSERT_TRUE(QFile::setPermissions(platform::registry::storeFile(HKEY_LOCAL_MACHINE), QFile::ReadOwner | QFile::ReadOther));
  // Only the write bit is taken away, so reads can still go through.
  ASSERT_FALSE(platform::registry::canWrite(HKEY_LOCAL_MACHINE));

  EXPECT_EQ(RegReadString(4, QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), QStringLiteral("CommonFilesDir"),
                          QStringLiteral("default")),
            QStringLiteral("/opt/common"));
  TVQInstRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // The key exists, yet opening it through the registry object fails when the store cannot be
  // written, while RegReadString above still reads it.
  EXPECT_FALSE(registry.OpenKeyLeast(QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), false));
}

}  // namespace
