/*
 * Implements the run-time library's exception class, its process-wide format settings and its
 * conversions between text and integers, floating-point numbers and dates. Number output goes
 * through floatToDecimal, which rounds a double to significant decimal digits, and then through
 * one of the builders for scientific, fixed, grouped or currency text. Date output runs a small
 * token interpreter over a format string, and date input uses a scanner that reads numbers and
 * separators in the order of the short date format. Each conversion takes its separators, names
 * and formats from a TFormatSettings; FormatSettings() holds one read once from the system locale.
 */
#include "foundation/base/SysUtils.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/CodePages.h"
#include "platform/StackTrace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Captures the stack while skipping one frame, and keeps a UTF-8 std::string of the message beside
// the QString.
Exception::Exception(const QString& message, int helpContext)
    : message_(message), utf8_(message.toStdString()), helpContext_(helpContext), frames_(platform::captureStackFrames(1)) {}

// Updates both copies; setting message_ alone would leave the UTF-8 copy stale.
void Exception::SetMessage(const QString& message) {
  message_ = message;
  utf8_ = message.toStdString();
}

// Characters that Windows-1252 lacks become '?'.
QByteArray Exception::AnsiMessage() const { return WideToCp1252(message_); }

// The frames captured at construction are turned into text only now, when asked for.
QStringList Exception::StackTrace() const { return platform::describeStackFrames(frames_); }

void Abort() { throw EAbort(QString()); }

// Builds the exception without throwing it: subject "open log" gives "open log: " followed by the
// platform's description.
Exception PlatformFailure(const QString& subject, const platform::Error& reason) {
  return Exception(subject + QStringLiteral(": ") + reason.description());
}

// ---------------------------------------------------------------------------------------------
// Format settings
// ---------------------------------------------------------------------------------------------

TFormatSettings EnglishFormatSettings() { return TFormatSettings(); }

// Starts from the English defaults and overwrites each field that differs; the day-half strings
// are emptied, and language id 7 is the value windowsPrimaryLanguage gives for German.
TFormatSettings GermanFormatSettings() {
  TFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  s.DateSeparator = u'.';
  s.TimeSeparator = u':';
  s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  s.LongDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
  s.ShortTimeFormat = QStringLiteral("hh:mm");
  s.LongTimeFormat = QStringLiteral("hh:mm:ss");
  s.TimeAMString.clear();
  s.TimePMString.clear();
  s.CurrencyString = QStringLiteral("€");
  // In currencyText these give "1 €" and "-1 €".
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  s.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  s.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  s.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  s.PrimaryLanguageId = 7;
  return s;
}

