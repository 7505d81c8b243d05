/*
 * Checks the special-folder lookups against the temporary home and system root that
 * TempEnvironmentTest supplies. Folder paths come from the SpecialFolders table through
 * GetSpecialFolderPath. System folders fall back to Linux defaults unless a registry value records
 * another place. The personal data folder is stored under kPersonalDirKey for the current user, or
 * read from the machine's key in service mode. TearDown switches service mode off before the base
 * teardown, so a test that turns it on cannot leak it into the next.
 */
#include "foundation/system/VQSpecialFolders.h"

#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/system/VQServiceTypes.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class VQSpecialFoldersTest : public testsupport::TempEnvironmentTest {
 protected:
  void TearDown() override {
    SetServiceMode(false);
    TempEnvironmentTest::TearDown();
  }
  static QString recordedDir() {
    return ReadRegWideString(HKEY_CURRENT_USER, QString::fromUtf16(kPersonalDirKey), QString::fromUtf16(kPersonalDirValue),
                             QStringLiteral("<none>"));
  }
};

TEST_F(VQSpecialFoldersTest, TheNamedFoldersLieBelowAReRootedHome) {
  // A change to the table must also update the count of folders found below.
  ASSERT_EQ(SpecialFolders.size(), 31u);
  EXPECT_EQ(QStringView(SpecialFolders.front().Name), u"Alt Startup");
  EXPECT_EQ(QStringView(SpecialFolders.back().Name), u"User Profile");
  int found = 0;
  for (const TSpecialFolderInfo& folder : SpecialFolders) {
    const QString path = GetSpecialFolderPath(folder.CSIDL);
    if (path.isEmpty()) continue;  // a folder the shell cannot find
    ++found;
    EXPECT_TRUE(path.startsWith(home()) || path.startsWith(systemRoot()))
        << QString::fromUtf16(folder.Name).toStdString() << ": " << path.toStdString();
    EXPECT_FALSE(path.endsWith(QLatin1Char('/')));
  }
  // Only 14 of the 31 folders resolve in the temporary environment; the rest give an empty path.
  EXPECT_EQ(found, 14);
  EXPECT_EQ(GetPersonalFolder(), home() + QStringLiteral("/Documents"));
  // Folder id 40 resolves to the home itself, not to a folder below it.
  EXPECT_EQ(GetSpecialFolderPath(40), home());
}

TEST_F(VQSpecialFoldersTest, WithoutADocumentsFolderThePersonalFolderIsHome) {
  ASSERT_TRUE(QDir(home() + QStringLiteral("/Documents")).removeRecursively());
  // With Documents gone, the personal folder falls back to the home rather than to an empty or
  // missing path.
  EXPECT_EQ(GetPersonalFolder(), home());
}

TEST_F(VQSpecialFoldersTest, SystemFoldersHaveLinuxDefaultsUnlessRecorded) {
  EXPECT_EQ(GetProgramFilesDir(), systemRoot() + QStringLiteral("/opt"));
  EXPECT_EQ(GetCommonFilesDir(), systemRoot() + QStringLiteral("/opt/Common Files"));
  EXPECT_EQ(GetWindowsDir(), systemRoot() + QStringLiteral("/tmp"));
  // The system directory is fixed and not placed under the temporary system root.
  EXPECT_EQ(GetSystemDir(), QStringLiteral("/usr/lib"));
  // A recorded CommonFilesDir overrides the default, and its trailing slash is stripped.
  WriteRegWideString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                     QStringLiteral("CommonFilesDir"), QStringLiteral("/srv/common/"));
  EXPECT_EQ(GetCommonFilesDir(), QStringLiteral("/srv/common"));
}

