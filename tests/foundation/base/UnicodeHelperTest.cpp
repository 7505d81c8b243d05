/*
 * Table-driven checks of the wide-string helpers. They cover WideFormat's specifiers, flags,
 * argument indexes, settings-dependent separators and error messages, and case mapping that keeps
 * each UTF-16 unit to a single unit. Also covered are ordinal comparison by code unit,
 * left-to-right replacement, a UTF-8 codec that rejects overlong and out-of-range forms, and
 * narrowing to the low byte of each unit. Each row's name goes to SCOPED_TRACE, so a failure shows
 * which case broke.
 */
#include "foundation/base/UnicodeHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One WideFormat case: the format text, the arguments it consumes in order, and the expected
// output.
struct FormatRow {
  const char* name;
  const char* format;
  std::vector<TFormatArg> args;
  const char* expected;
};

TEST(WideFormat, WritesEachSpecifierAsTheRunTimeLibraryDoes) {
  const TFormatSettings english = EnglishFormatSettings();
  // Precision on %d sets a minimum digit count after the sign, and "*" takes width and precision
  // from the next arguments. %u and %x show a negative 32-bit value as its unsigned bit pattern.
  // An explicit index such as %1: resets the sequence, so "%1:s %0:s %s" takes arguments 1, 0,
  // then 1 again.
  const std::vector<FormatRow> rows = {
      {"two texts", "%s (%s)", {"Log", "today"}, "Log (today)"},
      {"no placeholders", "plain text", {}, "plain text"},
      {"percent sign", "100%% of %d", {5}, "100% of 5"},
      {"negative decimal", "%d", {-12}, "-12"},
      {"precision pads digits after the sign", "%.5d", {-12}, "-00012"},
      {"width pads on the left", "[%5d]", {42}, "[   42]"},
      {"minus pads on the right", "[%-5d]", {42}, "[42   ]"},
      {"width and precision from arguments", "[%*.*d]", {6, 3, 7}, "[   007]"},
      {"64-bit integer", "%d", {qint64(-9000000000LL)}, "-9000000000"},
      {"unsigned of a negative 32-bit value", "%u", {-1}, "4294967295"},
      {"hexadecimal is upper case", "%x", {255}, "FF"},
      {"hexadecimal of a negative 32-bit value", "%x", {-1}, "FFFFFFFF"},
      {"hexadecimal of a negative 64-bit value", "%x", {qint64(-1)}, "FFFFFFFFFFFFFFFF"},
      {"hexadecimal with least digits", "%.4x", {255}, "00FF"},
      {"index then continues behind it", "%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"text cut to the precision", "%.3s|%5s|%-4s|", {"abcdef", "ab", "cd"}, "abc|   ab|cd  |"},
      {"character argument", "%s%s", {QChar(u'x'), 'y'}, "xy"},
      {"fixed defaults to two decimals", "%f", {1.0}, "1.00"},
      {"fixed rounds half away from zero", "%.1f|%.1f", {0.25, -0.25}, "0.3|-0.3"},
      {"fixed with width", "%8.3f", {3.14159}, "   3.142"},
      {"a rounded-away negative shows no minus", "%.2f", {-0.001}, "0.00"},
      {"integer argument for a float type", "%.1f", {3}, "3.0"},
      {"number with thousands separators", "%n", {1234567.891}, "1,234,567.89"},
      {"number rounds half away from zero", "%.2n", {1.125}, "1.13"},
      {"number without decimals", "%.0n", {999.5}, "1,000"},
      {"scientific defaults to fifteen digits", "%e", {1.0}, "1.00000000000000E+000"},
      {"scientific with precision", "%.3e", {-12345.0}, "-1.23E+004"},
      {"scientific of a small value", "%.2e", {0.00015}, "1.5E-004"},
      {"general", "%g|%g|%.3g", {0.5, 1234.5, 2.0 / 3.0}, "0.5|1234.5|0.667"},
      {"currency", "%m|%m", {5.5, -5.5}, "$5.50|($5.50)"},
      {"infinity", "%f", {std::numeric_limits<double>::infinity()}, "INF"},
  };
  // In the float rows, %f and %n round half away from zero, so 0.25 becomes 0.3 and 1.125 becomes
  // 1.13. A value that rounds to zero loses its minus sign. %e's precision counts significant
  // digits, and under English settings %m puts a negative amount in parentheses.
  for (const FormatRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WideFormat(QString::fromUtf8(row.format), row.args, english), QString::fromUtf8(row.expected));
  }
}

