/*
 * Implements the wide-string services over QString. WideFormat hands the format and arguments to a
 * Formatter, which copies literal text and turns each "%" specifier into one converted and padded
 * argument. Case mapping works one UTF-16 unit at a time, so lengths never change. That is what
 * lets the case-insensitive replace search an upper-cased copy while copying pieces from the
 * original at the same positions. Comparison uses raw unit values, and UTF-8 is written and read
 * by hand: lone surrogates are kept, and damaged input is rejected as a whole.
 */
#include "foundation/base/UnicodeHelper.h"

#include <algorithm>
#include <optional>

namespace {

// One formatting pass over one format. It keeps references to the format and the settings, which
// must outlive it, plus the argument span and next_, the index of the argument that the next
// specifier or "*" consumes.
class Formatter {
 public:
  Formatter(const QString& format, std::span<const TFormatArg> args, const TFormatSettings& settings)
      : format_(format), args_(args), s_(settings) {}

  // Text between specifiers is copied unchanged and i is left just past each "%"; Specifier then
  // advances i past the type letter. Example: "a%%b%d" with 7 gives "a%b7".
  QString Run() {
    QString out;
    const qsizetype n = format_.size();
    qsizetype i = 0;
    while (i < n) {
      const qsizetype percent = format_.indexOf(u'%', i);
      if (percent < 0) {
        out += QStringView(format_).mid(i);
        break;
      }
      out += QStringView(format_).mid(i, percent - i);
      i = percent + 1;
      if (i < n && format_[i] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      out += Specifier(i);
    }
    return out;
  }

 private:
  // Raises EConvertError for a malformed specifier or an argument of the wrong kind, with the
  // format as the message's argument.
  [[noreturn]] void Invalid() const { throw EConvertError(QString::fromUtf16(SInvalidFormat).arg(format_)); }

  // Arguments are consumed in order; running past the end raises the missing-argument error
  // instead of reading out of range.
  const TFormatArg& NextArg() {
    if (next_ >= args_.size()) throw EConvertError(QString::fromUtf16(SArgumentMissing).arg(format_));
    return args_[next_++];
  }

  // A number of the specifier, or "*" for the next argument, which must be an integer.
  std::optional<int> Number(qsizetype& i) {
    // Only the Int alternative is accepted for "*", so UInt, float, text and pointer arguments all
    // raise; the value is cut to int.
    if (i < format_.size() && format_[i] == u'*') {
      ++i;
      const auto* v = std::get_if<TFormatArg::Int>(&NextArg().value());
      if (v == nullptr) Invalid();
      return int(v->value);
    }
    // The value is capped at 1 << 24 (16777216) at each step, so a run like "99999999999" cannot
    // overflow and reads as 16777216.
    qsizetype j = i;
    qint64 value = 0;
    while (j < format_.size() && format_[j] >= u'0' && format_[j] <= u'9') {
      value = std::min<qint64>(value * 10 + (format_[j].unicode() - u'0'), 1 << 24);
      ++j;
    }
    // No digit at all gives nullopt and leaves i where it was, so the caller can tell an absent
    // number from 0.
    if (j == i) return std::nullopt;
    i = j;
    return int(value);
  }

  // Parses the specifier starting right after the "%". The first number is an index only when a
  // ":" follows; otherwise it is the width, and then no "-" can follow it.
  QString Specifier(qsizetype& i) {
    const qsizetype n = format_.size();
    std::optional<int> first = Number(i);
    if (first && i < n && format_[i] == u':') {
      ++i;
      // An index moves the argument cursor, so later specifiers go on from index + 1. Example:
      // "%1:s %0:s %s" with ("a", "b") gives "b a b". A negative index from "*" becomes 0.
      next_ = size_t(std::max(0, *first));
      first.reset();
    }
    bool left = false;
    if (!first && i < n && format_[i] == u'-') {
      left = true;
      ++i;
    }
    const std::optional<int> width = first ? first : Number(i);
    std::optional<int> precision;
    if (i < n && format_[i] == u'.') {
      ++i;
      precision = Number(i);
      // A "." without digits means precision 0, so "%.s" shows none of the text.
      if (!precision) precision = 0;
    }
    // A format that ends inside a specifier, such as "abc%5", is malformed.
    if (i >= n) Invalid();
    // The type letter is case-insensitive: "%D" works as "%d".
    const char16_t type = format_[i++].toLower().unicode();
    const QString text = Convert(type, NextArg(), precision);
    const int w = width.value_or(0);
    // The width is only a minimum and never cuts text. "%4d" of 7 gives "   7", and "%-4d" gives
    // "7   ".
    if (text.size() >= w) return text;
    return left ? text.leftJustified(w, u' ') : text.rightJustified(w, u' ');
  }

  // Integer arguments are widened to double for the float types; texts and pointers raise.
  double FloatOf(const TFormatArg& arg) const {
    const auto& v = arg.value();
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<TFormatArg::Int>(&v)) return double(i->value);
    if (const auto* u = std::get_if<TFormatArg::UInt>(&v)) return double(u->value);
    Invalid();
  }

