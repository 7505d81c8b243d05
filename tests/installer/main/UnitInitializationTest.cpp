#include "installer/main/UnitInitialization.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitInitialization, RunsTheStartUpStepsInDependencyOrder) {
  const QStringList steps = RunUnitInitialization();
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.first(), QStringLiteral("VQTypes"));
  // The start-up check of the system's requirements runs after the text units it uses.
  EXPECT_GT(steps.indexOf(QStringLiteral("_4System")), steps.indexOf(QStringLiteral("_4string")));
  // The fail log takes the exceptions of the start-up check.
  EXPECT_LT(steps.indexOf(QStringLiteral("VQExceptions")), steps.indexOf(QStringLiteral("_4System")));
  EXPECT_GT(steps.indexOf(QStringLiteral("VQExceptions")), steps.indexOf(QStringLiteral("_4Files")));
}

}  // namespace
