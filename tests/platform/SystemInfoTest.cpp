/*
 * Checks the system queries of platform/SystemInfo.h on the live machine. It covers the shape of
 * the computer name, the desktop user from PKEXEC_UID or SUDO_UID, account lookup with groups,
 * which folders are protected from tree deletes, free disk space, address space reservation, and
 * who counts as an administrator. The tests need root and the nobody account.
 */
#include "platform/SystemInfo.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <grp.h>

namespace {

class SystemInfoTest : public testsupport::TempEnvironmentTest {};

TEST_F(SystemInfoTest, TheComputerNameIsANetBiosName) {
  const QString name = platform::computerName();
  ASSERT_FALSE(name.isEmpty());
  // At most 15 characters, with no dots and in upper case.
  EXPECT_LE(name.size(), 15);
  EXPECT_FALSE(name.contains(QLatin1Char('.')));
  EXPECT_EQ(name, name.toUpper());
}

TEST_F(SystemInfoTest, TheDesktopUserComesFromPkexecOrSudo) {
  ASSERT_TRUE(platform::isSuperUser()) << "the tests run as root";
  unsetEnv("PKEXEC_UID");
  unsetEnv("SUDO_UID");
  EXPECT_FALSE(platform::desktopUserId().has_value());
  setEnv("SUDO_UID", QStringLiteral("1000"));
  EXPECT_EQ(platform::desktopUserId(), std::optional<uid_t>(1000));
  // PKEXEC_UID wins over SUDO_UID when both are set.
  setEnv("PKEXEC_UID", QStringLiteral("65534"));
  EXPECT_EQ(platform::desktopUserId(), std::optional<uid_t>(65534));
  setEnv("PKEXEC_UID", QStringLiteral("0"));  // root for root: no one to step down to
  setEnv("SUDO_UID", QStringLiteral("x"));
  // With PKEXEC_UID at 0 and SUDO_UID unparsable, no user is given.
  EXPECT_FALSE(platform::desktopUserId().has_value());
}

TEST_F(SystemInfoTest, AnAccountCarriesItsGroups) {
  const auto nobody = platform::userAccount(65534);
  ASSERT_TRUE(nobody.has_value());
  EXPECT_EQ(nobody->name, QStringLiteral("nobody"));
  EXPECT_TRUE(nobody->groups.contains(nobody->gid));
  EXPECT_FALSE(platform::userAccount(54321).has_value());
}

TEST_F(SystemInfoTest, TheRootTopFoldersAndHomesAreProtectedFromTreeDeletes) {
  unsetEnv("PKEXEC_UID");
  // Setting SUDO_UID to 65534 makes nobody the desktop user, so that account's home must count as
  // protected.
  setEnv("SUDO_UID", QStringLiteral("65534"));
  // If the account has no home, the path is empty and that row expects no protection.
  const QString nobodysHome = platform::userAccount(65534).value_or(platform::UserAccount{}).home;
  const QString link = root() + QStringLiteral("/to-home");
  ASSERT_TRUE(QFile::link(home(), link));
  struct Row {
    const char* name;
    QString path;
    bool isProtected;
  };
  const Row rows[] = {
      {"the root", QStringLiteral("/"), true},
      {"a top folder", QStringLiteral("/usr"), true},
      {"a top folder written with a delimiter and a dot", QStringLiteral("/etc/./"), true},
      {"a top folder reached by ..", QStringLiteral("/usr/lib/.."), true},
      {"HOME", home(), true},
      {"a link to HOME", link, true},
      {"the desktop user's home", nobodysHome, !nobodysHome.isEmpty()},
      {"a folder in HOME", home() + QStringLiteral("/Korvane"), false},
      {"a folder below a top folder", QStringLiteral("/usr/local/korvane"), false},
      {"the test's folder", root(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::isProtectedFolder(row.path), row.isProtected) << row.path.toStdString();
  }
}

TEST_F(SystemInfoTest, FreeSpaceNeedsAnAbsolutePath) {
  EXPECT_GT(platform::diskFreeBytes(root() + QStringLiteral("/a/b/c")), 0);
  // a/b/c does not exist yet gives a positive count; only a relative path gives -1.
  EXPECT_EQ(platform::diskFreeBytes(QStringLiteral("relative/path")), -1);
}

TEST_F(SystemInfoTest, ReservesAddressSpaceWithoutCommittingIt) {
  EXPECT_TRUE(platform::canReserveAddressSpace(1ULL << 30));
  // 1 << 30 is 1 GiB, which must be reservable; 1 << 62 is 4 EiB, which must not be.
  EXPECT_FALSE(platform::canReserveAddressSpace(1ULL << 62));
}

TEST_F(SystemInfoTest, AdministratorsAreRootAndMembersOfTheAdministrationGroups) {
  platform::UserAccount plain;
  plain.uid = 4242;
  plain.gid = 4242;
  plain.groups = {4242};
  EXPECT_FALSE(platform::isAdministratorAccount(plain));
  const platform::UserAccount superUser;  // uid 0
  EXPECT_TRUE(platform::isAdministratorAccount(superUser));
  for (const char* name : {"sudo", "wheel", "admin"}) {
    const struct group* entry = getgrnam(name);
    // Groups this machine does not have are skipped, not failed.
    if (entry == nullptr) continue;
    platform::UserAccount member = plain;
    member.groups.append(entry->gr_gid);
    EXPECT_TRUE(platform::isAdministratorAccount(member)) << name;
  }
}

}  // namespace
