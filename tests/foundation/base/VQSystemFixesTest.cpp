/*
 * Checks WideStrAssign on three cases: assigning a string to itself leaves it intact, a normal
 * source is copied, and an empty source leaves the target empty with no capacity kept.
 */
#include "foundation/base/VQSystemFixes.h"

#include <gtest/gtest.h>

namespace {

TEST(WideStrAssign, AssignsReleasesAndLeavesSelfAssignmentAlone) {
  QString target = QStringLiteral("Teileliste");
  WideStrAssign(target, target);
  EXPECT_EQ(target, QStringLiteral("Teileliste"));

  const QString source = QStringLiteral("Stückliste");
  WideStrAssign(target, source);
  EXPECT_EQ(target, source);

  WideStrAssign(target, QString());
  EXPECT_TRUE(target.isEmpty());
  EXPECT_EQ(target.capacity(), 0);  // the buffer is released
}

}  // namespace
