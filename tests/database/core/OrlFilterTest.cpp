/*
 * Tests the defaults of TOrlFilter, its change callback and Clear, and that the filter property
 * tables are laid out by kind.
 */
#include "database/core/OrlFilter.h"
#include "database/core/OrlFilterType.h"

#include <gtest/gtest.h>

namespace {

TEST(TOrlFilterTest, StartsEmptyWithItsSettingsAndClearFreesTheFilters) {
  int changes = 0;
  TOrlFilter filter([&](TOrlFilter*, qint32) { ++changes; });
  EXPECT_EQ(filter.WordSetting, 186);
  EXPECT_EQ(filter.IntegerSetting, 0);
  EXPECT_TRUE(filter.Text.isEmpty());
  EXPECT_FALSE(filter.BoolSetting);
  EXPECT_EQ(filter.Options, (std::array<bool, 5>{false, false, false, true, false}));
  EXPECT_EQ(filter.Types.Count(), 0);
  ASSERT_TRUE(filter.OnChange);
  filter.OnChange(&filter, 1);
  EXPECT_EQ(changes, 1);

  auto type = std::make_unique<TOrlFilterTyp>();
  type->Items.Add(std::make_unique<TOrlFilterItem>());
  EXPECT_FALSE(type->Flag);
  filter.Types.Add(std::move(type));
  filter.BoolSetting = true;
  // Clear drops the filter types together with the items they hold, and resets BoolSetting.
  filter.Clear();
  EXPECT_EQ(filter.Types.Count(), 0);
  EXPECT_FALSE(filter.BoolSetting);
}

TEST(TFilterArtPropTest, EachKindAtItsIndexWithOneDataType) {
  // Kind equals the index in both tables, so a kind can index them directly.
  for (size_t i = 0; i < FilterTypProps.size(); ++i) EXPECT_EQ(FilterTypProps[i].Kind, qint32(i));
  for (size_t i = 0; i < FilterArtProps.size(); ++i) {
    EXPECT_EQ(FilterArtProps[i].Kind, qint32(i));
    // Exactly one data type per kind.
    EXPECT_EQ(std::popcount(unsigned(FilterArtProps[i].DataTypes)), 1) << i;
  }
  // Entry 8 allows date with time only and carries version 6.0.
  EXPECT_EQ(FilterArtProps[8].DataTypes, DataTypeBit(dtDatumMitUhrzeit));
  EXPECT_EQ(FilterArtProps[8].Version, 6.0);
}

}  // namespace
