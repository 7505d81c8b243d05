/*
 * Tests the splitting and joining helpers and base64. SplitQuoted clears its output list first and
 * cuts at a one- or multi-character delimiter. An optional quote character protects delimiters,
 * and a doubled quote gives a literal one. A final empty part is dropped unless the caller asks to
 * keep it. The join functions add a trailing delimiter on request, and a split after a join
 * returns the original parts. Base64 decoding rejects any text whose length is not a multiple of
 * four.
 */
#include "foundation/base/_4StringLists.h"

#include "foundation/base/SysUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SplitQuoted, CutsAtTheDelimiter) {
  struct Row {
    const char* name;
    QString text;
    QString delimiter;
    QStringList parts;
  };
  // A one-character delimiter stops at U+0000, while a two-character delimiter keeps it as text;
  // an empty delimiter returns the whole text as one part.
  const std::vector<Row> rows = {
      {"empty part between, none after the last", "a|b||c|", "|", {"a", "b", "", "c"}},
      {"leading delimiter", "|a", "|", {"", "a"}},
      {"empty text", "", "|", {}},
      {"no delimiter in the text", "abc", "|", {"abc"}},
      {"parts are not trimmed", " a | b ", "|", {" a ", " b "}},
      {"case-sensitive delimiter", "aXbxc", "x", {"aXb", "c"}},
      {"one character stops at U+0000", QStringLiteral("a|b") + QChar(0) + QStringLiteral("|c"), "|", {"a", "b"}},
      {"two characters", "x, y, ", ", ", {"x", "y"}},
      {"two characters keep U+0000", QStringLiteral("a") + QChar(0) + QStringLiteral(", b"), ", ",
       {QStringLiteral("a") + QChar(0), "b"}},
      {"empty delimiter", "a|b", "", {"a|b"}},
      {"empty delimiter, empty text", "", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The leftover entry shows the list is cleared before it is filled.
    QStringList list = {"left over"};
    SplitQuoted(list, row.text, row.delimiter);
    EXPECT_EQ(list, row.parts);
  }
}

TEST(SplitQuoted, HonoursAQuoteCharacterAndAnEmptyLastPart) {
  struct Row {
    const char* name;
    QString text;
    bool keepEmptyLast;
    QStringList parts;
  };
  // A quoted empty last part is kept even without keepEmptyLast, because it is written out.
  const std::vector<Row> rows = {
      {"delimiter between quotes", R"(a,"b,c",d)", false, {"a", "b,c", "d"}},
      {"doubled quote", R"("say ""hi""",x)", false, {R"(say "hi")", "x"}},
      {"quoted empty last part", R"(a,"")", false, {"a", ""}},
      {"trailing delimiter dropped", "a,", false, {"a"}},
      {"trailing delimiter kept", "a,", true, {"a", ""}},
      {"empty text stays empty", "", true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QStringList list;
    // The quote character and keepEmptyLast are optional; the cases in the previous test ran with
    // neither.
    SplitQuoted(list, row.text, ",", u'"', row.keepEmptyLast);
    EXPECT_EQ(list, row.parts);
  }
}

TEST(SplitByDelimiters, CutsAtAnyOfTheDelimiters) {
  QStringList list = {"left over"};
  // Each listed delimiter cuts; an empty delimiter list gives no parts at all rather than the
  // whole text.
  SplitByDelimiters(list, "a;b,c", {";", ","});
  EXPECT_EQ(list, QStringList({"a", "b", "c"}));
  SplitByDelimiters(list, "a;b,c", {","});
  EXPECT_EQ(list, QStringList({"a;b", "c"}));
  SplitByDelimiters(list, "a;b,c", {});
  EXPECT_TRUE(list.isEmpty());
}

TEST(SplitAnsi, CutsBytes) {
  QByteArrayList list;
  SplitAnsi(list, QByteArray("a\0b||c||", 8), "||");
  // Byte splitting keeps the embedded zero byte and drops the empty part after the final
  // delimiter.
  EXPECT_EQ(list, QByteArrayList({QByteArray("a\0b", 3), "c"}));
}

TEST(JoinStrings, AddsTheTrailingDelimiterToNonEmptyLists) {
  EXPECT_EQ(JoinStrings({"a", "b"}, "|", true), "a|b|");
  EXPECT_EQ(JoinStrings({"a", "b"}, "|", false), "a|b");
  EXPECT_EQ(JoinStrings({}, "|", true), "");
  // A single empty string still gets its trailing delimiter, unlike an empty list.
  EXPECT_EQ(JoinStrings({""}, "|", true), "|");
  EXPECT_EQ(JoinAnsiStrings({"a", "b"}, ",", true), QByteArray("a,b,"));
  EXPECT_EQ(JoinAnsiStrings({}, ",", true), QByteArray());
  EXPECT_EQ(JoinWithCRLF({"a", "b"}), "a\r\nb");

  QStringList parts;
  // Without a trailing delimiter, the empty middle part survives the round trip.
  SplitQuoted(parts, JoinStrings({"x", "", "y"}, "|", false), "|");
  EXPECT_EQ(parts, QStringList({"x", "", "y"}));
}

TEST(DeleteItemsInArray, KeepsTheOrderOfTheRest) {
  QStringList list = {"a", "B", "b", "c", "a"};
  // Matching is exact: both "a" entries and "b" go, while "B" stays.
  DeleteItemsInArray(list, {"a", "b"});
  EXPECT_EQ(list, QStringList({"B", "c"}));
  // ArrayToWideStrings replaces the list's contents.
  ArrayToWideStrings(list, {"x", "y"});
  EXPECT_EQ(list, QStringList({"x", "y"}));
}

TEST(Base64, EncodesWithPadding) {
  struct Row {
    const char* name;
    QByteArray bytes;
    QByteArray text;
  };
  const std::vector<Row> rows = {
      {"nothing", "", ""},
      {"one byte", "f", "Zg=="},
      {"two bytes", "fo", "Zm8="},
      {"three bytes", "foo", "Zm9v"},
      {"high bits, unused bits zero", "\xFF\xFE", "//4="},
      {"zero bytes", QByteArray(4, '\0'), "AAAAAA=="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Base64Encode(row.bytes), row.text);
    EXPECT_EQ(Base64Decode(row.text), row.bytes);
  }
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += char(b);
  // The other pair of names must round-trip every byte value.
  EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(Base64, DecodesWithoutSkippingCharacters) {
  // Each text has a length that is not a multiple of four: 3, 3 and 5.
  for (const char* text : {"abc", "Zg=", "Zm9vY"}) {
    SCOPED_TRACE(text);
    try {
      Base64Decode(text);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Base64: Incorrect string format"));
    }
  }
  // Any other character counts as 63, like '/': nothing is skipped, so the length stays right.
  EXPECT_EQ(Base64Decode("Zm9*"), Base64Decode("Zm9/"));
  EXPECT_EQ(Base64Decode("Z\nm9"), Base64Decode("Z/m9"));
  EXPECT_EQ(Base64Decode("Zg==").size(), 1);
  // Length comes from the character count: 8 characters give 6 bytes, less 2 for the trailing
  // "==", so 4.
  EXPECT_EQ(Base64Decode("A=AAZg==").size(), 4);  // '=' inside the text is a character too
  EXPECT_EQ(Base64Decode("Zm8="), QByteArray("fo"));
}

}  // namespace