TEST(WideFormat, TakesSeparatorsFromTheSettings) {
  const TFormatSettings german = GermanFormatSettings();
  // German settings swap both separators and write currency as the amount followed by the euro
  // sign, with a plain minus. Inside the scope the overload without settings uses them, so 1.25
  // rounds to "1,3".
  EXPECT_EQ(WideFormat(QStringLiteral("%n|%.2f|%m|%m"), {1234567.891, 2.5, 5.5, -5.5}, german),
            QStringLiteral("1.234.567,89|2,50|5,50 €|-5,50 €"));
  TFormatSettingsScope scope(german);
  EXPECT_EQ(WideFormat(QStringLiteral("%.1n"), {1.25}), QStringLiteral("1,3"));
}

TEST(WideFormat, RaisesOnAWrongOrMissingArgument) {
  struct Row {
    const char* name;
    const char* format;
    std::vector<TFormatArg> args;
    const char16_t* message;
  };
  // Type mismatches, an unknown type and a format cut off after % raise with the whole format text
  // quoted. Running out of arguments gives a different message.
  const std::vector<Row> rows = {
      {"text for an integer", "%d", {"x"}, u"Format '%d' ungültig oder nicht kompatibel mit Argument"},
      {"float for an integer", "%d", {1.5}, u"Format '%d' ungültig oder nicht kompatibel mit Argument"},
      {"integer for a text", "%s", {1}, u"Format '%s' ungültig oder nicht kompatibel mit Argument"},
      {"unknown type", "%q", {1}, u"Format '%q' ungültig oder nicht kompatibel mit Argument"},
      {"specifier cut off", "abc %", {1}, u"Format 'abc %' ungültig oder nicht kompatibel mit Argument"},
      {"argument missing", "%s %s", {"a"}, u"Kein Argument für Format '%s %s'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      WideFormat(QString::fromUtf8(row.format), row.args);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf16(row.message));
    }
  }
}

TEST(WideCase, MapsEveryUnitToOneUnit) {
  // ß has no one-unit upper case and stays as it is, while dotless ı becomes I.
  EXPECT_EQ(WideUpperCase(QStringLiteral("straße äöü ı")), QStringLiteral("STRAßE ÄÖÜ I"));
  EXPECT_EQ(WideLowerCase(QStringLiteral("ÄÖÜ ABC")), QStringLiteral("äöü abc"));
  // Characters whose full mapping is longer take their one-unit simple mapping.
  EXPECT_EQ(WideLowerCase(QStringLiteral("\u0130STANBUL")), QStringLiteral("istanbul"));
  EXPECT_EQ(WideUpperCase(QStringLiteral("\u1F80\u1F97\u1FA7\u1FB3\u1FC3\u1FF3")),
            QStringLiteral("\u1F88\u1F9F\u1FAF\u1FBC\u1FCC\u1FFC"));
  // A character outside the basic plane is two units that have no case of their own.
  const QString deseret = QString::fromUcs4(U"\U00010428");
  EXPECT_EQ(WideUpperCase(deseret), deseret);
  EXPECT_EQ(WideUpperCase(QString()), QString());
}

TEST(WideCompare, ComparesCodeUnits) {
  struct Row {
    const char* name;
    QString a, b;
    int str, text;
  };
  // str is the expected sign from WideCompareStr and text the one from WideCompareText, and
  // results are exactly -1, 0 or 1. Ordering is by UTF-16 unit, so "B" (0x42) sorts before "a"
  // (0x61) case-sensitively but after it when case is ignored. "Ä" (0xC4) sorts after "Z".
  const std::vector<Row> rows = {
      {"equal", "abc", "abc", 0, 0},
      {"empty texts", "", "", 0, 0},
      {"prefix first", "ab", "abc", -1, -1},
      {"upper case before lower case", "B", "a", -1, 1},
      {"case differs only", "abc", "ABC", 1, 0},
      {"umlauts by their units", "Ä", "Z", 1, 1},
      // U+FF21 lies above the surrogates as a code unit, below a pair as a code point.
      {"units, not code points", QString(QChar(0xFF21)), QString::fromUcs4(U"\U00010000"), 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WideCompareStr(row.a, row.b), row.str);
    EXPECT_EQ(WideCompareStr(row.b, row.a), -row.str);
    EXPECT_EQ(WideCompareText(row.a, row.b), row.text);
  }
}

