/*
 * General text routines, most of them thin wrappers over QString and QByteArray that turn Qt's
 * 0-based indices into 1-based positions by adding 1, so a missing match (-1) becomes 0. The
 * number routines work on copies of the process-wide FormatSettings with '.' as the decimal
 * separator. One piece of process state exists: the short date format recorded by
 * InitShortDateFormat, which Initialize_4string runs before the code-page tables are built.
 * AppendDateTimeStamp reads it through StartupShortDateFormat. Both command-line routines go
 * through one parser, switchValue.
 */
#include "foundation/base/_4string.h"

#include "foundation/base/UnicodeHelper.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>

// ---- Pieces and searches ---------------------------------------------------------------------

QString TextBefore(const QString& text, QChar c) {
  const qsizetype at = text.indexOf(c);
  return at < 0 ? QString() : text.left(at);
}

QString TextAfter(const QString& text, QChar c) {
  const qsizetype at = text.indexOf(c);
  return at < 0 ? text : text.mid(at + 1);
}

// Skips n - 1 separators and then cuts up to the next one: "a;b;c" with n 2 starts at 2, ends at 3
// and gives "b". For n below 2 the loop does not run, so the first field comes back.
QString ExtractField(const QString& text, int n, QChar separator) {
  qsizetype start = 0;
  for (int field = 1; field < n; ++field) {
    const qsizetype at = text.indexOf(separator, start);
    if (at < 0) return QString();
    start = at + 1;
  }
  const qsizetype end = text.indexOf(separator, start);
  return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// Clamping to 0 makes a negative count give an empty text, because QString::left and right return
// the whole text for a negative count.
QString LeftText(const QString& text, int count) { return text.left(std::max(0, count)); }

QString RightText(const QString& text, int count) { return text.right(std::max(0, count)); }

QString WideReplaceAll(const QString& text, const QString& old, const QString& replacement) {
  return WideStringReplace(text, old, replacement, rfReplaceAll);
}

QByteArray AnsiReplaceAll(const QByteArray& text, const QByteArray& old, const QByteArray& replacement) {
  QByteArray result = text;
  AnsiReplaceVar(result, old, replacement);
  return result;
}

void AnsiReplaceVar(QByteArray& text, const QByteArray& old, const QByteArray& replacement) {
  // An empty pattern would match at every position and the loop would never end.
  if (old.isEmpty()) return;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = text.indexOf(old, from);
    if (at < 0) return;
    text.replace(at, old.size(), replacement);
    // Resuming behind the inserted text keeps a replacement that contains the pattern from being
    // matched again. With "a" replaced by "aa", "ab" gives "aab" and the loop stops.
    from = at + replacement.size();
  }
}

QString RemoveSubText(const QString& text, const QString& part) {
  if (part.isEmpty()) return text;
  QString result = text;
  qsizetype at = 0;
  // A removal can only form a new occurrence that reaches back at most part.size() - 1
  // characters, so the search resumes there instead of at the start.
  while ((at = result.indexOf(part, std::max<qsizetype>(0, at - part.size() + 1))) >= 0) result.remove(at, part.size());
  return result;
}

QString RemoveWideChar(const QString& text, QChar c) {
  QString result = text;
  result.remove(c);
  return result;
}