  QString Convert(char16_t type, const TFormatArg& arg, std::optional<int> precision) const {
    const auto& v = arg.value();
    switch (type) {
      case u'd':
      case u'u':
      case u'x': {
        QString digits;
        bool negative = false;
        if (const auto* i = std::get_if<TFormatArg::Int>(&v)) {
          // A narrow Int is reinterpreted through 32 bits for %u and %x, so -1 gives "4294967295"
          // and "FFFFFFFF". Wide ones use all 64 bits.
          quint64 bits = i->wide ? quint64(i->value) : quint64(quint32(qint32(i->value)));
          if (type == u'd') {
            negative = i->value < 0;
            // The magnitude is taken in unsigned arithmetic, which also covers the most negative
            // qint64, whose negation does not fit in a signed value.
            digits = QString::number(negative ? 0ull - quint64(i->value) : quint64(i->value));
          } else {
            digits = QString::number(bits, type == u'x' ? 16 : 10).toUpper();
          }
        } else if (const auto* u = std::get_if<TFormatArg::UInt>(&v)) {
          // UInt values print unsigned even for %d, since the sign is only looked at for Int.
          digits = QString::number(u->value, type == u'x' ? 16 : 10).toUpper();
        } else {
          Invalid();
        }
        // Precision pads the digits with zeros before the sign is added: "%.4d" of -5 gives
        // "-0005".
        if (precision && digits.size() < *precision) digits = digits.rightJustified(*precision, u'0');
        return negative ? u'-' + digits : digits;
      }
      // For e and g the precision goes in as FloatToStrF's third argument (default 15), with 3 as
      // the fourth. For f, n and m the third argument is 18 and the precision (2, or the settings'
      // currency decimals) goes fourth.
      case u'e':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffExponent, precision.value_or(15), 3, s_);
      case u'f':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffFixed, 18, precision.value_or(2), s_);
      case u'g':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffGeneral, precision.value_or(15), 3, s_);
      case u'n':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffNumber, 18, precision.value_or(2), s_);
      case u'm':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffCurrency, 18, precision.value_or(s_.CurrencyDecimals), s_);
      case u'p': {
        const auto* p = std::get_if<TFormatArg::Pointer>(&v);
        if (p == nullptr) Invalid();
        // Pointers show as upper-case hex, zero-padded to two digits per byte of a pointer: 16
        // digits where pointers take 8 bytes.
        return QString::number(quintptr(p->value), 16).toUpper().rightJustified(int(sizeof(void*) * 2), u'0');
      }
      case u's': {
        const auto* s = std::get_if<QString>(&v);
        if (s == nullptr) Invalid();
        // Precision cuts the text to that many UTF-16 units; a shorter text is returned whole.
        return precision && *precision < s->size() ? s->left(*precision) : *s;
      }
      default:
        Invalid();
    }
  }

  const QString& format_;
  std::span<const TFormatArg> args_;
  const TFormatSettings& s_;
  size_t next_ = 0;
};

// The first position at or after `from` where `needle` occurs, -1 when none.
qsizetype find(QStringView haystack, QStringView needle, qsizetype from) {
  return haystack.indexOf(needle, from, Qt::CaseSensitive);
}

}  // namespace

// Each call builds a fresh Formatter, so argument numbering restarts at 0 for every call.
QString WideFormat(const QString& format, std::span<const TFormatArg> args, const TFormatSettings& settings) {
  return Formatter(format, args, settings).Run();
}

// The list's backing array lives until this full call returns, so the span over it stays valid for
// the whole format.
QString WideFormat(const QString& format, std::initializer_list<TFormatArg> args, const TFormatSettings& settings) {
  return WideFormat(format, std::span<const TFormatArg>(args.begin(), args.size()), settings);
}

namespace {

// Qt leaves a unit unchanged when its full case mapping takes more than one unit. The one-unit
// table has the simple mapping for these too: U+0130 lowers to "i", and the Greek letters with
// iota subscript rise to their forms with prosgegrammeni.
char16_t UpperUnit(QChar c) {
  const char16_t u = c.unicode();
  // U+1F80..U+1F87 go to U+1F88..U+1F8F, and the U+1F9x and U+1FAx rows shift the same way.
  if ((u >= 0x1F80 && u <= 0x1F87) || (u >= 0x1F90 && u <= 0x1F97) || (u >= 0x1FA0 && u <= 0x1FA7)) return u + 8;
  // U+1FB3, U+1FC3 and U+1FF3 go to U+1FBC, U+1FCC and U+1FFC.
  if (u == 0x1FB3 || u == 0x1FC3 || u == 0x1FF3) return u + 9;
  return c.toUpper().unicode();
}

char16_t LowerUnit(QChar c) { return c.unicode() == 0x0130 ? u'i' : c.toLower().unicode(); }

}  // namespace

// Mapping each unit on its own keeps every index the same in the text and its upper-cased copy,
// and WideStringReplace depends on this.
QString WideUpperCase(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = UpperUnit(c);
  return result;
}

QString WideLowerCase(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = LowerUnit(c);
  return result;
}

