#include "installer/main/UnitInitialization.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitInitialization, RunsTheStartUpStepsInDependencyOrder) {
  const QStringList steps = RunUnitInitialization();
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.first(), QStringLiteral("VQTypes"));
}

}  // namespace