QStringView TrimBlanksAndControls(QStringView text) {
  // Works on UTF-16 code units, so every unit up to U+0020 counts as blank and everything above
  // stays.
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

QString ShortenMiddle(const QString& text, int maxLength) {
  if (text.size() <= maxLength) return text;
  // With maxLength 50 and a text of 60 characters, each half is 25 characters before trimming. The
  // result can therefore be up to 58 characters, longer than maxLength. A negative maxLength gives
  // empty halves.
  const int half = std::max(0, maxLength / 2);
  return TrimBlanksAndControls(text.left(half)).toString() + QStringLiteral(" ...... ") +
         TrimBlanksAndControls(text.right(half)).toString();
}

QString ShortenMiddle50(const QString& text) { return ShortenMiddle(text, 50); }

QString PadLeft(const QString& text, int length, char fill) {
  length = std::clamp(length, 0, 255);
  return text.rightJustified(length, QChar::fromLatin1(fill));
}

bool StartsWithText(const QString& text, const QString& part) { return text.startsWith(part, Qt::CaseSensitive); }

bool EndsWithText(const QString& text, const QString& part) { return text.endsWith(part, Qt::CaseSensitive); }

QString StripPrefix(const QString& text, const QString& part) {
  return StartsWithText(text, part) ? text.mid(part.size()) : text;
}

QString StripSuffix(const QString& text, const QString& part) {
  return EndsWithText(text, part) ? text.left(text.size() - part.size()) : text;
}

int LastPos(const QString& part, const QString& text) {
  if (part.isEmpty()) return 0;
  // lastIndexOf returns -1 when absent, which becomes 0. Otherwise the 0-based index becomes a
  // 1-based position.
  return int(text.lastIndexOf(part)) + 1;  // lastIndexOf finds overlapping occurrences too
}

int CountSubText(const QString& part, const QString& text) {
  if (part.isEmpty()) return 0;
  int count = 0;
  // Each search resumes one character after the last hit, so overlapping occurrences count: "aa"
  // in "aaa" is found at 0 and at 1.
  for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) ++count;
  return count;
}

int AnsiPosFrom(const QByteArray& part, const QByteArray& text, int start) {
  if (part.isEmpty()) return 0;
  // The 1-based start becomes a 0-based index, and a start below 1 searches from the beginning.
  return int(text.indexOf(part, std::max(1, start) - 1)) + 1;
}

bool CharInAnsiStr(const QByteArray& text, char c) { return text.contains(c); }

bool WideCharInText(QChar c, const QString& text) { return text.contains(c); }

bool WideCharInRange(QChar c, QChar low, QChar high) { return low <= c && c <= high; }

bool CharMatchesSpec(QChar c, const QString& spec) {
  // Only called for sizes 3 and 4, where index i + 1 is still inside the spec.
  const auto dots = [&](qsizetype i) { return spec[i] == u'.' && spec[i + 1] == u'.'; };
  switch (spec.size()) {
    case 0: return false;
    case 1: return c == spec[0];
    case 2: return c == spec[0] || c == spec[1];
    case 3:
      // The leading-dots form is tested first, so the spec "..." is the range U+0001 to '.'.
      if (dots(0)) return WideCharInRange(c, QChar(0x0001), spec[2]);
      if (dots(1)) return WideCharInRange(c, spec[0], QChar(0xFFFF));
      return spec.contains(c);
    case 4:
      if (dots(1)) return WideCharInRange(c, spec[0], spec[3]);
      return spec.contains(c);
    default: return spec.contains(c);
  }
}

bool CharMatchesSpecs(QChar c, const QStringList& specs) {
  return std::any_of(specs.begin(), specs.end(), [c](const QString& spec) { return CharMatchesSpec(c, spec); });
}

int LastCharPos(const QString& spec, const QString& text) {
  // Scans from the end and returns the 1-based position of the first hit, which is the last match
  // in the text.
  for (qsizetype i = text.size(); i > 0; --i)
    if (CharMatchesSpec(text[i - 1], spec)) return int(i);
  return 0;
}