// Raw unit values decide the order, so "Z" (0x5A) sorts before "a" (0x61), and characters outside
// the basic plane sort by their surrogates.
int WideCompareStr(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = a[i].unicode();
    const char16_t y = b[i].unicode();
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Upper-casing makes "a" equal "A" and puts letters before "_": "a" becomes 0x41, which is below
// 0x5F.
int WideCompareText(QStringView a, QStringView b) {
  return WideCompareStr(WideUpperCase(a.toString()), WideUpperCase(b.toString()));
}

// Matches are found in the possibly upper-cased copies, but the pieces are copied from the
// original text. This works only because upper-casing leaves each unit at its position.
QString WideStringReplace(const QString& text, const QString& old, const QString& replacement, int flags) {
  if (old.isEmpty()) return text;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  const QString haystack = ignoreCase ? WideUpperCase(text) : text;
  const QString needle = ignoreCase ? WideUpperCase(old) : old;
  QString result;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = find(haystack, needle, from);
    if (at < 0) break;
    result += QStringView(text).mid(from, at - from);
    result += replacement;
    // The search resumes after the matched text, so the replacement itself is never searched.
    // Replacing "aa" in "aaa" with rfReplaceAll matches once, at 0.
    from = at + old.size();
    if ((flags & rfReplaceAll) == 0) break;
  }
  // Whatever follows the last match, or the whole text when nothing matched, is appended
  // unchanged.
  result += QStringView(text).mid(from);
  return result;
}

// Writes 1 to 4 bytes according to whether the code is below 0x80, 0x800 or 0x10000, or above; the
// caller must leave room for four. Example: U+00E9 gives C3 A9, from 0xC0 | (0xE9 >> 6) and 0x80 |
// (0xE9 & 0x3F).
char* PutUtf8Char(char* p, char32_t code) {
  if (code < 0x80) {
    *p++ = char(code);
    return p;
  }
  if (code < 0x800) {
    *p++ = char(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    *p++ = char(0xE0 | (code >> 12));
    *p++ = char(0x80 | ((code >> 6) & 0x3F));
  } else {
    *p++ = char(0xF0 | (code >> 18));
    *p++ = char(0x80 | ((code >> 12) & 0x3F));
    *p++ = char(0x80 | ((code >> 6) & 0x3F));
  }
  *p++ = char(0x80 | (code & 0x3F));
  return p;
}

// A unit below 0x80 is copied as it is. A high surrogate followed by a low one is combined and
// both units are consumed. Any other unit, a lone surrogate included, is written from its own
// value, or as U+FFFD when lone is Replace. A high surrogate at the very end of the text counts as
// lone.
char* PutUtf8Text(char* out, QStringView text, TLoneSurrogate lone) {
  const qsizetype n = text.size();
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    if (u < 0x80) {
      *out++ = char(u);
    } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
      out = PutUtf8Char(out, QChar::surrogateToUcs4(u, units[i + 1]));
      ++i;
    } else {
      out = PutUtf8Char(out, QChar::isSurrogate(u) && lone == TLoneSurrogate::Replace ? 0xFFFD : u);
    }
  }
  return out;
}

QByteArray WideToUtf8(const QString& text) {
  // Three bytes per unit is an upper bound, since a pair takes four bytes for two units. The
  // buffer is therefore left uninitialised and then cut to the bytes actually written.
  QByteArray out(3 * text.size(), Qt::Uninitialized);
  out.resize(PutUtf8Text(out.data(), text, TLoneSurrogate::Keep) - out.data());
  return out;
}

QString Utf8ToWide(const QByteArray& bytes) {
  QString out;
  // Every byte yields at most one UTF-16 unit (four bytes give two units), so reserving the byte
  // count is enough.
  out.reserve(bytes.size());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i++]);
    int trail = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      out += QChar(char16_t(lead));
      continue;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      trail = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      trail = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
      trail = 3;
      c = lead & 0x07;
    } else {
      return QString();  // a continuation byte or a byte that starts no sequence
    }
    for (int k = 0; k < trail; ++k) {
      // Input that ends inside a sequence, or a byte not of the form 10xxxxxx, voids the whole
      // result. An empty input also gives an empty QString, so the two cannot be told apart.
      if (i >= n) return QString();
      const unsigned char b = static_cast<unsigned char>(bytes[i++]);
      if ((b & 0xC0) != 0x80) return QString();
      // Example: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
      c = (c << 6) | (b & 0x3F);
    }
    // A character in more bytes than it needs (C0 AF for "/") would slip past every check made
    // on the bytes; it is damage like any other.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast holds the least code point each length may carry. Values above 0x10FFFF, which leads
    // F4 to F7 can produce, are refused as well. Encoded surrogates such as ED A0 80 pass and come
    // out as single units.
    if (c < kLeast[trail] || c > 0x10FFFF) return QString();
    // Characters outside the basic plane become a high and a low surrogate.
    if (c >= 0x10000) {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
    } else {
      out += QChar(char16_t(c));
    }
  }
  return out;
}

QByteArray WideToLowByteStr(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  // Only the low 8 bits are kept: U+00E9 gives 0xE9, while U+0141 gives 0x41, the byte of "A".
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i].unicode() & 0xFF);
  return out;
}