namespace {

// Qt's date-time notation to the run-time library's: M is the month, m the minute, H the
// 24-hour clock, AP the day half; the time zone ("t") has no counterpart and is dropped.
QString qtToDelphiDateFormat(const QString& qt) {
  // Example: "h:mm AP" gives "h:nn AMPM", and "HH:mm:ss t" gives "hh:nn:ss"; letters without a
  // rule, such as d and y, are copied.
  QString result;
  for (qsizetype i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    // Quoted text is copied through its closing quote with the single quotes turned into double
    // ones, so its letters are not converted; an unclosed quote runs to the end.
    if (c == u'\'') {
      const qsizetype end = qt.indexOf(u'\'', i + 1);
      const qsizetype stop = end < 0 ? qt.size() : end + 1;
      result += qt.mid(i, stop - i).replace(u'\'', u'"');
      i = stop - 1;
    } else if (c == u'M') {
      result += u'm';
    } else if (c == u'm') {
      result += u'n';
    } else if (c == u'H') {
      result += u'h';
    } else if (c == u'A' || c == u'a') {
      result += QStringLiteral("AMPM");
      // "AP" and a lone "A" both give one AMPM; a following P is consumed with it.
      if (i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p')) ++i;
    } else if (c == u't') {
      while (result.endsWith(u' ')) result.chop(1);
    } else {
      result += c;
    }
  }
  // Blanks left at either end are dropped, e.g. " hh:nn" from "t HH:mm".
  return result.trimmed();
}

// Windows primary language numbers for six languages; 0 for every other one.
int windowsPrimaryLanguage(QLocale::Language language) {
  switch (language) {
    case QLocale::Chinese: return 4;
    case QLocale::German: return 7;
    case QLocale::English: return 9;
    case QLocale::French: return 12;
    case QLocale::Japanese: return 17;
    case QLocale::Korean: return 18;
    default: return 0;
  }
}

}  // namespace

TFormatSettings FormatSettingsFromLocale(const QLocale& locale) {
  // The C locale gives the English defaults unchanged.
  if (locale.language() == QLocale::C) return EnglishFormatSettings();
  TFormatSettings s;
  // A separator must be one character; a locale whose separator text is empty or longer keeps '.'
  // or ','.
  const auto single = [](const QString& text, QChar fallback) { return text.size() == 1 ? text[0] : fallback; };
  s.DecimalSeparator = single(locale.decimalPoint(), u'.');
  s.ThousandSeparator = single(locale.groupSeparator(), u',');
  s.ShortDateFormat = qtToDelphiDateFormat(locale.dateFormat(QLocale::ShortFormat));
  s.LongDateFormat = qtToDelphiDateFormat(locale.dateFormat(QLocale::LongFormat));
  s.ShortTimeFormat = qtToDelphiDateFormat(locale.timeFormat(QLocale::ShortFormat));
  s.LongTimeFormat = qtToDelphiDateFormat(locale.timeFormat(QLocale::LongFormat));
  // The first non-letter of the converted short date format; when there is none, the default
  // stays.
  for (const QChar c : s.ShortDateFormat)
    if (!c.isLetter()) { s.DateSeparator = c; break; }
  // Blanks are passed over because a time format may hold one before the day half, as in "h:nn
  // AMPM".
  for (const QChar c : s.LongTimeFormat)
    if (!c.isLetter() && c != u' ') { s.TimeSeparator = c; break; }
  s.TimeAMString = locale.amText();
  s.TimePMString = locale.pmText();
  s.CurrencyString = locale.currencySymbol();
  // Where the symbol stands, read from the locale's own text of one unit.
  const QString one = locale.toCurrencyString(1.0, s.CurrencyString, 0);
  const bool before = one.startsWith(s.CurrencyString);
  // More than one character beside the symbol means a space stands between them: "1 €" has 3 > 1 +
  // 1.
  const bool spaced = one.size() > s.CurrencyString.size() + 1;
  // Bit 0 for a trailing symbol and bit 1 for a space: "$1" gives 0 and "1 €" gives 3, and
  // kNegativeForms then maps 3 to 8.
  s.CurrencyFormat = quint8((before ? 0 : 1) + (spaced ? 2 : 0));
  static constexpr quint8 kNegativeForms[] = {1, 5, 9, 8};  // "-$1", "-1$", "-$ 1", "-1 $"
  s.NegCurrFormat = kNegativeForms[s.CurrencyFormat];
  for (int m = 0; m < 12; ++m) {
    s.ShortMonthNames[m] = locale.monthName(m + 1, QLocale::ShortFormat);
    s.LongMonthNames[m] = locale.monthName(m + 1, QLocale::LongFormat);
  }
  for (int d = 0; d < 7; ++d) {
    const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday as 1 and Sunday as 7
    s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
    s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
  }
  s.PrimaryLanguageId = windowsPrimaryLanguage(locale.language());
  return s;
}

// One object for the whole process; an assignment to it, by a caller or by TFormatSettingsScope,
// changes every later conversion that reads it.
TFormatSettings& FormatSettings() {
  // Process-wide like the run-time library's globals; read from the locale on first use.
  static TFormatSettings settings = FormatSettingsFromLocale(QLocale::system());
  return settings;
}

// Saves a copy and installs settings; the destructor puts the copy back, so nested scopes have to
// end in reverse order, as locals do.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings& settings) : saved_(FormatSettings()) {
  FormatSettings() = settings;
}

TFormatSettingsScope::~TFormatSettingsScope() { FormatSettings() = saved_; }

// ---------------------------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------------------------