TEST_F(VQSpecialFoldersTest, StoresOnlyAPersonalDataFolderThatDiffersFromTheDocuments) {
  // Upper-cased so that not storing it shows the comparison with the documents folder ignores
  // case.
  QString documents = GetPersonalFolder().toUpper();
  StorePersonalDataDir(documents, false);
  EXPECT_EQ(recordedDir(), QStringLiteral("<none>"));
  // Not even the key is created when nothing is stored.
  EXPECT_FALSE(RegKeyPresent(HKEY_CURRENT_USER, QString::fromUtf16(kPersonalDirKey)));

  // Forcing stores the value even though it matches the documents folder.
  StorePersonalDataDir(documents, true);
  EXPECT_EQ(recordedDir(), documents);

  const QString elsewhere = makeDir(QStringLiteral("catalogue data"));
  StorePersonalDataDir(elsewhere, false);
  EXPECT_EQ(recordedDir(), elsewhere);
  // The documents folder again, not forced: the earlier value stays.
  StorePersonalDataDir(GetPersonalFolder(), false);
  EXPECT_EQ(recordedDir(), elsewhere);
}

TEST_F(VQSpecialFoldersTest, AnEmptyFolderRemovesOnlyTheValue) {
  SetPersonalDataDirValue(QStringLiteral("/data/personal"));
  // Clearing deletes the value while the key stays.
  SetPersonalDataDirValue(QString());
  EXPECT_EQ(recordedDir(), QStringLiteral("<none>"));
  EXPECT_TRUE(RegKeyPresent(HKEY_CURRENT_USER, QString::fromUtf16(kPersonalDirKey)));
}

TEST_F(VQSpecialFoldersTest, TheRecordedPersonalDataFolderWinsOnlyWhenNotEmpty) {
  const QString fallback = QStringLiteral("/default");
  EXPECT_EQ(GetPersonalDataDir(fallback, true), fallback);
  SetPersonalDataDirValue(QStringLiteral("/data/personal"));
  EXPECT_EQ(GetPersonalDataDir(fallback, true), QStringLiteral("/data/personal"));
  // With the second argument false, the recorded value is ignored and the fallback returned.
  EXPECT_EQ(GetPersonalDataDir(fallback, false), fallback);
  // An empty recorded value counts as none.
  WriteRegWideString(HKEY_CURRENT_USER, QString::fromUtf16(kPersonalDirKey), QString::fromUtf16(kPersonalDirValue), QString());
  EXPECT_EQ(GetPersonalDataDir(fallback, true), fallback);

  // A service reads the machine's value.
  WriteRegWideString(HKEY_LOCAL_MACHINE, QString::fromUtf16(kPersonalDirKey), QString::fromUtf16(kPersonalDirValue),
                     QStringLiteral("/srv/personal"));
  // In service mode the lookup reads HKEY_LOCAL_MACHINE instead of HKEY_CURRENT_USER.
  SetServiceMode(true);
  EXPECT_EQ(GetPersonalDataDir(fallback, true), QStringLiteral("/srv/personal"));
}

TEST_F(VQSpecialFoldersTest, ThePersonalFolderOfTheRegistryFallsBackToTheDrive) {
  // With nothing recorded, the result is the given path's drive with "Personal" appended.
  EXPECT_EQ(PersonalFolderFromRegistry(QStringLiteral("D:\\Install\\Setup")), QStringLiteral("D:\\Personal"));
  const QString shellFolders = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  WriteRegWideString(HKEY_CURRENT_USER, shellFolders, QStringLiteral("Personal"), QString());
  WriteRegWideString(HKEY_CURRENT_USER,
                     QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
                     QStringLiteral("Personal"), QStringLiteral("%USERPROFILE%\\Documents"));
  // Only an empty "Shell Folders" value sends the lookup on; that text is not expanded.
  EXPECT_EQ(PersonalFolderFromRegistry(QStringLiteral("D:\\")), QStringLiteral("%USERPROFILE%\\Documents"));
  WriteRegWideString(HKEY_CURRENT_USER, shellFolders, QStringLiteral("Personal"), QStringLiteral("E:\\Docs"));
  // A non-empty Shell Folders value wins over the User Shell Folders one.
  EXPECT_EQ(PersonalFolderFromRegistry(QStringLiteral("D:\\")), QStringLiteral("E:\\Docs"));
}

}  // namespace
