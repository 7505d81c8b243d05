/*
 * Checks the numeric and date conversions against tables of cases. These cover integer parsing
 * with signs, dollar and 0x hex and the 32-bit limits, and float parsing that accepts only the
 * settings' decimal separator. They also cover fifteen-digit general float output,
 * FormatDateTime's letter codes, and format settings that are swapped for a scope or built from a
 * Qt locale. Finally, ProgramArguments() must follow the application's command line unless a
 * ContextOverride supplies another list.
 */
#include "foundation/base/SysUtils.h"

#include "foundation/base/ApplicationContext.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <limits>
#include <vector>

namespace {

TEST(StrToInt, ReadsAsTheRunTimeLibraryReads) {
  struct Row {
    const char* name;
    const char* text;
    bool valid;
    int value;
  };
  // "$FFFFFFFF" fits in 32 bits and reads as -1, but nine hex digits overflow and fail. Decimal
  // text one above the largest int fails rather than wrapping. For every invalid row, StrToIntDef
  // must return the -99 fallback.
  const std::vector<Row> rows = {
      {"decimal", "42", true, 42},
      {"leading blanks and sign", "  -17", true, -17},
      {"plus sign", "+5", true, 5},
      {"dollar hexadecimal", "$FF", true, 255},
      {"0x hexadecimal", "0x1f", true, 31},
      {"hexadecimal wraps", "$FFFFFFFF", true, -1},
      {"largest", "2147483647", true, 2147483647},
      {"smallest", "-2147483648", true, std::numeric_limits<int>::min()},
      {"one above the largest", "2147483648", false, 0},
      {"nine hexadecimal digits", "$100000000", false, 0},
      {"trailing blank", "12 ", false, 0},
      {"empty", "", false, 0},
      {"lone minus", "-", false, 0},
      {"lone dollar", "$", false, 0},
      {"decimal point", "1.0", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int value = 0;
    EXPECT_EQ(TryStrToInt(row.text, value), row.valid);
    if (row.valid) {
      EXPECT_EQ(value, row.value);
    }
    EXPECT_EQ(StrToIntDef(row.text, -99), row.valid ? row.value : -99);
  }
  qint64 big = 0;
  EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), big));
  EXPECT_EQ(big, std::numeric_limits<qint64>::min());
  // One above the largest qint64 fails even though its negation parses.
  EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), big));
}

TEST(StrToInt, RaisesTheConversionError) {
  try {
    StrToInt(QStringLiteral("abc"));
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'abc' ist kein gültiger Integerwert"));
  }
  // Under English settings the comma is not a decimal separator, so "1,5" raises.
  EXPECT_THROW(StrToFloat(QStringLiteral("1,5"), EnglishFormatSettings()), EConvertError);
}

