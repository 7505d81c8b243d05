/*
 * Tests the string helpers: code page 1252 and 850 conversions, cutting and searching texts with
 * 1-based positions, character specs and wildcard matching, number parsing and formatting, byte
 * sizes, hex texts and streams, era date formats, date stamps, GUID texts, QVariant to text, and
 * command-line switch lookup. Most tests are tables walked with SCOPED_TRACE, so a failure names
 * its row. Tests that depend on locale install German or English settings with a
 * TFormatSettingsScope for the block it lives in. The switch test replaces the program arguments
 * with a ContextOverride.
 */
#include "foundation/base/_4string.h"

#include "foundation/base/ApplicationContext.h"

#include <gtest/gtest.h>

#include <QObject>

#include <limits>
#include <vector>

namespace {

// A row holds a byte and the character it converts to; the table is read in both directions.
TEST(Cp1252, ConvertsBothWaysIncludingTheHighControls) {
  struct Row { unsigned char byte; char16_t wide; };
  // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 control with the same number, so every
  // byte has a character and these round-trip.
  for (const Row row : {Row{0x41, u'A'}, Row{0x80, u'\u20AC'}, Row{0x8A, u'\u0160'}, Row{0x9F, u'\u0178'},
                        Row{0x81, u'\u0081'}, Row{0x8D, u'\u008D'}, Row{0x8F, u'\u008F'}, Row{0x90, u'\u0090'},
                        Row{0x9D, u'\u009D'}, Row{0xA0, u'\u00A0'}, Row{0xFF, u'\u00FF'}, Row{0x00, u'\0'}}) {
    EXPECT_EQ(Cp1252CharToWide(row.byte), QChar(row.wide)) << int(row.byte);
    EXPECT_EQ(static_cast<unsigned char>(WideCharToCp1252(QChar(row.wide))), row.byte) << int(row.byte);
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // U+0080 and U+009F have no byte, because 0x80 and 0x9F hold € and Ÿ; they fall back to '?', as
  // do Cyrillic and other characters outside the page.
  for (const char16_t wide : {u'\u0080', u'\u009F', u'\u0416', u'\u20AD', u'\uFFFF'})
    EXPECT_EQ(WideCharToCp1252(QChar(wide)), '?') << int(wide);
  EXPECT_EQ(WideToCp1252(QStringLiteral("Größe €5 Ж")), QByteArray("Gr\xF6\xDF" "e \x80" "5 ?"));
  EXPECT_EQ(Cp1252ToWide(QByteArray("Gr\xF6\xDF" "e \x80" "5")), QStringLiteral("Größe €5"));
  // An embedded NUL is converted rather than taken as the end: three bytes give three characters.
  EXPECT_EQ(Cp1252ToWide(QByteArray("a\0b", 3)).size(), 3);
}

}  // namespace

namespace {

TEST(OemCodePage, ConvertsThroughCodePage850) {
  // The umlauts and ß move between their 1252 and 850 codes.
  EXPECT_EQ(AnsiToOem(QByteArray("abc \xE4\xF6\xFC\xDF")), QByteArray("abc \x84\x94\x81\xE1"));
  EXPECT_EQ(OemToAnsi(QByteArray("abc \x84\x94\x81\xE1")), QByteArray("abc \xE4\xF6\xFC\xDF"));
  EXPECT_EQ(AnsiToOem(QByteArray("\x80")), QByteArray("?"));  // no euro sign in 850
  EXPECT_EQ(OemToAnsi(QByteArray("\xB0")), QByteArray("?"));  // nor box drawing in 1252
  // Every byte has its character: the names of a DOS archiver, box drawing and all.
  EXPECT_EQ(OemToWide(QByteArray("\x9A" "bersicht \x9D" "12 \xE1\xB0\xFF\0", 18)), QStringLiteral("Übersicht Ø12 ß░\u00A0") + QChar(0));
}

// TextBefore gives an empty text and TextAfter the whole text when the separator is missing.
// ExtractField counts from 1, treats 0 as 1 and gives an empty text for a field past the end.
TEST(TextPieces, CutTextsAsTheRoutinesDefine) {
  struct Row {
    const char* name;
    QString actual;
    QString expected;
  };
  // RemoveSubText repeats until the part no longer appears, so "xaabbx" loses "ab" twice. PadLeft
  // never cuts a longer text. CapitalizeWords upper-cases a letter after a non-letter and lowers
  // the rest, while digits join words, so "2ND" becomes "2nd" and "o'neil" becomes "O'Neil".
  const std::vector<Row> rows = {
      {"TextBefore", TextBefore("key=value=x", u'='), "key"},
      {"TextBefore absent", TextBefore("key", u'='), ""},
      {"TextAfter", TextAfter("key=value=x", u'='), "value=x"},
      {"TextAfter absent", TextAfter("key", u'='), "key"},
      {"ExtractField 2", ExtractField("a;b;c", 2, u';'), "b"},
      {"ExtractField last runs to the end", ExtractField("a;b;c", 3, u';'), "c"},
      {"ExtractField 4 beyond the fields", ExtractField("a;b;c", 4, u';'), ""},
      {"ExtractField 0 is the first", ExtractField("a;b;c", 0, u';'), "a"},
      {"LeftText", LeftText("abcdef", 2), "ab"},
      {"LeftText longer", LeftText("ab", 5), "ab"},
      {"RightText", RightText("abcdef", 2), "ef"},
      {"WideReplaceAll", WideReplaceAll("a-b-c", "-", "--"), "a--b--c"},
      {"RemoveSubText again and again", RemoveSubText("xaabbx", "ab"), "xx"},
      {"RemoveSubText empty part", RemoveSubText("abc", ""), "abc"},
      {"RemoveWideChar", RemoveWideChar("a b c", u' '), "abc"},
      {"PadLeft", PadLeft("7", 3, '0'), "007"},
      {"PadLeft long text", PadLeft("1234", 3, '0'), "1234"},
      {"StripPrefix", StripPrefix("prefix.rest", "prefix."), "rest"},
      {"StripPrefix case-sensitive", StripPrefix("Prefix.rest", "prefix."), "Prefix.rest"},
      {"StripSuffix", StripSuffix("name.cfg", ".cfg"), "name"},
      {"JoinWithTab", JoinWithTab({"a", "b", ""}), "a\tb\t"},
      {"JoinTab3", JoinTab3("a", "b", "c"), "a\tb\tc"},
      {"CapitalizeWords path", CapitalizeWords("C:\\PROGRAM FILES\\DRAFTDESK\\DD.EXE"),
       "C:\\Program Files\\Draftdesk\\Dd.Exe"},
      {"CapitalizeWords digits join words", CapitalizeWords("2ND rOUND o'neil"), "2nd Round O'Neil"},
      {"BoolToWideStr", BoolToWideStr(true) + BoolToWideStr(false), "10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.actual, row.expected);
  }
}

// The limit is split between both ends: for 60 characters the first 25 and the last 25 are kept,
// then the whitespace at each cut is trimmed, leaving 22 'a' and 23 'z' around " ...... ". A limit
// of 4 keeps two characters from each end.
TEST(TextPieces, ShortenMiddleKeepsBothEndsTrimmed) {
  const QString text = QStringLiteral("0123456789012345678901234567890123456789012345678X");  // 50
  EXPECT_EQ(ShortenMiddle50(text), text);
  const QString sixty = QString(22, u'a') + QStringLiteral("   ") + QString(10, u'm') + QStringLiteral("\t ") +
                        QString(23, u'z');
  ASSERT_EQ(sixty.size(), 60);
  EXPECT_EQ(ShortenMiddle50(sixty), QString(22, u'a') + QStringLiteral(" ...... ") + QString(23, u'z'));
  EXPECT_EQ(ShortenMiddle(QStringLiteral("abcdefg"), 4), QStringLiteral("ab ...... fg"));
}

// Positions are 1-based, with 0 for not found, and occurrences may overlap, so "aa" in "aaa" last
// starts at 2 and is counted twice. AnsiPosFrom starts at the given position and treats 0 like 1.
TEST(TextSearches, FindOverlappingOccurrences) {
  EXPECT_EQ(LastPos("aa", "aaa"), 2);
  EXPECT_EQ(LastPos("x", "aaa"), 0);
  EXPECT_EQ(LastPos("", "aaa"), 0);
  EXPECT_EQ(CountSubText("aa", "aaa"), 2);
  EXPECT_EQ(CountSubText("ab", "abcabc"), 2);
  EXPECT_EQ(AnsiPosFrom("b", "abcabc", 3), 5);
  EXPECT_EQ(AnsiPosFrom("b", "abcabc", 0), 2);
  EXPECT_EQ(AnsiPosFrom("z", "abcabc", 1), 0);
  EXPECT_TRUE(StartsWithText("abc", ""));
  EXPECT_TRUE(EndsWithText("abc", "bc"));
  EXPECT_FALSE(EndsWithText("abc", "BC"));
  EXPECT_TRUE(ContainsLowerAZ("ABCx"));
  // Only ASCII a..z count as lower case; ä does not.
  EXPECT_FALSE(ContainsLowerAZ("ABC\u00E4"));
  EXPECT_TRUE(HasWildcards("a?"));
  // Gives the 0-based index of the first match, or -1 when there is none.
  EXPECT_EQ(WideStrIndexInArray("b", {"a", "b", "B"}), 1);
  EXPECT_EQ(WideStrIndexInArray("c", {"a", "b"}), -1);
  // An empty list counts as all empty.
  EXPECT_TRUE(AllEmptyInArray({}));
  EXPECT_FALSE(AllEmptyInArray({"", "x"}));

  QByteArray text("a.b.c");
  // AnsiReplaceVar changes the array in place, and the inserted ".." is not searched again, so
  // each dot is doubled once.
  AnsiReplaceVar(text, ".", "..");
  EXPECT_EQ(text, QByteArray("a..b..c"));
  EXPECT_EQ(AnsiReplaceAll("aaa", "a", "ab"), QByteArray("ababab"));
}

TEST(TextSearches, SplitKeyTabReportsAMissingTab) {
  QString key, text;
  EXPECT_TRUE(SplitKeyTab("k\tv\tw", key, text));
  EXPECT_EQ(key, "k");
  EXPECT_EQ(text, "v\tw");
  // On a missing tab the whole text goes to key, text gets the fixed marker "Invalid String", and
  // the call returns false.
  EXPECT_FALSE(SplitKeyTab("only", key, text));
  EXPECT_EQ(key, "only");
  EXPECT_EQ(text, "Invalid String");
}

// One or two characters list members, three or four form a range when they hold ".." ("..m" from
// U+0001, "m.." to U+FFFF, "0..9") and otherwise list members, and longer specs list members. An
// empty spec matches nothing.
TEST(CharMatchesSpecs, ReadsEachSpecForm) {
  struct Row {
    const char* name;
    QString spec;
    char16_t c;
    bool matches;
  };
  const std::vector<Row> rows = {
      {"empty spec", "", u'a', false},
      {"one character", "a", u'a', true},
      {"two characters", "ab", u'b', true},
      {"range from U+0001", "..m", u'\u0001', true},
      {"range from U+0001, above", "..m", u'n', false},
      {"range to U+FFFF", "m..", u'\uFFFF', true},
      {"range to U+FFFF, below", "m..", u'l', false},
      {"three characters", "a.b", u'.', true},
      {"range", "0..9", u'5', true},
      {"range, outside", "0..9", u'a', false},
      {"four characters", "abcd", u'd', true},
      {"long spec", "aeiou", u'o', true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CharMatchesSpec(QChar(row.c), row.spec), row.matches);
  }
  // CharMatchesSpecs is true when any spec matches and false for an empty list.
  EXPECT_TRUE(CharMatchesSpecs(u'5', {"a", "0..9"}));
  EXPECT_FALSE(CharMatchesSpecs(u'x', {}));
  // LastCharPos gives the 1-based position of the last matching character, 4 for '2' in "a1b2c",
  // and 0 when there is none.
  EXPECT_EQ(LastCharPos("0..9", "a1b2c"), 4);
  EXPECT_EQ(LastCharPos("0..9", "abc"), 0);
}

// caseMode 0 compares exactly, while 1 upper-cases before comparing. Without exactEnd the pattern
// only has to match the start of the text, and with it the whole text. An empty pattern matches
// only an empty text.
TEST(WildcardMatch, MatchesStarsAndQuestionMarks) {
  struct Row {
    const char* name;
    const char* text;
    const char* pattern;
    int caseMode;
    bool exactEnd;
    bool matches;
  };
  const std::vector<Row> rows = {
      {"question mark, beginning only", "abcdef", "ab?d", 0, false, true},
      {"star, trailing star added", "abcz1", "a*z", 0, false, true},
      {"case-sensitive", "abc", "Ab", 0, false, false},
      {"case mode 1 upper-cases", "abc", "Ab", 1, false, true},
      {"empty pattern, empty text", "", "", 0, false, true},
      {"empty pattern, any text", "a", "", 0, false, false},
      {"exact end", "abcz1", "a*z", 0, true, false},
      {"exact end, matching", "abcz", "a*z", 0, true, true},
      {"star matches nothing", "az", "a*z", 0, true, true},
      {"double stars", "abc", "a**c", 0, true, true},
      {"question mark needs a character", "ab", "ab?", 0, true, false},
      {"star backtracks", "aXbXc", "a*b*c", 0, true, true},
      {"many stars stay fast", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*b", 0, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WildcardMatch(row.text, row.pattern, row.caseMode, row.exactEnd), row.matches);
  }
}

// German settings are active, so the rows show that the output uses a dot regardless of locale.
// Values print with at most 15 significant digits, in fixed form from 0.0001 up to below 1E15 and
// with an exponent otherwise, and each result must parse again.
TEST(Numbers, WriteFloatsForFilesWithADot) {
  const TFormatSettingsScope german(GermanFormatSettings());
  struct Row {
    const char* name;
    double value;
    const char* expected;
  };
  const std::vector<Row> rows = {
      {"fraction", 0.1, "0.1"},
      {"negative", -2.5, "-2.5"},
      {"integer", 100.0, "100"},
      {"zero", 0.0, "0"},
      {"no binary noise", 0.1 + 0.2, "0.3"},
      {"largest fixed", 999999999999999.0, "999999999999999"},
      {"1E15", 1e15, "1E15"},
      {"small", 0.00005, "5E-5"},
      {"smallest fixed", 0.0001, "0.0001"},
      {"fifteen digits", 2.0 / 3.0, "0.666666666666667"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FloatToWideStrDot(row.value), QString::fromUtf8(row.expected));
    double back = 0;
    EXPECT_TRUE(TryDotTextToFloat(FloatToWideStrDot(row.value), back));
  }
}

// A comma and a dot are each accepted as the decimal separator, but a text holding both fails. On
// failure TryDotTextToFloat sets value to 0 and DotTextToFloat returns 0 instead of raising;
// infinity text is refused.
TEST(Numbers, ReadFloatsWithADotOrAComma) {
  const TFormatSettingsScope german(GermanFormatSettings());
  struct Row {
    const char* name;
    const char* text;
    bool valid;
    double value;
  };
  const std::vector<Row> rows = {
      {"comma", "3,5", true, 3.5},
      {"dot", "3.5", true, 3.5},
      {"exponent", "-1.5E-3", true, -0.0015},
      {"thousands separator", "1,234.5", false, 0},
      {"empty", "", false, 0},
      {"text", "abc", false, 0},
      {"infinity", "inf", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double value = -1;
    EXPECT_EQ(TryDotTextToFloat(row.text, value), row.valid);
    EXPECT_DOUBLE_EQ(value, row.value);
    EXPECT_DOUBLE_EQ(DotTextToFloat(row.text), row.value);
  }
}

TEST(Numbers, TestAndWriteIntegers) {
  struct Row {
    const char* text;
    bool signedDigits;
    bool integer;
  };
  // IsSignedDigitsText accepts a leading minus followed by digits, even a lone "-", and rejects
  // empty text, a trailing sign, a space or '$'. IsIntegerText also requires a 32-bit value, so
  // "-2147483648" passes and "99999999999" fails.
  for (const Row& row : {Row{"007", true, true}, Row{"-", true, false}, Row{"-12", true, true},
                         Row{"99999999999", true, false}, Row{"-2147483648", true, true}, Row{"", false, false},
                         Row{"1-", false, false}, Row{" 1", false, false}, Row{"$1", false, false}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(IsSignedDigitsText(row.text), row.signedDigits);
    EXPECT_EQ(IsIntegerText(row.text), row.integer);
  }
  // Groups of three are separated by '.', and the sign stays in front.
  EXPECT_EQ(IntToGroupedText(1234567), "1.234.567");
  EXPECT_EQ(IntToGroupedText(123), "123");
  EXPECT_EQ(IntToGroupedText(1000), "1.000");
  EXPECT_EQ(IntToGroupedText(-1234), "-1.234");
  // PercentText truncates, so 2 of 3 gives 66%. A total of 0 acts like 1, giving 700% for 7, and
  // two billion over two billion still gives 100%.
  EXPECT_EQ(PercentText(2, 3), "66%");
  EXPECT_EQ(PercentText(29, 100), "29%");
  EXPECT_EQ(PercentText(7, 0), "700%");
  EXPECT_EQ(PercentText(2000000000, 2000000000), "100%");
  // An optional '$' prefix is accepted, and invalid or empty text gives 0.
  EXPECT_EQ(HexTextToInt("FF"), 255);
  EXPECT_EQ(HexTextToInt("$1a"), 26);
  EXPECT_EQ(HexTextToInt("zz"), 0);
  EXPECT_EQ(HexTextToInt(""), 0);
}

// Sizes are divided by powers of 1024 and shown with three significant digits: two decimals below
// 10, one below 100 and none below 1000. For example, 1152 / 1024 = 1.125 rounds to 1.13, and
// 10235 / 1024 = 9.9951 already gives 10.0. A value that would round to 1000 moves up a unit, so
// 1023488 / 1024 = 999.5 shows as 0.98 MB. Negative counts, including the minimum, show their
// magnitude; German only changes the decimal separator.
TEST(FormatByteSize, KeepsThreeSignificantDigitsAroundEveryUnit) {
  struct Row {
    const char* name;
    qint64 count;
    const char* english;
    const char* german;
  };
  const std::vector<Row> rows = {
      {"zero", 0, "0 B", "0 B"},
      {"bytes", 999, "999 B", "999 B"},
      {"1000 bytes", 1000, "0.98 KB", "0,98 KB"},
      {"rounds half away", 1152, "1.13 KB", "1,13 KB"},
      {"one and a half", 1536, "1.50 KB", "1,50 KB"},
      {"last with two decimals", 10234, "9.99 KB", "9,99 KB"},
      {"first with one decimal", 10235, "10.0 KB", "10,0 KB"},
      {"last with one decimal", 102348, "99.9 KB", "99,9 KB"},
      {"first without decimals", 102349, "100 KB", "100 KB"},
      {"last kilobytes", 1023487, "999 KB", "999 KB"},
      {"first megabytes", 1023488, "0.98 MB", "0,98 MB"},
      {"megabytes, two decimals", 10480517, "9.99 MB", "9,99 MB"},
      {"megabytes, one decimal", 10480518, "10.0 MB", "10,0 MB"},
      {"megabytes, last with one decimal", 104805171, "99.9 MB", "99,9 MB"},
      {"megabytes, no decimals", 104805172, "100 MB", "100 MB"},
      {"last megabytes", 1048051711, "999 MB", "999 MB"},
      {"first gigabytes", 1048051712, "0.98 GB", "0,98 GB"},
      {"terabytes", 5LL << 40, "5.00 TB", "5,00 TB"},
      {"petabytes", 123LL << 50, "123 PB", "123 PB"},
      // Above 2^53 bytes the thresholds are still exact counts.
      {"petabytes, last with two decimals", 11253369568892026, "9.99 PB", "9,99 PB"},
      {"petabytes, first with one decimal", 11253369568892027, "10.0 PB", "10,0 PB"},
      {"petabytes, last with one decimal", 112533695688920268, "99.9 PB", "99,9 PB"},
      {"petabytes, first without decimals", 112533695688920269, "100 PB", "100 PB"},
      {"last petabytes", 1125336956889202687, "999 PB", "999 PB"},
      {"first exabytes", 1125336956889202688, "0.98 EB", "0,98 EB"},
      {"exabytes", 1LL << 60, "1.00 EB", "1,00 EB"},
      {"exabytes round half away", (1LL << 60) + (1LL << 57), "1.13 EB", "1,13 EB"},
      {"largest count", std::numeric_limits<qint64>::max(), "8.00 EB", "8,00 EB"},
      {"negative", -2048, "2.00 KB", "2,00 KB"},
      {"smallest count", std::numeric_limits<qint64>::min(), "8.00 EB", "8,00 EB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FormatByteSize(row.count, EnglishFormatSettings()), QString::fromUtf8(row.english));
    EXPECT_EQ(FormatByteSize(row.count, GermanFormatSettings()), QString::fromUtf8(row.german));
  }
}

// StrToHexText gives upper-case pairs. HexTextToAnsi turns an invalid pair into a zero byte and
// returns nothing for an odd number of digits.
TEST(HexText, ConvertsBytesAndStreams) {
  EXPECT_EQ(StrToHexText(QByteArray("\x00\xAB\x10", 3)), QByteArray("00AB10"));
  EXPECT_EQ(HexTextToAnsi("41zz42"), QByteArray("A\0B", 3));
  EXPECT_EQ(HexTextToAnsi("414"), QByteArray());
  EXPECT_EQ(HexTextToAnsi(""), QByteArray());

  // HexToStream writes from position 0, so Position is 3 afterwards; SetSize cuts the stream to
  // those bytes before StreamToHex reads it back.
  TMemoryStream stream;
  stream.WriteBuffer("old contents", 12);
  HexToStream("00FF417", stream);  // the odd last digit is ignored
  EXPECT_EQ(stream.Position(), 3);
  stream.SetSize(3);
  EXPECT_EQ(StreamToHex(stream), QByteArray("00FF41"));
  try {
    // An invalid digit raises EConvertError, whose message shows the pair with a '$' in front.
    HexToStream("0G", stream);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'$0G' ist kein gültiger Integerwert"));
  }
}

// Per the rows, calendar 1 leaves the format as it is except for the language marked Japanese,
// where the era letters are dropped. The other calendars turn "gg" or "GG" into "ggg" and each
// year letter y or Y into e.
TEST(Dates, ConvertEraFormatsByCalendarAndLanguage) {
  struct Row {
    const char* name;
    const char* format;
    int calendar;
    int language;
    const char* expected;
  };
  const std::vector<Row> rows = {
      {"Gregorian, German", "dd.MM.yyyy gg", 1, 7, "dd.MM.yyyy gg"},
      {"Japanese era calendar", "gg yy/MM/dd", 3, 17, "ggg ee/MM/dd"},
      {"era calendar, four-digit year", "GG yyyy", 4, 4, "ggg eeee"},
      {"era calendar, single year letter", "Y.M.d", 5, 18, "e.M.d"},
      {"Gregorian, Japanese drops the era", "gg yyyy/MM/dd", 1, 17, " yyyy/MM/dd"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ConvertEraDateFormat(row.format, row.calendar, row.language), QString::fromUtf8(row.expected));
  }
}

// InitShortDateFormat captures the short date format in force when it runs, here German. The stamp
// keeps using that captured format after the scope ends, while its time part follows the active
// English settings.
TEST(Dates, StampUsesTheShortDateOfTheStart) {
  {
    const TFormatSettingsScope german(GermanFormatSettings());
    InitShortDateFormat();
  }
  EXPECT_EQ(StartupShortDateFormat(), "dd.MM.yyyy");
  const TFormatSettingsScope english(EnglishFormatSettings());
  EXPECT_EQ(AppendDateTimeStamp("Backup", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
            "Backup (05.03.2024 2:07:09 PM)");
  // Building the stamp leaves the active settings unchanged.
  EXPECT_EQ(FormatSettings().ShortDateFormat, EnglishFormatSettings().ShortDateFormat);
}

// The text has no braces or dashes, and two calls must differ.
TEST(NewGuidText, GivesThirtyTwoUpperCaseHexDigits) {
  const QString a = NewGuidText();
  EXPECT_EQ(a.size(), 32);
  for (const QChar c : a) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << a.toStdString();
  EXPECT_NE(NewGuidText(), a);
}

// Null variants and object pointers give an empty text; a bool gives "True", and a double is
// formatted like FloatToStr.
TEST(VariantToWideStr, GivesNothingForNullAndObjects) {
  QObject object;
  EXPECT_EQ(VariantToWideStr(QVariant()), "");
  EXPECT_EQ(VariantToWideStr(QVariant::fromValue(&object)), "");
  EXPECT_EQ(VariantToWideStr(QVariant(42)), "42");
  EXPECT_EQ(VariantToWideStr(QVariant(QStringLiteral("text"))), "text");
  EXPECT_EQ(VariantToWideStr(QVariant(true)), "True");
  EXPECT_EQ(VariantToWideStr(QVariant(1.5)), FloatToStr(1.5));
}

// A switch is an argument starting with '-' or '/' whose rest starts with the name, compared
// without regard to case. The value is whatever follows the name in the first matching argument.
// An argument naming an existing path is not a switch.
TEST(CmdLineSwitch, TestsPrefixesWithoutRegardToCase) {
  struct Row {
    const char* name;
    QStringList arguments;
    const char* switchName;
    bool present;
    const char* value;
  };
  const std::vector<Row> rows = {
      {"slash, lower case", {"/language:fr", "-LANGUAGE:EN"}, "LANGUAGE:", true, "fr"},
      {"dash, upper case", {"x", "-LANGUAGE:EN"}, "LANGUAGE:", true, "EN"},
      {"present without value", {"-LANGUAGE:"}, "LANGUAGE:", true, ""},
      {"no leading dash or slash", {"LANGUAGE:EN"}, "LANGUAGE:", false, ""},
      {"lone dash", {"-"}, "LANGUAGE:", false, ""},
      {"prefix of a longer argument", {"-nostartscreen"}, "NOSTARTSCR", true, "een"},
      {"shorter than the name", {"-NOSTART"}, "NOSTARTSCR", false, ""},
      {"empty arguments skipped", {"", "-NOSINGLESTART"}, "NOSINGLESTART", true, ""},
      {"numeric argument", {"0"}, "NOSTARTSCR", false, ""},
      {"existing path is no switch", {"/tmp"}, "TMP", false, ""},
      {"missing path is a switch", {"/tmpx-missing-folder"}, "TMP", true, "x-missing-folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CmdLineSwitchPresent(row.switchName, row.arguments), row.present);
    EXPECT_EQ(CmdLineSwitchValue(row.switchName, row.arguments), QString::fromUtf8(row.value));
  }
  // Without an argument list the functions read the program arguments from the application
  // context, which ContextOverride replaces for this scope.
  const QStringList arguments{"-INSTALLPATH:/opt/x"};
  ContextOverride commandLine({.programArguments = &arguments});
  EXPECT_TRUE(CmdLineSwitchPresent("installpath:"));
  EXPECT_EQ(CmdLineSwitchValue("INSTALLPATH:"), "/opt/x");
}

}  // namespace