bool ContainsLowerAZ(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

bool HasWildcards(const QString& text) { return text.contains(u'*') || text.contains(u'?'); }

bool WildcardMatch(const QString& text, const QString& pattern, int caseMode, bool exactEnd) {
  if (pattern.isEmpty()) return text.isEmpty();
  QString t = caseMode == 1 ? WideUpperCase(text) : text;
  QString p = caseMode == 1 ? WideUpperCase(pattern) : pattern;
  // A trailing star lets any rest of the text follow, which turns the match into a prefix test.
  if (!exactEnd) p += u'*';
  while (p.contains(QStringLiteral("**"))) p.replace(QStringLiteral("**"), QStringLiteral("*"));
  // Backtracking to the last '*' only: the same answer as trying every split, without the
  // exponential cost on patterns with many stars.
  qsizetype i = 0, j = 0, starJ = -1, starI = 0;
  while (i < t.size()) {
    // A literal or '?' consumes one character of each side.
    if (j < p.size() && p[j] != u'*' && (p[j] == u'?' || p[j] == t[i])) {
      ++i;
      ++j;
    } else if (j < p.size() && p[j] == u'*') {
      // Records where the star is and which text character it would cover next, then tries
      // matching it as empty.
      starJ = j++;
      starI = i;
    } else if (starJ >= 0) {
      // On a mismatch after a star, the star takes one more character and matching restarts behind
      // it. "abc" against "a*c": 'b' fails against 'c', the star takes 'b', then 'c' matches.
      j = starJ + 1;
      i = ++starI;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == u'*') ++j;
  return j == p.size();
}

int WideStrIndexInArray(const QString& text, const QStringList& items) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (WideCompareStr(items[i], text) == 0) return int(i);
  return -1;
}

bool WideStrInArray(const QString& text, const QStringList& items) { return WideStrIndexInArray(text, items) >= 0; }

bool AllEmptyInArray(const QStringList& items) {
  return std::all_of(items.begin(), items.end(), [](const QString& s) { return s.isEmpty(); });
}

bool AllEmptyInStrings(const QStringList& items) { return AllEmptyInArray(items); }

QString JoinWithTab(const QStringList& items) { return items.join(u'\t'); }

QString JoinTab3(const QString& a, const QString& b, const QString& c) { return a + u'\t' + b + u'\t' + c; }

bool SplitKeyTab(const QString& line, QString& key, QString& text) {
  const qsizetype tab = line.indexOf(u'\t');
  if (tab < 0) {
    key = line;
    text = QStringLiteral("Invalid String");
    return false;
  }
  key = line.left(tab);
  text = line.mid(tab + 1);
  return true;
}

QString BoolToWideStr(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool IsTrueText(const QString& text) {
  // Only the first character decides, so "Yes", "x" and "1abc" are all true.
  return !text.isEmpty() && QStringView(u"1JTWXYjtwxy").contains(text[0]);
}

QString CapitalizeWords(const QString& text) {
  QString result = WideLowerCase(text);
  bool inWord = false;
  for (QChar& c : result) {
    if (c.isLetter() && !inWord) c = c.toUpper();
    // Set after the possible upper-casing, so the next character knows whether it continues a
    // word.
    inWord = c.isLetterOrNumber();
  }
  return result;
}

// Id128 gives 32 hexadecimal digits without braces or dashes, and QUuid writes them in lower case,
// hence toUpper.
QString NewGuidText() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

QString VariantToWideStr(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return QString();
  const QMetaType type = value.metaType();
  // References to QObjects and raw pointers give no text rather than an address.
  if ((type.flags() & QMetaType::PointerToQObject) || type.id() == QMetaType::VoidStar) return QString();
  switch (type.id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    // Float and double both go through FloatToStr, so they share the settings-dependent format.
    case QMetaType::Float: return FloatToStr(value.toDouble());
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    default: return value.toString();
  }
}

QString AppendDateTimeStamp(const QString& text) { return AppendDateTimeStamp(text, QDateTime::currentDateTime()); }

QString AppendDateTimeStamp(const QString& text, const QDateTime& stamp) {
  // The stamp keeps the date form of the program's start, whatever the settings became since.
  TFormatSettings settings = FormatSettings();
  const QString startup = StartupShortDateFormat();
  if (!startup.isEmpty()) settings.ShortDateFormat = startup;
  return WideFormat(QStringLiteral("%s (%s)"), {text, DateTimeToStr(stamp, settings)}, settings);
}

// ---- Numbers ---------------------------------------------------------------------------------

namespace {

TFormatSettings dotSettings() {
  // Only the decimal separator is forced; all other settings remain those of the process.
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = u'.';
  return settings;
}

}  // namespace

QString FloatToWideStrDot(double value) { return FloatToStr(value, dotSettings()); }

bool TryDotTextToFloat(const QString& text, double& value) {
  QString dotted = text;
  // Once commas are read as dots, "1,234.5" becomes "1.234.5". With the thousands separator
  // cleared, that text fails as a number.
  dotted.replace(u',', u'.');
  TFormatSettings settings = dotSettings();
  settings.ThousandSeparator = QChar();
  if (TryStrToFloat(dotted, value, settings)) return true;
  // The value is reset so a failed parse never leaves a partial result behind.
  value = 0;
  return false;
}

double DotTextToFloat(const QString& text) {
  double value = 0;
  TryDotTextToFloat(text, value);
  return value;
}

bool IsSignedDigitsText(const QString& text) {
  if (text.isEmpty()) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-')) return false;
  }
  return true;
}

bool IsIntegerText(const QString& text) {
  int value = 0;
  return IsSignedDigitsText(text) && TryStrToInt(text, value);
}

QString IntToGroupedText(int value) {
  // Negation happens in 64 bits, so the lowest int does not overflow.
  QString digits = QString::number(qint64(value) < 0 ? -qint64(value) : qint64(value));
  // Separators are inserted from the right: "1234567" gets one at 4 ("1234.567"), then one at 1
  // ("1.234.567").
  for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3) digits.insert(pos, u'.');
  return value < 0 ? u'-' + digits : digits;
}

