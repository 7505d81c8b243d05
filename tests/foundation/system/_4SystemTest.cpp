/*
 * Tests the system queries of _4System.h: version names, requirement checks, the Java runtime
 * version, the root check, the reservable memory, the server list and the shutdown call. Checks
 * that change resource limits or the user id run their probe in a forked child through inChild, so
 * the test process keeps its own limits and identity. The root check expects the tests to run as
 * root.
 */
#include "foundation/system/_4System.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>

namespace {

// What `probe` computes in a child process (which may change its limits or identity); -1 when
// the child failed.
long long inChild(const std::function<long long()>& probe) {
  // An empty answer from the child means it failed and maps to -1, which a probe can also return
  // itself.
  const QByteArray answer = testsupport::runInForkedChild([&] { return QByteArray::number(probe()); });
  return answer.isEmpty() ? -1 : answer.toLongLong();
}

TEST(GetWindowsVersionName, NamesTheNumbersOfTheTable) {
  // Numbers outside the table give an empty name.
  EXPECT_EQ(GetWindowsVersionName(0), QString());
  EXPECT_EQ(GetWindowsVersionName(25), QString());
  EXPECT_EQ(GetWindowsVersionName(1), QStringLiteral("Windows 95"));
  EXPECT_EQ(GetWindowsVersionName(6), QStringLiteral("Windows NT 3.1"));
  EXPECT_EQ(GetWindowsVersionName(8), QStringLiteral("Windows NT 3.51"));
  EXPECT_EQ(GetWindowsVersionName(9), QStringLiteral("Windows NT 4.0"));
  EXPECT_EQ(GetWindowsVersionName(20), QStringLiteral("Windows Server 2012"));
  EXPECT_EQ(GetWindowsVersionName(21), QStringLiteral("Windows 8.1"));
  EXPECT_EQ(GetWindowsVersionName(24), QStringLiteral("Windows Server 2016"));
}

TEST(CheckSystemRequirements, TheSystemMeetsItsOwnRequirements) {
  EXPECT_EQ(GetIEVersion(false), QStringLiteral("11.0"));
  EXPECT_EQ(GetIEVersion(true), QStringLiteral("11.0"));
  // The main program asks for 4.71, the start-up check for 5.0, compared as numbers.
  EXPECT_TRUE(IsIEVersionAtLeast(QStringLiteral("4.71")));
  EXPECT_TRUE(IsIEVersionAtLeast(QStringLiteral("5.0")));
  EXPECT_FALSE(IsIEVersionAtLeast(QStringLiteral("12")));
  // An empty text means every requirement is met.
  EXPECT_EQ(SystemRequirementsFailure(), QString());
}

class GetJavaVersionTest : public testsupport::TempEnvironmentTest {};

TEST_F(GetJavaVersionTest, IsTheVersionOfTheRuntimeInUse) {
  const QString home = makeDir(QStringLiteral("jdk"));
  // The version comes from the JAVA_VERSION line of the release file. The java script only has to
  // exist and be executable.
  writeFile(QStringLiteral("jdk/release"), "IMPLEMENTOR=\"Someone\"\nJAVA_VERSION=\"1.8.0_201\"\n");
  const QString java = writeFile(QStringLiteral("jdk/bin/java"), "#!/bin/sh\n");
  QFile::setPermissions(java, QFile::ReadOwner | QFile::ExeOwner);
  setEnv("JAVA_HOME", home);
  EXPECT_EQ(GetJavaVersion(), QStringLiteral("1.8.0_201"));

  // A JAVA_HOME without a runtime is passed over for the distribution's default runtime.
  setEnv("JAVA_HOME", makeDir(QStringLiteral("not-a-jdk")));
  // The outcome depends on whether the host has a default runtime installed.
  if (QFile::exists(QStringLiteral("/usr/lib/jvm/default-java/bin/java")))
    EXPECT_FALSE(GetJavaVersion().isEmpty());
  else
    EXPECT_EQ(GetJavaVersion(), QString());
}

TEST(IsRunningAsAdmin, IsTheRootUserOnly) {
  ASSERT_EQ(geteuid(), 0u) << "the tests run as root";
  EXPECT_TRUE(IsRunningAsAdmin());
  // After switching to another user id, the child no longer counts as admin.
  EXPECT_EQ(inChild([] { return setuid(65534) == 0 ? static_cast<long long>(IsRunningAsAdmin()) : -1LL; }), 0);
}

TEST(GetMaxReservableMB, NeverAnswersMoreThan2047) {
  // The request is clamped to the range 0 to 2047.
  EXPECT_EQ(GetMaxReservableMB(4096), 2047);
  EXPECT_EQ(GetMaxReservableMB(100), 100);
  EXPECT_EQ(GetMaxReservableMB(-5), 0);
}

TEST(GetMaxReservableMB, FindsWhatALimitedAddressSpaceLeaves) {
  const long long found = inChild([] {
    // Room for 512 MB beyond what the process holds now, 64 MB of which stay free.
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return -1LL;
    const long long pages = status.readAll().split(' ').value(0).toLongLong();
    // The first statm field is the current virtual size in pages. The limit adds 512 MB to it.
    const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + (512ULL << 20);
    const rlimit addressSpace{limit, limit};
    if (setrlimit(RLIMIT_AS, &addressSpace) != 0) return -1LL;
    return static_cast<long long>(GetMaxReservableMB(2047));
  });
  // At most 512 minus the 64 MB kept free gives 448. The lower bound of 400 allows for address
  // space taken during the call.
  EXPECT_GE(found, 400);
  EXPECT_LE(found, 448);
}

TEST(LoadAvailableServerlist, FindsNoServersAndEmptiesTheList) {
  QStringList list{QStringLiteral("OLDSERVER")};
  // 6118 is returned when no server is found, the caller's list is emptied, and a null list is
  // accepted.
  EXPECT_EQ(LoadAvailableServerlist(4, &list), 6118);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(LoadAvailableServerlist(4, nullptr), 6118);
}

// ShutdownWindows is expected to return false for the request 18.
TEST(ShutdownWindows, NeverRestartsTheMachine) { EXPECT_FALSE(ShutdownWindows(18)); }

}  // namespace
