#pragma once
// One name for each wide-string service: formatting, case, comparison, replacement and UTF-8.

#include "foundation/base/SysUtils.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <initializer_list>
#include <span>
#include <variant>

// One argument of WideFormat: an integer, a float, a text, a character or a pointer.
class TFormatArg {
 public:
  TFormatArg(int v) : value_(Int{v, false}) {}
  TFormatArg(long v) : value_(Int{v, true}) {}
  TFormatArg(long long v) : value_(Int{v, true}) {}
  TFormatArg(unsigned v) : value_(Int{qint64(v), true}) {}
  TFormatArg(unsigned long v) : value_(UInt{v}) {}
  TFormatArg(unsigned long long v) : value_(UInt{v}) {}
  TFormatArg(short v) : value_(Int{v, false}) {}
  TFormatArg(unsigned short v) : value_(Int{v, false}) {}
  TFormatArg(signed char v) : value_(Int{v, false}) {}
  TFormatArg(unsigned char v) : value_(Int{v, false}) {}
  TFormatArg(double v) : value_(v) {}
  TFormatArg(float v) : value_(double(v)) {}
  TFormatArg(long double v) : value_(double(v)) {}
  TFormatArg(const QString& v) : value_(v) {}
  TFormatArg(const char* v) : value_(QString::fromUtf8(v)) {}
  TFormatArg(const char16_t* v) : value_(QString::fromUtf16(v)) {}
  TFormatArg(QLatin1String v) : value_(QString(v)) {}
  TFormatArg(QStringView v) : value_(v.toString()) {}
  TFormatArg(QChar v) : value_(QString(v)) {}
  TFormatArg(char v) : value_(QString(QChar::fromLatin1(v))) {}
  TFormatArg(char16_t v) : value_(QString(QChar(v))) {}
  TFormatArg(const void* v) : value_(Pointer{v}) {}
  // A Boolean fits no format specifier; it is refused when the call is compiled.
  TFormatArg(bool) = delete;

  struct Int {
    qint64 value;
    bool wide;  // 64 bits wide; a 32-bit value shows its two's complement in %u and %x
  };
  struct UInt {
    quint64 value;
  };
  struct Pointer {
    const void* value;
  };
  using Value = std::variant<Int, UInt, double, QString, Pointer>;
  const Value& value() const { return value_; }

 private:
  Value value_;
};

// The run-time library's Format: "%" [index ":"] ["-"] [width] ["." precision] type, where index,
// width and precision may be "*" (taken from the arguments) and type is one of
//   d  decimal integer; the precision is the least number of digits
//   u  unsigned decimal integer
//   x  upper-case hexadecimal integer; the precision is the least number of digits
//   e  scientific "-d.ddd...E+ddd", precision significant digits (15)
//   f  fixed "-ddd.ddd", precision decimals (2)
//   g  the shorter of fixed and scientific, precision significant digits (15)
//   n  as f with thousands separators
//   m  currency in the settings' currency format, precision decimals (the currency decimals)
//   p  pointer as hexadecimal digits
//   s  text; the precision is the most characters shown
// and "%%" gives "%". The width pads on the left, with "-" on the right. Integer arguments are
// also taken by the float types. A wrong type or a specifier without an argument raises
// EConvertError. Decimal and thousands separators come from the settings.
QString WideFormat(const QString& format, std::span<const TFormatArg> args,
                   const TFormatSettings& settings = FormatSettings());
QString WideFormat(const QString& format, std::initializer_list<TFormatArg> args,
                   const TFormatSettings& settings = FormatSettings());

// Case mapping of every UTF-16 unit on its own: the text keeps its length ("ß" stays "ß").
QString WideUpperCase(const QString& text);
QString WideLowerCase(const QString& text);

// Ordinal comparison of UTF-16 code units, the shorter text first when it is a prefix of the
// other; -1, 0 or 1.
int WideCompareStr(QStringView a, QStringView b);
// WideCompareStr of the two upper-cased texts.
int WideCompareText(QStringView a, QStringView b);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first, or with rfReplaceAll every, occurrence of `old` left to right; the search
// goes on behind each replacement. With rfIgnoreCase the texts are compared upper-cased. An
// empty `old` changes nothing.
QString WideStringReplace(const QString& text, const QString& old, const QString& replacement, int flags);

// UTF-8. A character outside the basic plane (a surrogate pair) becomes one 4-byte sequence; a
// lone surrogate is kept as its own 3-byte sequence, so that no text is lost.
QByteArray WideToUtf8(const QString& text);
// The UTF-8 of one character (at most four bytes) written from out on; returns the end.
char* PutUtf8Char(char* out, char32_t code);
// What UTF-8 writing does with a surrogate that has no partner: keep its own 3-byte sequence,
// or write U+FFFD (as the configuration files do, whose readers refuse the former).
enum class TLoneSurrogate { Keep, Replace };
// The UTF-8 of a text written from out on, a surrogate pair as one 4-byte sequence; at most
// three bytes per UTF-16 unit. Returns the end.
char* PutUtf8Text(char* out, QStringView text, TLoneSurrogate lone);
// Decodes one- to four-byte sequences, each surrogate of the older form in its own 3-byte
// sequence included. A sequence with a missing or wrong continuation byte, a character in more
// bytes than it needs (C0 AF, E0 80 AF), or a byte that starts no sequence makes the whole result
// empty.
QString Utf8ToWide(const QByteArray& bytes);

// One byte per character: its low byte, without any code page.
QByteArray WideToLowByteStr(const QString& text);