QString PercentText(int a, int b) {
  // In integers: 29 / 100 * 100 in floating point is 28.999... and would show 28%.
  return QString::number(qint64(a) * 100 / std::max(1, b)) + u'%';
}

int HexTextToInt(const QString& text) {
  // StrToIntDef reads a "$" prefix as hexadecimal, so one is added when absent; "FF" gives 255 and
  // an invalid text 0.
  return StrToIntDef(text.contains(u'$') ? text : u'$' + text, 0);
}

namespace {

// count * scale / unit rounded half up, in integers: above 2^53 bytes a double no longer holds
// the count exactly and misses the thresholds. unit is a power of two from 1024 on and scale 1,
// 10 or 100; both are divided by their common factor first, so nothing overflows.
quint64 ScaledRounded(quint64 count, quint64 scale, quint64 unit) {
  const quint64 common = std::gcd(scale, unit);
  scale /= common;
  unit /= common;
  // Example: 1536 with scale 100 and unit 1024 reduces by gcd 4 to scale 25 and unit 256. That
  // gives 6 * 25 + (0 + 128) / 256 = 150, shown as 1.50.
  return count / unit * scale + (count % unit * scale + unit / 2) / unit;
}

}  // namespace

QString FormatByteSize(qint64 count, const TFormatSettings& settings) {
  // Subtracting in unsigned arithmetic also gives the magnitude of the lowest qint64 without
  // overflow.
  const quint64 v = count < 0 ? 0ull - quint64(count) : quint64(count);
  if (v < 1000) return WideFormat(QStringLiteral("%.0n B"), {double(v)}, settings);
  struct Precision {
    quint64 scale;
    int decimals;
  };
  static constexpr Precision kPrecisions[] = {{100, 2}, {10, 1}, {1, 0}};
  const auto shown = [&](quint64 unit, const Precision& precision, const char16_t* unitName) {
    // The rounded integer is divided by the scale again, so 150 becomes 1.50 with two decimals.
    const double number = double(ScaledRounded(v, precision.scale, unit)) / double(precision.scale);
    return WideFormat(QStringLiteral("%.*n "), {precision.decimals, number}, settings) + QString::fromUtf16(unitName);
  };
  // The first unit, and in it the most decimals of three significant digits, that keep the
  // rounded number below 1000.
  static const char16_t* const kUnits[] = {u"KB", u"MB", u"GB", u"TB", u"PB"};
  quint64 unit = 1024;
  for (const char16_t* name : kUnits) {
    for (const Precision& precision : kPrecisions)
      if (ScaledRounded(v, precision.scale, unit) < 1000) return shown(unit, precision, name);
    unit *= 1024;
  }
  // From 999.5 PB on: at most 8.00 EB.
  return shown(unit, kPrecisions[0], u"EB");
}

// ---- Bytes and hex ---------------------------------------------------------------------------

QByteArray StrToHexText(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

QByteArray HexTextToAnsi(const QByteArray& hex) {
  QByteArray result;
  // An odd length cannot be split into pairs, so nothing is converted.
  if (hex.isEmpty() || hex.size() % 2 != 0) return result;
  result.reserve(hex.size() / 2);
  for (qsizetype i = 0; i < hex.size(); i += 2)
    result += static_cast<char>(HexTextToInt(QString::fromLatin1(hex.mid(i, 2))));
  return result;
}

void HexToStream(const QByteArray& hex, TStream& stream) {
  stream.SetPosition(0);
  // The condition i + 1 < size stops before a lone last digit.
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const char byte = static_cast<char>(StrToInt(u'$' + QString::fromLatin1(hex.mid(i, 2))));
    stream.WriteBuffer(&byte, 1);
  }
}

