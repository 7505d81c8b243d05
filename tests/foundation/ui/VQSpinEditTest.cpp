/*
 * Tests TVQFloatSpinEdit, which rounds a value to Decimal places with ties to even, both in the
 * stored Value and in the shown text, and which merges two separators typed in a row in its inner
 * QLineEdit.
 */
#include "foundation/ui/VQSpinEdit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

TEST(TVQFloatSpinEdit, KeepsAndShowsTheValueRoundedToItsDecimalsTiesToEven) {
  TVQFloatSpinEdit edit;
  edit.setMaximum(100);
  edit.SetDecimal(1);
  const struct {
    const char* name;
    double value;
    double kept;
    const char* shown;
  } rows[] = {
      {"down", 5.43, 5.4, "5.4"},
      {"up", 5.47, 5.5, "5.5"},
      {"a tie goes down to even", 0.25, 0.2, "0.2"},
      {"a tie goes up to even", 0.75, 0.8, "0.8"},
      {"whole", 6.0, 6.0, "6.0"},
  };
  for (const auto& row : rows) {
    // At one decimal 0.25 is kept as 0.2 and 0.75 as 0.8, the even neighbour in each case.
    edit.SetValue(row.value);
    EXPECT_DOUBLE_EQ(edit.Value(), row.kept) << row.name;
    EXPECT_EQ(edit.text(), QLatin1String(row.shown)) << row.name;
  }
  // A negative count is ignored; more decimals show more places.
  edit.SetDecimal(-1);
  EXPECT_EQ(edit.Decimal(), 1);
  edit.SetDecimal(2);
  edit.SetValue(5.436);
  EXPECT_EQ(edit.text(), QStringLiteral("5.44"));
}

TEST(TVQFloatSpinEdit, TwoSeparatorsTypedInARowBecomeOne) {
  TVQFloatSpinEdit edit;
  edit.SetDecimal(1);
  edit.setMaximum(100);
  QLineEdit* line = edit.findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  line->selectAll();
  // selectAll makes the typed text replace what was there. The second dot is dropped, so the text
  // is 5.4 and the cursor ends at position 3.
  QTest::keyClicks(line, QStringLiteral("5..4"));
  EXPECT_EQ(line->text(), QStringLiteral("5.4"));
  EXPECT_EQ(line->cursorPosition(), 3);
}

}  // namespace