TEST(IntToHex, PadsAndShowsNegativesInTheirWidth) {
  EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
  // A negative 32-bit value ignores the requested width 2 and prints all 8 hex digits; the qint64
  // overload prints 16.
  EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(IntToHex(qint64(-1), 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

TEST(TryStrToFloat, AcceptsTheLocaleDecimalSeparatorOnly) {
  struct Row {
    const char* name;
    const char* text;
    bool valid;
    double value;
  };
  // German settings make the comma the separator. A point, thousands separators, infinity, NaN and
  // an exponent beyond the range of double are all rejected.
  const std::vector<Row> rows = {
      {"decimal comma", "3,5", true, 3.5},
      {"blanks around", " -2,5e3 ", true, -2500},
      {"leading separator", ",5", true, 0.5},
      {"point is no separator", "3.5", false, 0},
      {"exponent without digits", "1E", false, 0},
      {"separator alone", ",", false, 0},
      {"thousands separator", "1.234,5", false, 0},
      {"out of range", "1E400", false, 0},
      {"infinity", "INF", false, 0},
      {"not a number", "NAN", false, 0},
  };
  const TFormatSettings german = GermanFormatSettings();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double value = -1;
    EXPECT_EQ(TryStrToFloat(row.text, value, german), row.valid);
    if (row.valid) {
      EXPECT_DOUBLE_EQ(value, row.value);
    }
  }
}

TEST(FloatToStr, UsesTheGeneralFormatWithFifteenDigits) {
  struct Row {
    const char* name;
    double value;
    const char* expected;
  };
  // Up to 15 significant digits print in fixed notation, while values of 1E15 or more, or below
  // 1E-4, switch to scientific notation. 0.1 + 0.2 prints as 0,3 because its error lies beyond the
  // fifteenth digit.
  const std::vector<Row> rows = {
      {"zero", 0.0, "0"},
      {"negative zero", -0.0, "0"},
      {"fraction", -2.5, "-2,5"},
      {"binary noise rounded away", 0.1 + 0.2, "0,3"},
      {"fifteen significant digits", 1.0 / 3.0, "0,333333333333333"},
      {"largest fixed", 999999999999999.0, "999999999999999"},
      {"1E15 is scientific", 1e15, "1E15"},
      {"rounded to fifteen digits", 123456789012345678.0, "1,23456789012346E17"},
      {"smallest fixed", 0.0001, "0,0001"},
      {"below 1E-4 is scientific", 0.00005, "5E-5"},
      {"negative exponent", -1.5e-10, "-1,5E-10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FloatToStr(row.value, GermanFormatSettings()), QString::fromUtf8(row.expected));
  }
}

TEST(FormatDateTime, WritesTheLibraryNotation) {
  const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
  struct Row {
    const char* name;
    const char* format;
    bool german;
    const char* expected;
  };
  // In this notation "nn" is minutes and "mm" is months, except directly after an "h", where "mm"
  // also means minutes. "c" expands to short date plus long time, and "ddddd" to the short date
  // alone.
  const std::vector<Row> rows = {
      {"log stamp", "yyyy-mm-dd hh:nn:ss", false, "2024-03-05 14:07:09"},
      {"m after h is the minute", "dd.mm.yyyy hh:mm", false, "05.03.2024 14:07"},
      {"date separator from the settings", "d/m/yy", true, "5.3.24"},
      {"names", "ddd dddd mmm mmmm", false, "Tue Tuesday Mar March"},
      {"German names", "dddd, d. mmmm", true, "Dienstag, 5. März"},
      {"twelve-hour clock", "h:nn am/pm|h:nn A/P", false, "2:07 pm|2:07 P"},
      {"milliseconds and quoted text", "'at' hh\"h\" zzz", false, "at 14h 045"},
      {"short date and long time", "c", false, "3/5/2024 2:07:09 PM"},
      {"German short date and long time", "c", true, "05.03.2024 14:07:09"},
      {"nested short date", "ddddd", true, "05.03.2024"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TFormatSettings settings = row.german ? GermanFormatSettings() : EnglishFormatSettings();
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(row.format), t, settings), QString::fromUtf8(row.expected));
  }
  // A midnight time is left out, so only the date prints.
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), GermanFormatSettings()),
            QStringLiteral("05.03.2024"));
}

TEST(FormatSettings, ScopeRestoresThePreviousSettings) {
  const QChar before = FormatSettings().DecimalSeparator;
  {
    // The scope installs German settings as the global ones and restores the previous ones when it
    // ends. In between, the FloatToStr overload without settings follows them.
    TFormatSettingsScope scope(GermanFormatSettings());
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
  }
  EXPECT_EQ(FormatSettings().DecimalSeparator, before);
}

TEST(FormatSettings, FollowsAQtLocale) {
  const TFormatSettings german = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(german.DecimalSeparator, u',');
  EXPECT_EQ(german.ThousandSeparator, u'.');
  EXPECT_EQ(german.DateSeparator, u'.');
  // The locale's patterns come out in library notation, with months as mm and minutes as nn.
  EXPECT_EQ(german.ShortDateFormat, QStringLiteral("dd.mm.yy"));
  EXPECT_EQ(german.LongTimeFormat, QStringLiteral("hh:nn:ss"));
  EXPECT_EQ(german.PrimaryLanguageId, 7);
  EXPECT_EQ(FloatToStrF(-5.5, TFloatFormat::ffCurrency, 18, 2, german), QStringLiteral("-5,50 €"));
  const TFormatSettings c = FormatSettingsFromLocale(QLocale::c());
  // The C locale gives the same short date format as the English settings.
  EXPECT_EQ(c.ShortDateFormat, EnglishFormatSettings().ShortDateFormat);
}

TEST(ProgramArguments, AreTheApplicationsUnlessTheContextHoldsOthers) {
  // mid(1) drops the program path, so ProgramArguments() holds only the arguments after it.
  const QStringList own = QCoreApplication::arguments().mid(1);
  EXPECT_EQ(ProgramArguments(), own);
  {
    const QStringList handedOn{QStringLiteral("-a"), QStringLiteral("b")};
    // The override stores a pointer to handedOn, which lives exactly as long as the override's
    // block.
    ContextOverride commandLine({.programArguments = &handedOn});
    EXPECT_EQ(ProgramArguments(), handedOn);
  }
  EXPECT_EQ(ProgramArguments(), own);
}

}  // namespace
