/*
 * Checks that membership of a wide character in a byte set looks at the whole code unit, so
 * characters above 0xFF are rejected even when their low byte is a set member. Bytes from 0x80 to
 * 0xFF count as members like any other.
 */
#include "foundation/base/VQUnicodePort.h"

#include <gtest/gtest.h>

namespace {

TEST(WideCharInSet, TestsTheWholeCharacter) {
  const TCharSet digits = MakeCharSet("0123456789");
  const TCharSet punctuation = MakeCharSet(",;A");
  struct Row { char16_t c; const TCharSet* set; bool member; };
  for (const Row row : {Row{u'1', &digits, true}, Row{u'x', &digits, false},
                        Row{u'\u0131', &digits, false},      // Turkish dotless i, low byte '1'
                        Row{u'\u042C', &punctuation, false},  // Cyrillic soft sign, low byte ','
                        Row{u'\u0141', &punctuation, false},  // Polish L with stroke, low byte 'A'
                        Row{u',', &punctuation, true}}) {
    EXPECT_EQ(WideCharInSet(QChar(row.c), *row.set), row.member) << int(row.c);
  }
}

TEST(CharInSet, CoversAllByteValues) {
  const TCharSet high = MakeCharSet("\xFF\x80");
  EXPECT_TRUE(CharInSet(0xFF, high));
  EXPECT_TRUE(CharInSet(0x80, high));
  EXPECT_FALSE(CharInSet(0x7F, high));
  // A wide character at 0xFF still fits in a byte, so it matches.
  EXPECT_TRUE(WideCharInSet(QChar(0xFF), high));
}

}  // namespace
