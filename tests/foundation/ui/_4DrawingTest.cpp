/*
 * Checks that MultiLineTextExtent splits text at CRLF breaks and reports the widest line's width
 * with the sum of the line heights, against single lines measured by TextExtentW in the same font.
 */
#include "foundation/ui/_4Drawing.h"

#include <gtest/gtest.h>

#include <QFont>

namespace {

TEST(MultiLineTextExtent, TakesTheWidestLineAndTheSumOfTheHeights) {
  const QFontMetrics canvas{QFont(QStringLiteral("DejaVu Sans"), 10)};
  QSize shortLine;
  QSize longLine;
  TextExtentW(canvas, QStringLiteral("Save"), shortLine);
  TextExtentW(canvas, QStringLiteral("Save everything"), longLine);
  ASSERT_GT(longLine.width(), shortLine.width());

  struct Row {
    const char* name;
    QString text;
    QSize expected;
  };
  // A trailing line break adds no height: "Save\r\n" measures as the one line "Save".
  const Row rows[] = {
      {"two lines", QStringLiteral("Save\r\nSave everything"), {longLine.width(), 2 * longLine.height()}},
      {"the longer line first", QStringLiteral("Save everything\r\nSave"), {longLine.width(), 2 * longLine.height()}},
      {"one line", QStringLiteral("Save"), shortLine},
      {"a line break at the end", QStringLiteral("Save\r\n"), shortLine},
      {"no text", QString(), {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starting from -1 by -1 shows that empty text writes 0 by 0 rather than leaving the size
    // untouched.
    QSize size(-1, -1);
    MultiLineTextExtent(canvas, row.text, size);
    EXPECT_EQ(size, row.expected);
  }
}

}  // namespace
