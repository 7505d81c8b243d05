/*
 * Checks parsing of dates, times and date-times under the German and English format settings.
 * Fields are read in the order the short date format gives, and blanks around the numbers are
 * allowed. A missing year means the current one, and two-digit years are expanded relative to
 * today. Bad text either makes TryStrToDate return false without touching its output, or makes the
 * Str* variants raise EConvertError.
 */
#include "foundation/base/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(SysUtilsStrToDate, ReadsDatesInTheOrderOfTheShortDateFormat) {
  const TFormatSettings german = GermanFormatSettings();
  const TFormatSettings english = EnglishFormatSettings();
  EXPECT_EQ(StrToDate(QStringLiteral("24.12.2019"), german), QDate(2019, 12, 24));
  EXPECT_EQ(StrToDate(QStringLiteral(" 1 . 2 . 2020 "), german), QDate(2020, 2, 1));
  EXPECT_EQ(StrToDate(QStringLiteral("12/24/2019"), english), QDate(2019, 12, 24));
  EXPECT_EQ(StrToDate(QStringLiteral("3.4"), german), QDate(QDate::currentDate().year(), 4, 3));
  TFormatSettings iso = english;
  iso.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
  iso.DateSeparator = QLatin1Char('-');
  EXPECT_EQ(StrToDate(QStringLiteral("2019-12-24"), iso), QDate(2019, 12, 24));

  // A two-digit year lies within the 50 years before the current one, or after it.
  const int year = QDate::currentDate().year();
  // For current year Y, the two digits of Y - 49 must expand back to Y - 49 and those of Y + 10
  // forward to Y + 10. For example, in 2025 "76" gives 1976 and "35" gives 2035.
  const int back = (year - 49) % 100;
  EXPECT_EQ(StrToDate(QStringLiteral("1.1.%1").arg(back, 2, 10, QLatin1Char('0')), german).year(), year - 49);
  EXPECT_EQ(StrToDate(QStringLiteral("1.1.%1").arg((year + 10) % 100, 2, 10, QLatin1Char('0')), german).year(), year + 10);

  QDate unchanged(2000, 1, 1);
  // Rejected inputs are empty text, trailing junk, 31 February, a lone number, the wrong separator
  // and an attached time.
  for (const char* bad : {"", "24.12.2019x", "31.2.2020", "24", "24/12/2019", "1.1.2020 10:00"})
    EXPECT_FALSE(TryStrToDate(QString::fromLatin1(bad), unchanged, german)) << bad;
  EXPECT_EQ(unchanged, QDate(2000, 1, 1));
  EXPECT_THROW(StrToDate(QStringLiteral("morgen"), german), EConvertError);
}

TEST(SysUtilsStrToDate, ReadsTimesAndDateTimes) {
  const TFormatSettings german = GermanFormatSettings();
  const TFormatSettings english = EnglishFormatSettings();
  EXPECT_EQ(StrToTime(QStringLiteral("13:05:09"), german), QTime(13, 5, 9));
  // A lone hour is accepted with zero minutes. AM/PM in either case turns 1 PM into 13 and 12 AM
  // into 0, and under German settings the decimal comma introduces milliseconds.
  EXPECT_EQ(StrToTime(QStringLiteral("7"), german), QTime(7, 0));
  EXPECT_EQ(StrToTime(QStringLiteral("1:05 PM"), english), QTime(13, 5));
  EXPECT_EQ(StrToTime(QStringLiteral("12:30 am"), english), QTime(0, 30));
  EXPECT_EQ(StrToTime(QStringLiteral("10:00:00,250"), german), QTime(10, 0, 0, 250));
  // "13:00 PM" is expected to fail, as are an hour of 24, minute 60 and a colon with nothing after
  // it.
  for (const char* bad : {"24:00", "13:00 PM", "10:60", "10:", "x"})
    EXPECT_THROW(StrToTime(QString::fromLatin1(bad), english), EConvertError) << bad;

  EXPECT_EQ(StrToDateTime(QStringLiteral("24.12.2019 18:30"), german), QDateTime(QDate(2019, 12, 24), QTime(18, 30)));
  EXPECT_EQ(StrToDateTime(QStringLiteral("24.12.2019"), german), QDateTime(QDate(2019, 12, 24), QTime(0, 0)));
  // A time on its own yields the date 30 December 1899.
  EXPECT_EQ(StrToDateTime(QStringLiteral("18:30"), german), QDateTime(QDate(1899, 12, 30), QTime(18, 30)));
  EXPECT_THROW(StrToDateTime(QStringLiteral("24.12.2019 Abend"), german), EConvertError);
  // What DateTimeToStr writes reads back.
  const QDateTime moment(QDate(2021, 3, 4), QTime(5, 6, 7));
  EXPECT_EQ(StrToDateTime(DateTimeToStr(moment, german), german), moment);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(moment, english), english), moment);
}

}  // namespace