TEST(WideStringReplace, ReplacesLeftToRight) {
  struct Row {
    const char* name;
    const char *text, *old, *replacement;
    int flags;
    const char* expected;
  };
  // Matching resumes after each inserted replacement, so "aaa" with "aa" becomes "ba" and a
  // replacement containing the pattern is never matched again. An empty pattern leaves the text
  // unchanged.
  const std::vector<Row> rows = {
      {"first only", "aAaA", "a", "x", 0, "xAaA"},
      {"all, case-sensitive", "aAaA", "a", "x", rfReplaceAll, "xAxA"},
      {"all, ignoring case", "aAaA", "a", "x", rfReplaceAll | rfIgnoreCase, "xxxx"},
      {"no overlap", "aaa", "aa", "b", rfReplaceAll, "ba"},
      {"replacement holding the pattern", "abab", "ab", "abab", rfReplaceAll, "abababab"},
      {"empty pattern", "abc", "", "x", rfReplaceAll, "abc"},
      {"absent pattern", "abc", "z", "x", rfReplaceAll, "abc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WideStringReplace(row.text, row.old, row.replacement, row.flags), QString::fromUtf8(row.expected));
  }
}

TEST(Utf8, EncodesPairsAsFourBytesAndKeepsLoneSurrogates) {
  // Lone surrogates are encoded as three-byte sequences of their own instead of being rejected.
  // This lets a string with an unpaired low surrogate survive the round trip.
  EXPECT_EQ(WideToUtf8(QStringLiteral("a€")), QByteArray("a\xE2\x82\xAC"));
  EXPECT_EQ(WideToUtf8(QString::fromUcs4(U"\U0001F600")), QByteArray("\xF0\x9F\x98\x80"));
  EXPECT_EQ(WideToUtf8(QString(QChar(0xD800))), QByteArray("\xED\xA0\x80"));
  const QString mixed = QStringLiteral("Größe ") + QString::fromUcs4(U"\U0001F600") + QChar(0xDC00) + u'x';
  EXPECT_EQ(Utf8ToWide(WideToUtf8(mixed)), mixed);
}

TEST(Utf8, DecodesOrGivesNothingForDamagedSequences) {
  struct Row {
    const char* name;
    QByteArray bytes;
    QString expected;
  };
  // Each damaged row expects an empty result for the whole input, not a partial decode. A
  // surrogate pair written as two three-byte sequences is joined back into one character.
  const std::vector<Row> rows = {
      {"ASCII", "abc", "abc"},
      {"empty", "", ""},
      {"two and three bytes", "\xC3\xA4\xE2\x82\xAC", QStringLiteral("ä€")},
      {"four bytes", "\xF0\x9F\x98\x80", QString::fromUcs4(U"\U0001F600")},
      {"surrogates in their own sequences", "\xED\xA0\xBD\xED\xB8\x80", QString::fromUcs4(U"\U0001F600")},
      {"missing continuation byte", "ab\xE2\x82", ""},
      {"wrong continuation byte", "\xE2\x41\xAC", ""},
      {"continuation byte without lead", "a\x80", ""},
      {"no sequence starts with FF", "\xFF", ""},
      // Overlong forms would carry "/" or U+0000 past a filter that looks at the bytes.
      {"overlong slash in two bytes", "a\xC0\xAF", ""},
      {"overlong slash in three bytes", "a\xE0\x80\xAF", ""},
      {"overlong U+0000", "a\xC0\x80", ""},
      {"overlong with lead C1", "\xC1\xBF", ""},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", ""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", ""},
      {"least two-byte form", "\xC2\x80", QString(QChar(0x80))},
      {"least three-byte form", "\xE0\xA0\x80", QString(QChar(0x800))},
      {"least four-byte form", "\xF0\x90\x80\x80", QString::fromUcs4(U"\U00010000")},
  };
  // The least-form rows sit just above the overlong ranges, so they must still decode.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf8ToWide(row.bytes), row.expected);
  }
}

TEST(WideToLowByteStr, KeepsTheLowByteOfEveryUnit) {
  // Each unit keeps only its low 8 bits, so 0x0141 becomes 0x41 ("A") and 0x20AC becomes 0xAC
  // rather than a replacement mark.
  EXPECT_EQ(WideToLowByteStr(QStringLiteral("A") + QChar(0x0141) + QChar(0x20AC)), QByteArray("AA\xAC"));
}

}  // namespace