namespace {

// -1 for anything that is not an ASCII hexadecimal digit, full-width digits included.
int hexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

// Reads an integer of `bits` (32 or 64) bits as the run-time library's Val does.
bool readInteger(const QString& text, int bits, qint64& value) {
  // Accepted: leading spaces, an optional sign, an optional "$", "x", "X" or "0x" prefix, then at
  // least one digit and nothing after it, not even a space. E.g. "  -$1A" gives -26.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  bool hex = false;
  if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Empty text, and text that ends after the sign or prefix (such as "0x" alone), fail.
  if (i >= n) return false;
  quint64 magnitude = 0;
  if (hex) {
    // Testing magnitude against limit >> 4 before each shift keeps it within limit: at most eight
    // significant hexadecimal digits for 32 bits, since leading zeros leave it at 0.
    const quint64 limit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    for (; i < n; ++i) {
      const int d = hexDigitValue(text[i]);
      if (d < 0 || magnitude > (limit >> 4)) return false;
      magnitude = magnitude * 16 + quint64(d);
    }
    // The full unsigned range is accepted and wraps into the signed type.
    const qint64 signedValue = bits == 32 ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
    // E.g. "$FFFFFFFF" with 32 bits gives -1.
    value = negative ? -signedValue : signedValue;
    // Negation can leave the 32-bit range, so the value wraps again: "-$80000000" has magnitude
    // 2147483648, signed value -2147483648, negated 2147483648 and wrapped -2147483648.
    if (bits == 32) value = qint64(qint32(quint32(quint64(value))));
    return true;
  }
  // A negative value may go one further than a positive one: "-2147483648" is accepted,
  // "2147483648" fails.
  const quint64 maxMagnitude = bits == 32 ? (negative ? 2147483648ull : 2147483647ull)
                                          : (negative ? 9223372036854775808ull : 9223372036854775807ull);
  for (; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (u < u'0' || u > u'9') return false;
    const quint64 d = u - u'0';
    // Rejects before multiplying whenever magnitude * 10 + d would pass maxMagnitude, so the
    // unsigned value never overflows.
    if (magnitude > (maxMagnitude - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  // Negating in unsigned arithmetic lets the magnitude 2^63 become the smallest qint64 without
  // signed overflow.
  value = negative ? qint64(0ull - magnitude) : qint64(magnitude);
  return true;
}

}  // namespace

bool TryStrToInt(const QString& text, int& value) {
  qint64 v = 0;
  if (!readInteger(text, 32, v)) return false;
  // readInteger with 32 bits has already wrapped v into the int range.
  value = int(v);
  return true;
}

bool TryStrToInt64(const QString& text, qint64& value) { return readInteger(text, 64, value); }

int StrToInt(const QString& text) {
  int value = 0;
  // The message is SInvalidInteger with the text filled into its placeholder.
  if (!TryStrToInt(text, value)) throw EConvertError(QString::fromUtf16(SInvalidInteger).arg(text));
  return value;
}

qint64 StrToInt64(const QString& text) {
  qint64 value = 0;
  if (!TryStrToInt64(text, value)) throw EConvertError(QString::fromUtf16(SInvalidInteger).arg(text));
  return value;
}

int StrToIntDef(const QString& text, int defaultValue) {
  int value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

qint64 StrToInt64Def(const QString& text, qint64 defaultValue) {
  qint64 value = 0;
  return TryStrToInt64(text, value) ? value : defaultValue;
}

QString IntToStr(qint64 value) { return QString::number(value); }

// digits is a minimum: rightJustified pads but never cuts, so IntToHex(-1, 4) gives "FFFFFFFF" and
// IntToHex(255, 4) gives "00FF".
QString IntToHex(int value, int digits) {
  return QString::number(quint32(value), 16).toUpper().rightJustified(digits, u'0');
}

// The 64-bit form: IntToHex(qint64(-1), 4) gives sixteen F characters.
QString IntToHex(qint64 value, int digits) {
  return QString::number(quint64(value), 16).toUpper().rightJustified(digits, u'0');
}

// ---------------------------------------------------------------------------------------------
// Floating-point numbers
// ---------------------------------------------------------------------------------------------

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
  // Checked character by character, then handed to strtod in the C notation.
  std::string c;
  // Builds c in C notation, with '.' for the settings' decimal separator and 'e' for the exponent:
  // German "1,5E3" gives "1.5e3". Thousand separators are not accepted.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) c += char(text[i++].unicode());
  int mantissaDigits = 0;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') c += char(text[i++].unicode()), ++mantissaDigits;
  if (i < n && text[i] == settings.DecimalSeparator) {
    c += '.';
    ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') c += char(text[i++].unicode()), ++mantissaDigits;
  }
  // Needs a digit before or after the separator: "1," and ",5" pass, and "," alone fails.
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == u'E' || text[i] == u'e')) {
    c += 'e';
    ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) c += char(text[i++].unicode());
    int exponentDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') c += char(text[i++].unicode()), ++exponentDigits;
    // An E must be followed by digits, so "1E" fails.
    if (exponentDigits == 0) return false;
  }
  while (i < n && text[i] == u' ') ++i;
  // Only blanks may follow the number; "1.5x" fails.
  if (i != n) return false;
  errno = 0;
  const double parsed = std::strtod(c.c_str(), nullptr);
  // Infinity, NaN and overflow fail; underflow, where strtod also sets ERANGE but returns a value
  // no larger than 1, passes with that value.
  if (!std::isfinite(parsed) || (errno == ERANGE && std::fabs(parsed) > 1.0)) return false;
  value = parsed;
  return true;
}

double StrToFloat(const QString& text, const TFormatSettings& settings) {
  double value = 0;
  // Throws EConvertError with SInvalidFloat and the text.
  if (!TryStrToFloat(text, value, settings)) throw EConvertError(QString::fromUtf16(SInvalidFloat).arg(text));
  return value;
}