QByteArray StreamToHex(TStream& stream) {
  const qint64 size = stream.Size();
  // The buffer takes the whole stream, and reading starts at position 0 whatever the position was
  // before.
  QByteArray bytes(size, Qt::Uninitialized);
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), size);
  return StrToHexText(bytes);
}

// ---- Dates -----------------------------------------------------------------------------------

QString ConvertEraDateFormat(const QString& format, int calendarType, int primaryLanguageId) {
  const auto at = [&](qsizetype i, QStringView token) {
    // Compares case-insensitively; mid near the end returns a shorter text, so a token that does
    // not fit never matches.
    return format.mid(i, token.size()).compare(token, Qt::CaseInsensitive) == 0;
  };
  if (calendarType >= 3 && calendarType <= 5) {
    QString result;
    for (qsizetype i = 0; i < format.size();) {
      if (at(i, u"gg")) {
        result += QStringLiteral("ggg");
        i += 2;
      } else if (at(i, u"yyyy")) {
        result += QStringLiteral("eeee");
        i += 4;
      } else if (at(i, u"yy")) {
        result += QStringLiteral("ee");
        i += 2;
      } else if (at(i, u"y")) {
        result += u'e';
        i += 1;
      } else {
        result += format[i++];
      }
    }
    return result;
  }
  if (primaryLanguageId == 4 || primaryLanguageId == 17 || primaryLanguageId == 18) {
    QString result = format;
    // Removes both 'g' and 'G', wherever they stand.
    result.remove(QChar(u'g'), Qt::CaseInsensitive);
    return result;
  }
  return format;
}

QString ConvertEraDateFormat(const QString& format) {
  const TFormatSettings& s = FormatSettings();
  return ConvertEraDateFormat(format, s.CalendarType, s.PrimaryLanguageId);
}

namespace {

// Written once by the start-up step; cleared never, as nothing ends before the process does.
QString& startupShortDateFormat() {
  // A function-local static is constructed on first use, so the value exists before any static
  // initializer could read it.
  static QString format;
  return format;
}

}  // namespace

void InitShortDateFormat() {
  const QString locale = FormatSettings().ShortDateFormat;
  // Takes the settings as they are at the call, converted once, and keeps that result for the
  // program's lifetime.
  startupShortDateFormat() = ConvertEraDateFormat(locale.isEmpty() ? QStringLiteral("m/d/yy") : locale);
}

QString StartupShortDateFormat() { return startupShortDateFormat(); }

// ---- Command-line switches -------------------------------------------------------------------

namespace {

// The argument's rest after the switch name, or nothing when it is no switch of that name.
std::optional<QString> switchValue(const QString& argument, const QString& name) {
  // A lone "-" or "/" is never a switch.
  if (argument.size() < 2) return std::nullopt;
  const QChar first = argument[0];
  if (first != u'-' && first != u'/') return std::nullopt;
  // A rooted path such as "/tmp" could otherwise pass as a switch whose name starts with "tmp".
  if (first == u'/' && QFileInfo::exists(argument)) return std::nullopt;
  // Compares only the first name.size() characters after the sign, so a longer argument still
  // matches as a prefix.
  if (WideCompareText(QStringView(argument).mid(1, name.size()), name) != 0) return std::nullopt;
  // For "-LANGUAGE:EN" and the name "LANGUAGE:", this is "EN".
  return argument.mid(1 + name.size());
}

}  // namespace

bool CmdLineSwitchPresent(const QString& name, const QStringList& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [&](const QString& argument) { return switchValue(argument, name).has_value(); });
}

bool CmdLineSwitchPresent(const QString& name) { return CmdLineSwitchPresent(name, ProgramArguments()); }

QString CmdLineSwitchValue(const QString& name, const QStringList& arguments) {
  for (const QString& argument : arguments)
    if (const auto value = switchValue(argument, name)) return *value;
  return QString();
}

QString CmdLineSwitchValue(const QString& name) { return CmdLineSwitchValue(name, ProgramArguments()); }

void Initialize_4string() {
  // The date format is recorded before the code-page tables are built.
  InitShortDateFormat();
  BuildCp1252Tables();
}
