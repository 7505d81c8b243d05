#pragma once
// The run-time library's exception classes that the system raises and catches by kind, and its
// format settings with the number, date and command-line conversions built on them.
//
// Every exception keeps its message as UTF-16 text; what() gives it as UTF-8. The constructor
// records the call stack, so that the fail log can write where an exception was raised.

#include "platform/Error.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <string>
#include <vector>

class Exception : public std::exception {
 public:
  explicit Exception(const QString& message, int helpContext = 0);
  ~Exception() override = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const char* what() const noexcept override { return utf8_.c_str(); }

  // The message as UTF-16 text.
  const QString& Message() const { return message_; }
  // Replaces the message, so that a handler can add what it knows before it raises the
  // exception again (the database facade adds the record that failed to insert).
  void SetMessage(const QString& message);
  // The message converted to the system code page (Windows-1252); characters outside it are '?'.
  QByteArray AnsiMessage() const;
  int HelpContext() const { return helpContext_; }
  // The call stack at construction, one frame a line, innermost first.
  QStringList StackTrace() const;

 private:
  QString message_;
  std::string utf8_;
  int helpContext_ = 0;
  std::vector<void*> frames_;  // symbolised only when the stack trace is asked for
};

// Declares a class of the tree with the base's constructor.
#define ORL_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  };

// Silent exception: aborts an operation without showing or logging anything.
ORL_DECLARE_EXCEPTION(EAbort, Exception)
ORL_DECLARE_EXCEPTION(EConvertError, Exception)
ORL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ORL_DECLARE_EXCEPTION(EListError, Exception)
ORL_DECLARE_EXCEPTION(ERegistryError, Exception)
ORL_DECLARE_EXCEPTION(EOSError, Exception)
ORL_DECLARE_EXCEPTION(EStreamError, Exception)
ORL_DECLARE_EXCEPTION(EFilerError, EStreamError)
ORL_DECLARE_EXCEPTION(EReadError, EFilerError)
ORL_DECLARE_EXCEPTION(EWriteError, EFilerError)
ORL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
ORL_DECLARE_EXCEPTION(EFCreateError, EStreamError)

// Raises EAbort with an empty message (the run-time library's Abort).
[[noreturn]] void Abort();

// The exception for a platform call on subject (a file name) that failed: "<subject>: <reason>".
Exception PlatformFailure(const QString& subject, const platform::Error& reason);

// ---------------------------------------------------------------------------------------------
// Format settings and conversions of the run-time library.
// ---------------------------------------------------------------------------------------------

// The locale-dependent settings of number, currency and date formatting. The process-wide
// instance (FormatSettings) starts from the system locale; on a machine with only the C locale it
// holds the English (United States) forms. Tests and callers that need a fixed form install one
// with TFormatSettingsScope. A default-constructed value holds the English forms.
struct TFormatSettings {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';
  // Date and time formats in the run-time library's notation (d, m, yy, h, n, s, AMPM ...).
  QString ShortDateFormat = QStringLiteral("M/d/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
  QString ShortTimeFormat = QStringLiteral("h:mm AMPM");
  QString LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  QString CurrencyString = QStringLiteral("$");
  quint8 CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  quint8 NegCurrFormat = 0;   // 0 "($1)" ... 15 "(1 $)", the sixteen forms of the Windows locale
  quint8 CurrencyDecimals = 2;
  std::array<QString, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<QString, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  std::array<QString, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};  // Sunday first
  std::array<QString, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // The locale's calendar type (1 Gregorian; 3, 4 and 5 the Japanese, Taiwanese and Korean era
  // calendars) and its primary language id (7 German, 9 English, 4 Chinese, 17 Japanese, 18 Korean).
  int CalendarType = 1;
  int PrimaryLanguageId = 9;
};

// The settings of an English (United States) and of a German (Germany) Windows locale.
TFormatSettings EnglishFormatSettings();
TFormatSettings GermanFormatSettings();
// The settings of a Qt locale; the C locale gives EnglishFormatSettings().
TFormatSettings FormatSettingsFromLocale(const QLocale& locale);

// The process-wide settings, used by every routine that takes no settings of its own. Like the
// run-time library's globals they belong to the user-interface thread.
TFormatSettings& FormatSettings();

// Installs settings for its lifetime and restores the previous ones afterwards.
class TFormatSettingsScope {
 public:
  explicit TFormatSettingsScope(const TFormatSettings& settings);
  ~TFormatSettingsScope();
  TFormatSettingsScope(const TFormatSettingsScope&) = delete;
  TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

