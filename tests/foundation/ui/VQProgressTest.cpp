/*
 * Tests the two progress widgets. TVQProgressBar shows as its caption the percent of its position
 * within min..max. TVQBiAutoProgress moves a block across the bar one step per Advance while it is
 * animated. The range and position setters clamp into each other, and the caption colour depends
 * on whether the fill has reached the caption.
 */
#include "foundation/ui/VQProgress.h"

#include "foundation/ui/_4Theming.h"

#include <gtest/gtest.h>

namespace {

TEST(TVQProgressBar, CaptionIsThePercentRoundedHalfToEven) {
  TVQProgressBar bar;
  bar.SetMax(200);
  const struct {
    const char* name;
    int position;
    const char* caption;
  } cases[] = {
      {"halfRoundsUpToEven", 91, "46 %"},  // 45.5
      {"halfRoundsDownToEven", 89, "44 %"},  // 44.5
      {"start", 0, "0 %"},
      {"aboveMaxIsClamped", 250, "100 %"},
      {"belowMinIsClamped", -5, "0 %"},
  };
  for (const auto& c : cases) {
    // The position is clamped into 0..200 before the percent is taken: 91 is 45.5 % and rounds to
    // 46, 89 is 44.5 % and rounds to 44.
    bar.SetPosition(c.position);
    EXPECT_EQ(bar.text(), QString::fromLatin1(c.caption)) << c.name;
  }
  bar.SetPosition(250);
  EXPECT_EQ(bar.Position(), 200);
  bar.SetShowCaption(false);
  EXPECT_EQ(bar.text(), QString());
}

TEST(TVQProgressBar, ANewRangeKeepsThePositionClampedIntoIt) {
  TVQProgressBar bar;
  bar.SetPosition(80);
  bar.SetMax(50);
  EXPECT_EQ(bar.Position(), 50);
  EXPECT_EQ(bar.text(), QStringLiteral("100 %"));
  bar.SetMax(200);
  EXPECT_EQ(bar.Position(), 50);
  bar.SetMin(60);
  // Raising the minimum above the position moves the position up to 60; StepIt then adds 10.
  EXPECT_EQ(bar.Position(), 60);
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 70);
}

TEST(TVQProgressBar, ARangeThatKeepsThePositionLeavesTheCaptionToTheNextPosition) {
  TVQProgressBar bar;
  bar.SetPosition(50);
  bar.SetMax(200);
  bar.SetMin(10);
  // The caption still reads 50 %, taken from 50 in the old range 0..100. The next SetPosition
  // recomputes it: (50-10)/(200-10) is about 21 %.
  EXPECT_EQ(bar.text(), QStringLiteral("50 %"));
  EXPECT_EQ(bar.CaptionColor(), ColorFromBgr(SysColor(COLOR_HIGHLIGHTTEXT)));
  bar.SetPosition(50);
  EXPECT_EQ(bar.text(), QStringLiteral("21 %"));  // 40 of 190
  EXPECT_EQ(bar.CaptionColor(), ColorFromBgr(SysColor(COLOR_BTNTEXT)));
}

TEST(TVQProgressBar, AnEmptyRangeShowsNothingDone) {
  TVQProgressBar bar;
  bar.SetMin(50);
  bar.SetMax(50);
  bar.SetPosition(50);
  // When min equals max the caption shows 0 % instead of dividing by zero.
  EXPECT_EQ(bar.text(), QStringLiteral("0 %"));
}

TEST(TVQProgressBar, CaptionTurnsToHighlightTextOnceTheFillReachesIt) {
  TVQProgressBar bar;
  bar.SetPosition(45);
  EXPECT_EQ(bar.CaptionColor(), ColorFromBgr(SysColor(COLOR_BTNTEXT)));
  bar.SetPosition(46);
  // With the default range 0..100, the colour switches between position 45 and position 46.
  EXPECT_EQ(bar.CaptionColor(), ColorFromBgr(SysColor(COLOR_HIGHLIGHTTEXT)));
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 56);
}

TEST(TVQBiAutoProgress, PercentFillStaysWithinOneAndNinetyNine) {
  TVQBiAutoProgress bar;
  EXPECT_EQ(bar.PercentFill(), 20);
  // Values are clamped into 1..99; the default is 20.
  bar.SetPercentFill(0);
  EXPECT_EQ(bar.PercentFill(), 1);
  bar.SetPercentFill(150);
  EXPECT_EQ(bar.PercentFill(), 99);
}

TEST(TVQBiAutoProgress, TheBlockRunsAcrossWhileAnimated) {
  TVQBiAutoProgress bar;
  bar.resize(202, 20);
  bar.SetBorderStyle(true);
  bar.SetSteps(4);
  EXPECT_FALSE(bar.EnableAnimation());
  bar.SetEnableAnimation(true);
  EXPECT_TRUE(bar.EnableAnimation());
  QList<int> lefts;
  for (int i = 0; i < 3; ++i) {
    bar.Advance();
    lefts << bar.BlockRect().left();
    // The block is 20 % of the 200 inner pixels, that is 40. Each step moves it 60 pixels past the
    // 1-pixel border, so its left edge is 1 + 60*step - 40.
    EXPECT_EQ(bar.BlockRect().width(), 40);
  }
  // 200 pixels inside the border, a block of 40 that enters from the left and leaves at the
  // right: 240 pixels in 4 steps.
  EXPECT_EQ(lefts, (QList<int>{21, 81, 141}));
  bar.Advance();
  EXPECT_TRUE(bar.BlockRect().isEmpty());  // back at the start, outside the bar
}

}  // namespace