double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& settings) {
  double value = 0;
  return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

namespace {

// A number as decimal digits: value = 0.Digits * 10^Exponent. Zero has no digits.
struct DecimalNumber {
  bool negative = false;
  bool special = false;  // infinity or NaN; the text is in digits
  // The power of ten for 0.digits: 123 is "123" with exponent 3.
  int exponent = 0;
  // Holds no trailing zeros once floatToDecimal returns.
  std::string digits;
};

// The most significant digits any format shows; precision and digits are clamped to it.
constexpr int kMaxDigits = 18;
// A decimals value at or above this means no limit on the places behind the point.
constexpr int kNoDecimalLimit = 1 << 20;

// The value's decimal digits, first to 18 significant digits, then rounded half away from zero
// to `precision` significant digits and at most `decimals` places behind the point.
DecimalNumber floatToDecimal(double value, int precision, int decimals) {
  DecimalNumber result;
  if (std::isnan(value)) {
    result.special = true;
    result.digits = "NAN";
    return result;
  }
  if (std::isinf(value)) {
    result.special = true;
    result.digits = value < 0 ? "-INF" : "INF";
    return result;
  }
  if (value == 0) return result;
  char buffer[64];
  // Seventeen digits after the point: 123.0 prints "1.23000000000000000e+02", where buffer[0] is
  // the first digit and buffer[1] the point.
  std::snprintf(buffer, sizeof buffer, "%.*e", kMaxDigits - 1, std::fabs(value));
  std::string digits;
  digits += buffer[0];
  const char* p = buffer + 2;
  while (*p != 'e') digits += *p++;
  // The printed exponent is for d.ddd; one more gives it for 0.dddd, so 123.0 has exponent 3.
  const int exponent = std::atoi(p + 1) + 1;

  int keep = std::min(precision, kMaxDigits);
  // The places behind the point bound the digits kept: 1234.567 with 2 decimals keeps 4 + 2 = 6.
  if (decimals < kNoDecimalLimit) keep = std::min(keep, exponent + decimals);
  // Negative when the value lies wholly below the last place kept: 0.001 with 1 decimal has
  // exponent -2 and keep -1, and the result is zero.
  if (keep < 0) return result;
  // Half away from zero: only the first dropped digit decides, and the sign is added afterwards.
  const bool roundUp = keep < int(digits.size()) && digits[size_t(keep)] >= '5';
  digits.resize(size_t(keep));
  result.exponent = exponent;
  // The carry: 9.99 to 2 digits turns "99" into "00", then puts a 1 in front and drops the last
  // digit, giving "10" with exponent 2; once the trailing zero goes, that is 0.1 * 10^2 = 10.
  if (roundUp) {
    int i = keep - 1;
    while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
    if (i >= 0) {
      ++digits[size_t(i)];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      // keep 0 with a carry: 0.6 to 0 decimals has exponent 0 and keep 0, and rounding makes "1"
      // with exponent 1, the value 1.
      if (digits.empty()) digits = "1";
      ++result.exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // keep 0 without a carry, as with 0.4 to 0 decimals, leaves no digits: the plain zero, which is
  // not negative even for -0.4.
  if (digits.empty()) return DecimalNumber();
  result.digits = digits;
  result.negative = value < 0;
  return result;
}

// Pads the exponent's digits to minDigits, clamped to 0-4: exponent 3 with minDigits 2 and a plus
// sign gives "+03".
QString exponentText(int exponent, int minDigits, bool plusSign) {
  QString text;
  if (exponent < 0) text += u'-';
  else if (plusSign) text += u'+';
  return text + QString::number(std::abs(exponent)).rightJustified(std::clamp(minDigits, 0, 4), u'0');
}

// d.ddd...E+x with exactly `precision` digits (trailing zeros kept) or, for the general format,
// without trailing zeros and without a plus sign.
QString scientificText(const DecimalNumber& d, int precision, int expDigits, bool general, QChar point) {
  // Zero prints as "0" with exponent 0.
  std::string digits = d.digits.empty() ? std::string("0") : d.digits;
  // ffExponent pads to precision: 1.5 with precision 4 and expDigits 2 gives "1.500E+00".
  if (!general && int(digits.size()) < precision) digits.append(size_t(precision - int(digits.size())), '0');
  QString text = QString(QChar(digits[0]));
  if (digits.size() > 1) text += point + QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
  const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  return text + u'E' + exponentText(exponent, expDigits, !general);
}

// The integer part of a number with at most kMaxDigits digits before the point.
QString integerPart(const DecimalNumber& d, QChar thousands) {
  QString text;
  // Below 1 the integer part is "0"; otherwise there are exponent digits, with zeros past the
  // stored digits, so 1.2e5 gives "120000".
  if (d.exponent <= 0) {
    text = QStringLiteral("0");
  } else {
    for (int i = 0; i < d.exponent; ++i) text += QChar(i < int(d.digits.size()) ? d.digits[size_t(i)] : '0');
  }
  if (!thousands.isNull())
    for (qsizetype pos = text.size() - 3; pos > 0; pos -= 3) text.insert(pos, thousands);
  return text;
}

QString fractionPart(const DecimalNumber& d, int decimals) {
  QString text;
  for (int i = 0; i < decimals; ++i) {
    // Place i behind the point is digit exponent + i, and negative indexes are the zeros right
    // after the point: 0.05 has exponent -1 and gives "05" for 2 decimals.
    const int index = d.exponent + i;
    text += QChar(index >= 0 && index < int(d.digits.size()) ? d.digits[size_t(index)] : '0');
  }
  return text;
}

// Positive forms 0-3 and negative forms 0-15 by number; other values fall to the default cases,
// which with symbol "$" give "$1" and "($1)".
QString currencyText(const QString& amount, bool negative, const TFormatSettings& s) {
  const QString& c = s.CurrencyString;
  if (!negative) {
    switch (s.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + u' ' + amount;
      case 3: return amount + u' ' + c;
      default: return c + amount;
    }
  }
  switch (s.NegCurrFormat) {
    case 1: return u'-' + c + amount;
    case 2: return c + u'-' + amount;
    case 3: return c + amount + u'-';
    case 4: return u'(' + amount + c + u')';
    case 5: return u'-' + amount + c;
    case 6: return amount + u'-' + c;
    case 7: return amount + c + u'-';
    case 8: return u'-' + amount + u' ' + c;
    case 9: return u'-' + c + u' ' + amount;
    case 10: return amount + u' ' + c + u'-';
    case 11: return c + u' ' + amount + u'-';
    case 12: return c + u' ' + u'-' + amount;
    case 13: return amount + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + amount + u')';
    case 15: return u'(' + amount + u' ' + c + u')';
    default: return u'(' + c + amount + u')';
  }
}

}  // namespace

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings) {
  // Precision outside 1-18 is clamped, so 0 acts as 1.
  precision = std::clamp(precision, 1, kMaxDigits);
  const QChar point = settings.DecimalSeparator;
  switch (format) {
    case TFloatFormat::ffGeneral:
    case TFloatFormat::ffExponent: {
      // No limit on places: only precision bounds the digits.
      const DecimalNumber d = floatToDecimal(value, precision, kNoDecimalLimit);
      // NaN and the infinities print as "NAN", "INF" or "-INF" in every format.
      if (d.special) return QString::fromLatin1(d.digits.c_str());
      const QString sign = d.negative ? QStringLiteral("-") : QString();
      // For ffExponent, digits is the minimum number of exponent digits.
      if (format == TFloatFormat::ffExponent) return sign + scientificText(d, precision, digits, false, point);
      if (d.digits.empty()) return QStringLiteral("0");
      // Scientific when the integer digits exceed the precision or the value is below 0.0001:
      // 0.0001 prints "0.0001", and 0.00001 prints "1E-5" with digits 0.
      if (d.exponent > precision || d.exponent < -3) return sign + scientificText(d, precision, digits, true, point);
      // Fraction digits are the stored digits past the point: 12.5 has digits "125" and exponent
      // 2, so 1.
      const int fraction = std::max(0, int(d.digits.size()) - d.exponent);
      QString text = sign + integerPart(d, QChar());
      if (fraction > 0) text += point + fractionPart(d, fraction);
      return text;
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      // Here digits is the number of places behind the point, clamped to 0-18.
      digits = std::clamp(digits, 0, kMaxDigits);
      const DecimalNumber d = floatToDecimal(value, precision, digits);
      if (d.special) return QString::fromLatin1(d.digits.c_str());
      // E.g. 1e20 with precision 15 has exponent 21 and prints as "1E20".
      if (d.exponent > precision) {
        // More integer digits than the precision holds: scientific notation, as the library does.
        return (d.negative ? QStringLiteral("-") : QString()) + scientificText(d, precision, 0, true, point);
      }
      // ffFixed never groups; ffNumber and ffCurrency use the thousand separator.
      const QChar thousands = format == TFloatFormat::ffFixed ? QChar() : settings.ThousandSeparator;
      QString amount = integerPart(d, thousands);
      if (digits > 0) amount += point + fractionPart(d, digits);
      // currencyText places the sign itself, so amount carries none.
      if (format == TFloatFormat::ffCurrency) return currencyText(amount, d.negative, settings);
      return d.negative ? u'-' + amount : amount;
    }
  }
  return QString();
}

QString FloatToStr(double value, const TFormatSettings& settings) {
  // 15 significant digits in the general format: 1.0 / 3 gives "0.333333333333333".
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, settings);
}

// ---------------------------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------------------------

namespace {

// Interprets a format of the run-time library's tokens over one date and time. A run of the same
// letter, in either case, forms one token, and the length of the run picks the form.
class DateTimeFormatter {
 public:
  DateTimeFormatter(const QDateTime& value, const TFormatSettings& settings)
      : date_(value.date()), time_(value.time()), s_(settings) {}

  QString Format(const QString& format, int depth = 0) {
    QString out;
    // Nested formats (c, ddddd, t ...) refer to the settings' formats; a format that names
    // itself must not recurse without end.
    if (depth > 2) return out;
    // Remembers the last letter token so that M right after an H token, even across ':' or a
    // space, means minutes: "hh:mm" gives hour and minute, and "d/m" gives day and month.
    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
      const QChar starter = format[i];
      QChar token = starter.toUpper();
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      // Consumes the run of the starting letter, ignoring case, and returns its length: "yyyy"
      // gives 4 and leaves i after the run.
      const auto count = [&]() {
        qsizetype j = i + 1;
        while (j < n && format[j].toUpper() == starter.toUpper()) ++j;
        const int c = int(j - i);
        i = j;
        return c;
      };
      switch (token.unicode()) {
        case u'Y': {
          const int c = count();
          // One or two letters give the last two digits of the year, zero-padded; more letters
          // give four digits.
          out += c <= 2 ? number(date_.year() % 100, 2) : number(date_.year(), 4);
          break;
        }
        case u'M': {
          const int c = count();
          // m is the month without a leading zero and mm with one; mmm and mmmm are its names from
          // the settings.
          if (c <= 2) out += field(date_.month(), c, 2);
          else if (c == 3) out += s_.ShortMonthNames[size_t(date_.month() - 1)];
          else out += s_.LongMonthNames[size_t(date_.month() - 1)];
          break;
        }
        case u'D': {
          // ddddd and dddddd expand to the short and the long date format.
          const int c = count();
          // dayOfWeek runs from 1 for Monday to 7 for Sunday; % 7 maps Sunday to 0 for the name
          // arrays, which start with Sunday.
          const size_t weekday = size_t(date_.dayOfWeek() % 7);  // Sunday first
          if (c <= 2) out += field(date_.day(), c, 2);
          else if (c == 3) out += s_.ShortDayNames[weekday];
          else if (c == 4) out += s_.LongDayNames[weekday];
          else if (c == 5) out += Format(s_.ShortDateFormat, depth + 1);
          else out += Format(s_.LongDateFormat, depth + 1);
          break;
        }
        case u'E': {  // year of the era: the Gregorian calendar has one era
          const int c = count();
          // A single e writes the full year; more letters pad it to that width.
          out += c <= 1 ? QString::number(date_.year()) : number(date_.year(), c);
          break;
        }
        case u'G':  // era name: none for the Gregorian calendar
          count();
          break;
        case u'H': {
          const int c = count();
          int hour = time_.hour();
          // Checked from just after the hour run: 13:05 in "h:nn AMPM" gives "1:05" followed by
          // the PM string.
          if (twelveHourClock(format, i)) {
            hour %= 12;
            // Midnight and noon both read 12.
            if (hour == 0) hour = 12;
          }
          out += field(hour, c, 2);
          break;
        }
        case u'N':
          out += field(time_.minute(), count(), 2);
          break;
        case u'S':
          out += field(time_.second(), count(), 2);
          break;
        case u'Z':
          // Milliseconds: zz or more pad to three digits.
          out += field(time_.msec(), count(), 3);
          break;
        case u'T': {
          const int c = count();
          // t is ShortTimeFormat, and tt or longer is LongTimeFormat.
          out += Format(c == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, depth + 1);
          break;
        }
        case u'C':
          count();
          out += Format(s_.ShortDateFormat, depth + 1);
          // c adds the time only when it is not exactly midnight, so a pure date prints without
          // one.
          if (time_ != QTime(0, 0)) out += u' ' + Format(s_.LongTimeFormat, depth + 1);
          break;
        case u'A': {
          const bool pm = time_.hour() >= 12;
          // AMPM takes the settings' strings, AM/PM and A/P copy the halves as the format writes
          // them, and any other A is literal.
          if (matches(format, i, u"AMPM")) {
            out += pm ? s_.TimePMString : s_.TimeAMString;
            i += 4;
          } else if (matches(format, i, u"AM/PM")) {
            out += halfText(format.mid(i, 5), pm);
            i += 5;
          } else if (matches(format, i, u"A/P")) {
            out += halfText(format.mid(i, 3), pm);
            i += 3;
          } else {
            out += starter;
            ++i;
          }
          break;
        }
        case u'/':
          // A null separator writes nothing.
          if (!s_.DateSeparator.isNull()) out += s_.DateSeparator;
          ++i;
          break;
        case u':':
          if (!s_.TimeSeparator.isNull()) out += s_.TimeSeparator;
          ++i;
          break;
        case u'\'':
        case u'"': {
          // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
          // format.
          const qsizetype end = format.indexOf(starter, i + 1);
          const qsizetype stop = end < 0 ? n : end;
          out += format.mid(i + 1, stop - i - 1);
          i = stop + 1;
          break;
        }
        default:
          // Every other character, such as '-', ',' or a digit, is copied as it is.
          out += starter;
          ++i;
          break;
      }
    }
    return out;
  }

 private:
  static QString number(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }
  // A single letter writes the number as it is, more letters with leading zeros up to width.
  static QString field(int value, int letters, int width) {
    return letters == 1 ? QString::number(value) : number(value, width);
  }

  // Ignores case, and gives false when fewer characters remain than the token has.
  static bool matches(const QString& format, qsizetype at, const char16_t* token) {
    const QStringView t(token);
    return format.mid(at, t.size()).compare(t, Qt::CaseInsensitive) == 0;
  }

  // The half of the day in the case the format gives ("am/pm" gives "am", "A/P" gives "A").
  static QString halfText(const QString& token, bool pm) {
    const qsizetype slash = token.indexOf(u'/');
    // token always holds a slash here, since it was matched as "AM/PM" or "A/P".
    return pm ? token.mid(slash + 1) : token.left(slash);
  }

  // An hour is shown on the 12-hour clock when a day-half token follows before the next hour.
  static bool twelveHourClock(const QString& format, qsizetype from) {
    // Stops at the next H, since a day half further on belongs to that hour; quoted text is
    // skipped so its letters don't count, and an unclosed quote means no day half.
    for (qsizetype j = from; j < format.size(); ++j) {
      const QChar c = format[j].toUpper();
      if (c == u'H') return false;
      if (c == u'\'' || c == u'"') {
        const qsizetype end = format.indexOf(format[j], j + 1);
        if (end < 0) return false;
        j = end;
        continue;
      }
      if (matches(format, j, u"AMPM") || matches(format, j, u"AM/PM") || matches(format, j, u"A/P")) return true;
    }
    return false;
  }

  QDate date_;
  QTime time_;
  // A reference: the formatter lives only inside one FormatDateTime call, which must keep the
  // settings alive.
  const TFormatSettings& s_;
};

}  // namespace