 private:
  TFormatSettings saved_;
};

// German resource texts of the run-time library's conversion errors.
inline constexpr const char16_t* SInvalidInteger = u"'%1' ist kein gültiger Integerwert";
inline constexpr const char16_t* SInvalidFloat = u"'%1' ist kein gültiger Gleitkommawert";
inline constexpr const char16_t* SInvalidFormat = u"Format '%1' ungültig oder nicht kompatibel mit Argument";
inline constexpr const char16_t* SArgumentMissing = u"Kein Argument für Format '%1'";

// Integers. Texts are read as the run-time library reads them: leading blanks, an optional sign,
// decimal digits or hexadecimal digits behind "$", "x" or "0x"; nothing may follow. Hexadecimal
// texts may use the full unsigned range and wrap ("$FFFFFFFF" is -1).
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
int StrToInt(const QString& text);  // EConvertError when invalid
qint64 StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int defaultValue);
qint64 StrToInt64Def(const QString& text, qint64 defaultValue);
QString IntToStr(qint64 value);
// Upper-case hexadecimal digits, at least `digits` of them; negative numbers in two's complement
// of their type's width.
QString IntToHex(int value, int digits);
QString IntToHex(qint64 value, int digits);

// Floating-point numbers. A text is blanks, an optional sign, digits with at most one decimal
// separator, an optional exponent ("E", "e", optional sign, digits) and blanks; no thousands
// separators. Infinity, NaN and out-of-range values are not numbers.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings = FormatSettings());
double StrToFloat(const QString& text, const TFormatSettings& settings = FormatSettings());  // EConvertError
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& settings = FormatSettings());

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The run-time library's float text: ffGeneral the shortest of fixed and scientific notation
// with `precision` significant digits ("1E15", "5E-5", "0.0001"); ffExponent "-d.dddE+ddd";
// ffFixed, ffNumber (with thousands separators) and ffCurrency with `digits` decimals. Rounding
// is half away from zero on the decimal digits. Infinity and NaN give "INF", "-INF" and "NAN".
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings = FormatSettings());
// ffGeneral with 15 significant digits.
QString FloatToStr(double value, const TFormatSettings& settings = FormatSettings());

// Dates and times in the run-time library's format notation: c d dd ddd dddd ddddd dddddd
// m mm mmm mmmm (minutes right after h or hh) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm
// e ee g gg, "/" and ":" for the separators, quoted literals.
QString FormatDateTime(const QString& format, const QDateTime& value,
                       const TFormatSettings& settings = FormatSettings());
// The short date and the long time; the time is left out at midnight.
QString DateTimeToStr(const QDateTime& value, const TFormatSettings& settings = FormatSettings());
QString DateToStr(const QDate& value, const TFormatSettings& settings = FormatSettings());
QString TimeToStr(const QTime& value, const TFormatSettings& settings = FormatSettings());

// German resource texts of the run-time library's date conversion errors.
inline constexpr const char16_t* SInvalidDate = u"'%1' ist kein gültiges Datum";
inline constexpr const char16_t* SInvalidTime = u"'%1' ist keine gültige Zeit";
inline constexpr const char16_t* SInvalidDateTime = u"'%1' ist kein gültiges Datum und Zeit";

// Dates and times read as the run-time library reads them. A date is two or three numbers
// separated by the date separator, in the order of the short date format (day, month and year
// for "dd.MM.yyyy"; a missing year is the current one, a year of at most two digits lies within
// 50 years of the current one). A time is hours, optionally ":" minutes, ":" seconds and
// decimal separator milliseconds, with an optional AM/PM before or after it. A date and time is
// a date with an optional time behind it, or a time alone (on 1899-12-30). Blanks around the
// parts are allowed, nothing else may follow. The StrTo forms raise EConvertError.
bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& settings = FormatSettings());
bool TryStrToTime(const QString& text, QTime& value, const TFormatSettings& settings = FormatSettings());
bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& settings = FormatSettings());
QDate StrToDate(const QString& text, const TFormatSettings& settings = FormatSettings());
QTime StrToTime(const QString& text, const TFormatSettings& settings = FormatSettings());
QDateTime StrToDateTime(const QString& text, const TFormatSettings& settings = FormatSettings());

// The program's arguments (the run-time library's ParamStr 1 to ParamCount, the program itself
// not included): the running application's arguments unless the application context holds
// others (ApplicationContext.h).
QStringList ProgramArguments();
