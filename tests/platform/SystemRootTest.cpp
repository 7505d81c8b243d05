/*
 * Checks that systemRoot and systemPath follow the variable named by kSystemRootVariable. Paths
 * get the root prefixed, and repeated or trailing slashes are dropped (root//sub/ becomes
 * root/sub). With the variable unset, the root is / and paths come back unchanged.
 */
#include "platform/SystemRoot.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace {

class SystemRootTest : public testsupport::TempEnvironmentTest {};

TEST_F(SystemRootTest, PlacesSystemPathsBelowTheConfiguredRoot) {
  EXPECT_EQ(platform::systemRoot(), systemRoot());
  EXPECT_EQ(platform::systemPath(QStringLiteral("/opt/app")), systemRoot() + QStringLiteral("/opt/app"));
  EXPECT_EQ(platform::systemPath(QStringLiteral("/")), systemRoot());

  setEnv(platform::kSystemRootVariable, systemRoot() + QStringLiteral("//sub/"));
  EXPECT_EQ(platform::systemRoot(), systemRoot() + QStringLiteral("/sub"));

  unsetEnv(platform::kSystemRootVariable);
  EXPECT_EQ(platform::systemRoot(), QStringLiteral("/"));
  EXPECT_EQ(platform::systemPath(QStringLiteral("/var/lib/x")), QStringLiteral("/var/lib/x"));
}

}  // namespace