QString FormatDateTime(const QString& format, const QDateTime& value, const TFormatSettings& settings) {
  // An empty format means "c": the short date, plus the time unless it is midnight.
  return DateTimeFormatter(value, settings).Format(format.isEmpty() ? QStringLiteral("c") : format);
}

QString DateTimeToStr(const QDateTime& value, const TFormatSettings& settings) {
  return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateToStr(const QDate& value, const TFormatSettings& settings) {
  // The time is midnight, so any time tokens in ShortDateFormat print zeros.
  return FormatDateTime(settings.ShortDateFormat, QDateTime(value, QTime(0, 0)), settings);
}

QString TimeToStr(const QTime& value, const TFormatSettings& settings) {
  // Any date tokens in LongTimeFormat read the date 1899-12-30.
  return FormatDateTime(settings.LongTimeFormat, QDateTime(QDate(1899, 12, 30), value), settings);
}

namespace {

// A reader of date and time texts; every Scan step skips the blanks in front of what it reads.
class DateTimeScanner {
 public:
  // Holds references to the text and the settings, so it must not outlive its caller's call; pos_
  // only moves forward.
  DateTimeScanner(const QString& text, const TFormatSettings& settings) : text_(text), settings_(settings) {}

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }

  // Up to four digits; digits tells how many there were.
  bool ScanNumber(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    // Only ASCII digits and at most four: "12345" reads 1234 and leaves the 5 for the next step.
    while (pos_ < text_.size() && text_.at(pos_).isDigit() && text_.at(pos_).unicode() < 128 && digits < 4) {
      value = value * 10 + (text_.at(pos_).unicode() - '0');
      ++pos_;
      ++digits;
    }
    return digits > 0;
  }

  bool ScanChar(QChar c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_.at(pos_) == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool ScanText(const QString& word) {
    SkipBlanks();
    // An empty word never matches, so empty day-half strings in the settings are passed over.
    if (word.isEmpty() || text_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    pos_ += word.size();
    return true;
  }

  bool ScanDate(QDate& date) {
    int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d2 = 0, d3 = 0;
    // Needs at least two numbers joined by the date separator; a third part is optional.
    if (!ScanNumber(n1, d1) || !ScanChar(settings_.DateSeparator) || !ScanNumber(n2, d2)) return false;
    const bool threeParts = ScanChar(settings_.DateSeparator);
    if (threeParts && !ScanNumber(n3, d3)) return false;
    // A date in two parts takes the current year.
    int day = 0, month = 0, year = QDate::currentDate().year();
    int yearDigits = 4;
    // The order follows the first letter of the short date format: 'Y' reads year-month-day, or
    // month-day with two parts; 'D' reads day-month-year; anything else reads month-day-year.
    switch (DateOrder()) {
      case 'Y':
        if (threeParts) {
          year = n1, yearDigits = d1, month = n2, day = n3;
        } else {
          month = n1, day = n2;
        }
        break;
      case 'D':
        day = n1, month = n2;
        if (threeParts) year = n3, yearDigits = d3;
        break;
      default:
        month = n1, day = n2;
        if (threeParts) year = n3, yearDigits = d3;
        break;
    }
    // Only years written with one or two digits are moved; "024", with three digits, stays the
    // year 24.
    if (yearDigits <= 2) {
      // Two-digit years lie within 50 years back from the current year.
      const int centuryBase = QDate::currentDate().year() - 50;
      // With a base of 1980, "24" becomes 1924, which is below the base, so it becomes 2024; "85"
      // becomes 1985.
      year += centuryBase / 100 * 100;
      if (year < centuryBase) year += 100;
    }
    date = QDate(year, month, day);
    // QDate is invalid for an impossible day, such as the 31st of February, so ScanDate fails on
    // it.
    return date.isValid();
  }

  bool ScanTime(QTime& time) {
    // The day half may stand before the time or after it.
    int baseHour = ScanMeridiem();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!ScanNumber(hour, digits)) return false;
    if (ScanChar(settings_.TimeSeparator)) {
      if (!ScanNumber(minute, digits)) return false;
      if (ScanChar(settings_.TimeSeparator)) {
        if (!ScanNumber(second, digits)) return false;
        // A fraction after the seconds is read as whole milliseconds: "1:02:03.5" gives 5 ms, not
        // 500.
        if (ScanChar(settings_.DecimalSeparator) && !ScanNumber(msec, digits)) return false;
      }
    }
    if (baseHour < 0) baseHour = ScanMeridiem();
    if (baseHour >= 0) {
      // On the 12-hour clock the hour must be 1-12, and 12 counts as 0: "12 AM" is 0:00, "12 PM"
      // is 12:00 and "1 PM" is 13:00.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    // Out-of-range fields fail, such as "25:00" or "10:60".
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) return false;
    time = QTime(hour, minute, second, msec);
    return time.isValid();
  }

 private:
  // Only the space character counts as blank; a tab stops the scan.
  void SkipBlanks() {
    while (pos_ < text_.size() && text_.at(pos_) == QLatin1Char(' ')) ++pos_;
  }

  // 0 after AM, 12 after PM, -1 when neither stands here.
  int ScanMeridiem() {
    // The settings' strings are tried first, then the literal "AM" and "PM", ignoring case.
    if (ScanText(settings_.TimeAMString) || ScanText(QStringLiteral("AM"))) return 0;
    if (ScanText(settings_.TimePMString) || ScanText(QStringLiteral("PM"))) return 12;
    return -1;
  }

  // The order of the short date format's parts, by its first letter: 'Y', 'D' or 'M'.
  char DateOrder() const {
    // E and Y both put the year first; when the format has none of these letters, the month comes
    // first.
    for (const QChar c : settings_.ShortDateFormat) {
      const char16_t u = c.toUpper().unicode();
      if (u == u'E' || u == u'Y') return 'Y';
      if (u == u'D') return 'D';
      if (u == u'M') return 'M';
    }
    return 'M';
  }

  const QString& text_;
  const TFormatSettings& settings_;
  qsizetype pos_ = 0;
};

}  // namespace

bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& settings) {
  DateTimeScanner scanner(text, settings);
  QDate date;
  // The whole text must be used; trailing blanks pass because AtEnd skips them.
  if (!scanner.ScanDate(date) || !scanner.AtEnd()) return false;
  value = date;
  return true;
}

bool TryStrToTime(const QString& text, QTime& value, const TFormatSettings& settings) {
  DateTimeScanner scanner(text, settings);
  QTime time;
  if (!scanner.ScanTime(time) || !scanner.AtEnd()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& settings) {
  DateTimeScanner scanner(text, settings);
  QDate date;
  QTime time(0, 0);
  // Accepts a date alone or a date followed by a time; otherwise the text is read again from the
  // start as a time alone, because the failed attempt has moved the scanner.
  if (scanner.ScanDate(date) && (scanner.AtEnd() || (scanner.ScanTime(time) && scanner.AtEnd()))) {
    value = QDateTime(date, time);
    return true;
  }
  if (!TryStrToTime(text, time, settings)) return false;
  // A time alone gets the date 1899-12-30.
  value = QDateTime(QDate(1899, 12, 30), time);
  return true;
}

QDate StrToDate(const QString& text, const TFormatSettings& settings) {
  QDate value;
  // Each StrTo function throws EConvertError with its own message and the text.
  if (!TryStrToDate(text, value, settings)) throw EConvertError(QString::fromUtf16(SInvalidDate).arg(text));
  return value;
}

QTime StrToTime(const QString& text, const TFormatSettings& settings) {
  QTime value;
  if (!TryStrToTime(text, value, settings)) throw EConvertError(QString::fromUtf16(SInvalidTime).arg(text));
  return value;
}

QDateTime StrToDateTime(const QString& text, const TFormatSettings& settings) {
  QDateTime value;
  if (!TryStrToDateTime(text, value, settings)) throw EConvertError(QString::fromUtf16(SInvalidDateTime).arg(text));
  return value;
}

// ---------------------------------------------------------------------------------------------
// Program arguments
// ---------------------------------------------------------------------------------------------

QStringList ProgramArguments() { return Context().ProgramArguments(); }
