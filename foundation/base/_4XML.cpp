/*
 * Escapes texts for the XML configuration format and for DOM output, and carries string lists
 * inside one text. PutXmlEscapedUtf8, PutXmlDomAttributeUtf16 and PutXmlDomAttributeLatin1 write
 * into a caller's buffer and return the end pointer. Each first copies long runs of characters
 * that need no escape, using SSE2 when available, and then handles the remaining characters one by
 * one. EncodeXmlText converts to UTF-8 with XmlUtf8 and then escapes, sizing each buffer for the
 * worst case and shrinking it afterwards. The hash-pipe pair lets list items hold '|' and '#', and
 * NormalizeLineBreaks turns the line feeds of a text into CR LF.
 */
#include "foundation/base/_4XML.h"

#include "foundation/base/UnicodeHelper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// How many bytes from the start need no escape: none of ' " & < > and no control character,
// and with lead0xEF no byte 0xEF (which starts U+FFFE and U+FFFF).
qsizetype PlainPrefixLength(const unsigned char* bytes, qsizetype n, bool lead0xEF) {
  // With SSE2, blocks of 16 bytes come first and the rest go through the byte loop; without it,
  // the byte loop does all of them.
  qsizetype i = 0;
#if defined(__SSE2__)
  const __m128i controlMax = _mm_set1_epi8(0x1F);
  const __m128i apostrophe = _mm_set1_epi8('\''), quote = _mm_set1_epi8('"'), ampersand = _mm_set1_epi8('&');
  const __m128i lessThan = _mm_set1_epi8('<'), greaterThan = _mm_set1_epi8('>');
  // Never equal to a byte when not asked for: the comparison then finds nothing.
  const __m128i lead = lead0xEF ? _mm_set1_epi8(char(0xEF)) : _mm_set1_epi8('<');
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // SSE2 has no unsigned byte comparison, so a byte is at most 0x1F exactly when its unsigned
    // maximum with 0x1F equals 0x1F.
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controlMax), controlMax);  // up to 0x1F
    const __m128i markup =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, apostrophe), _mm_cmpeq_epi8(chunk, quote)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, ampersand), _mm_cmpeq_epi8(chunk, lead)),
                                  _mm_or_si128(_mm_cmpeq_epi8(chunk, lessThan), _mm_cmpeq_epi8(chunk, greaterThan))));
    // movemask sets one bit per byte, so the lowest set bit marks the first special byte, e.g. a
    // mask of 0b1000 means offset 3 in the block.
    if (const int special = _mm_movemask_epi8(_mm_or_si128(control, markup)))
      return i + std::countr_zero(unsigned(special));
  }
#endif
  for (; i < n; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x20 || c == '\'' || c == '"' || c == '&' || c == '<' || c == '>' || (lead0xEF && c == 0xEF)) break;
  }
  return i;
}

// Copies the six characters of a reference without its terminator; every caller passes a text of
// exactly six characters.
char* PutText(char* p, const char (&text)[7]) {
  std::memcpy(p, text, 6);
  return p + 6;
}

}  // namespace

QString EscapeHashPipe(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'|' || c == u'#') {
      // '|' and '#' become '#' plus four uppercase hex digits of the code unit, e.g. '|' (U+007C)
      // gives "#007C", so the result holds no '|' and every '#' starts an escape.
      result += u'#';
      for (int shift = 12; shift >= 0; shift -= 4) result += QLatin1Char(kHexDigits[(c.unicode() >> shift) & 0xF]);
    } else {
      result += c;
    }
  }
  return result;
}

// Every character is consumed even after an invalid one, which adds a 0 digit, so value is only
// meaningful when true is returned; it keeps the low 16 bits.
bool HexToWord(QStringView text, quint16& value) {
  bool ok = true;
  value = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    int digit = 0;
    if (u >= '0' && u <= '9')
      digit = u - '0';
    else if (u >= 'A' && u <= 'F')
      digit = u - 'A' + 10;
    else if (u >= 'a' && u <= 'f')
      digit = u - 'a' + 10;
    else
      ok = false;
    value = quint16(value * 16 + digit);
  }
  return ok;
}

QString UnescapeHashPipe(const QString& text) {
  // A text without '#' holds no escape and is returned as it is.
  if (!text.contains(u'#')) return text;
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    quint16 code = 0;
    // i + 4 < size means four characters follow the '#'; a '#' without four valid hex digits after
    // it is kept literally.
    if (text[i] == u'#' && i + 4 < text.size() && HexToWord(QStringView(text).mid(i + 1, 4), code)) {
      result += QChar(code);
      i += 4;
    } else {
      result += text[i];
    }
  }
  return result;
}

QString JoinListItems(const QStringList& items, bool typed) {
  QString payload;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) payload += u'|';
    // With typed, each item gets the type letter 's' in front.
    if (typed) payload += u's';
    payload += EscapeHashPipe(items[i]);
  }
  return payload;
}

QStringList SplitListItems(QStringView payload, bool typed) {
  QStringList items;
  // An empty payload gives no items; an untyped list with a single empty item also joins to this
  // empty payload.
  if (payload.isEmpty()) return items;
  // A typed item's first character is its type letter, dropped whatever it is.
  for (const QStringView item : payload.split(u'|')) items << UnescapeHashPipe((typed ? item.mid(1) : item).toString());
  return items;
}

char* PutXmlEscapedUtf8(char* out, QByteArrayView utf8, TXmlEscape escape) {
  const qsizetype n = utf8.size();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  // There are three modes: ConfigFormat (format), DomText (text), and DomAttribute, which is
  // neither.
  const bool format = escape == TXmlEscape::ConfigFormat;
  const bool text = escape == TXmlEscape::DomText;
  // Most texts need no escape at all: they go out in one piece.
  const qsizetype plain = PlainPrefixLength(bytes, n, !format);
  // out needs room for six bytes per input byte, the longest reference; EncodeXmlText allocates
  // exactly that.
  if (plain > 0) std::memcpy(out, bytes, size_t(plain));
  char* p = out + plain;
  if (plain == n) return p;
  bool blankControls = false;
  // The plain prefix holds no control character, so scanning from it decides for the whole text:
  // any control other than tab, LF or CR turns every tab and every control into a blank.
  for (qsizetype i = plain; format && i < n && !blankControls; ++i)
    blankControls = bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r';
  for (qsizetype i = plain; i < n; ++i) {
    const unsigned char c = bytes[i];
    switch (c) {
      // In DOM text, apostrophes and quotes stay as they are; only the other markup characters and
      // the line breaks change.
      case '\'': if (text) *p++ = char(c); else p = PutText(p, "&apos;"); break;
      case '"': if (text) *p++ = char(c); else p = PutText(p, "&quot;"); break;
      case '&': std::memcpy(p, "&amp;", 5); p += 5; break;
      case '<': std::memcpy(p, "&lt;", 4); p += 4; break;
      case '>': std::memcpy(p, "&gt;", 4); p += 4; break;
      case '\n':
        // DOM text writes a line feed as CR LF, while attributes and the configuration format
        // write it as a character reference.
        if (text) { std::memcpy(p, "\r\n", 2); p += 2; } else p = PutText(p, "&#x0A;");
        break;
      case '\r':
        // In DOM text, an input CR LF therefore gives "&#xD;" followed by CR LF.
        if (text) { std::memcpy(p, "&#xD;", 5); p += 5; } else p = PutText(p, "&#x0D;");
        break;
      case '\t':
        // Only DOM attributes turn a tab into a reference; elsewhere it stays a tab or, with
        // blankControls, becomes a blank.
        if (escape == TXmlEscape::DomAttribute) p = PutText(p, "&#x09;");
        else *p++ = blankControls ? ' ' : '\t';
        break;
      // Only the three-byte forms EF BF BE and EF BF BF are replaced, by two bytes, and never in
      // the configuration format; any other 0xEF byte is copied.
      case 0xEF:
        // U+FFFE and U+FFFF are no XML characters.
        if (!format && i + 2 < n && bytes[i + 1] == 0xBF && (bytes[i + 2] == 0xBE || bytes[i + 2] == 0xBF)) {
          std::memcpy(p, "\xC2\xBF", 2);
          p += 2;
          i += 2;
        } else {
          *p++ = char(c);
        }
        break;
      default:
        // The other control characters: blanks in the configuration format, left out otherwise
        // (an XML file cannot hold them).
        if (c >= 0x20) *p++ = char(c);
        else if (format) *p++ = blankControls ? ' ' : char(c);
        break;
    }
  }
  return p;
}

QByteArray XmlUtf8(QStringView text) {
  // Three bytes per UTF-16 unit is the most UTF-8 needs, since a surrogate pair takes four bytes
  // for its two units.
  QByteArray utf8(3 * text.size(), Qt::Uninitialized);
  utf8.resize(PutUtf8Text(utf8.data(), text, TLoneSurrogate::Replace) - utf8.data());
  return utf8;
}

namespace {

// What a character below U+0080 becomes in a DomAttribute value: its own byte (length 1 with the
// byte itself), nothing (length 0) or a reference.
struct TAsciiEscape {
  // The writers always copy the first six bytes and keep only length of them.
  char bytes[7];
  quint8 length;
};

constexpr std::array<TAsciiEscape, 128> MakeAsciiEscapes() {
  std::array<TAsciiEscape, 128> table{};
  for (int c = 0; c < 128; ++c) {
    // By default a character stands for itself, and control characters are dropped (length 0).
    table[size_t(c)] = {{char(c)}, quint8(c < 0x20 ? 0 : 1)};
  }
  const auto set = [&table](char c, const char (&text)[7]) {
    TAsciiEscape& entry = table[size_t(c)];
    for (int i = 0; i < 6; ++i) entry.bytes[i] = text[i];
    // The length stops at the first NUL, so "&amp;\0" fills six characters but counts five.
    entry.length = quint8(std::char_traits<char>::length(text));
  };
  set('\'', "&apos;");
  set('"', "&quot;");
  set('&', "&amp;\0");
  set('<', "&lt;\0\0");
  set('>', "&gt;\0\0");
  set('\t', "&#x09;");
  set('\n', "&#x0A;");
  set('\r', "&#x0D;");
  return table;
}

constexpr std::array<TAsciiEscape, 128> kAsciiEscapes = MakeAsciiEscapes();

// memcpy reads unit i from a byte pointer that need not be aligned for char16_t.
char16_t UnitAt(const char* units, qsizetype i) {
  char16_t unit = 0;
  std::memcpy(&unit, units + 2 * i, sizeof unit);
  return unit;
}

}  // namespace

char* PutXmlDomAttributeUtf16(char* out, const char* units, qsizetype count) {
  qsizetype i = 0;
  while (i < count) {
#if defined(__SSE2__)
    // Eight plain characters (U+0020 to U+007F, none of ' " & < >) at a time, narrowed to bytes.
    const __m128i low = _mm_set1_epi16(0x20), high = _mm_set1_epi16(0x7F);
    const __m128i apostrophe = _mm_set1_epi16('\''), quote = _mm_set1_epi16('"'), ampersand = _mm_set1_epi16('&');
    const __m128i lessThan = _mm_set1_epi16('<'), greaterThan = _mm_set1_epi16('>');
    while (i + 8 <= count) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i));
      // Units compared as signed: those from U+8000 on count as below U+0020.
      const __m128i outside = _mm_or_si128(_mm_cmplt_epi16(chunk, low), _mm_cmpgt_epi16(chunk, high));
      const __m128i markup =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, apostrophe), _mm_cmpeq_epi16(chunk, quote)),
                       _mm_or_si128(_mm_cmpeq_epi16(chunk, ampersand),
                                    _mm_or_si128(_mm_cmpeq_epi16(chunk, lessThan), _mm_cmpeq_epi16(chunk, greaterThan))));
      // Any unit that needs attention ends the block loop; the code below handles one unit, and
      // then the outer loop tries a block again.
      if (_mm_movemask_epi8(_mm_or_si128(outside, markup)) != 0) break;
      // All eight units lie between 0x20 and 0x7F here, so packus narrows them without saturation,
      // and storel writes the low eight bytes.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(chunk, chunk));
      out += 8;
      i += 8;
    }
    if (i >= count) break;
#endif
    const char16_t u = UnitAt(units, i++);
    if (u < 0x80) {
      const TAsciiEscape& escape = kAsciiEscapes[u];
      // Six bytes are always copied and only length is kept, so out needs six spare bytes at every
      // step.
      std::memcpy(out, escape.bytes, 6);
      out += escape.length;
    } else if (u == 0xFFFE || u == 0xFFFF) {
      // No XML characters.
      std::memcpy(out, "\xC2\xBF", 2);
      out += 2;
    } else if (QChar::isHighSurrogate(u) && i < count && QChar::isLowSurrogate(UnitAt(units, i))) {
      out = PutUtf8Char(out, QChar::surrogateToUcs4(u, UnitAt(units, i)));
      ++i;
    } else {
      out = PutUtf8Char(out, QChar::isSurrogate(u) ? 0xFFFD : u);
    }
  }
  return out;
}

char* PutXmlDomAttributeLatin1(char* out, const char* characters, qsizetype count) {
  qsizetype i = 0;
  while (i < count) {
#if defined(__SSE2__)
    // Sixteen plain characters (U+0020 to U+007F, none of ' " & < >) at a time, copied as they are.
    const __m128i low = _mm_set1_epi8(0x20);
    const __m128i apostrophe = _mm_set1_epi8('\''), quote = _mm_set1_epi8('"'), ampersand = _mm_set1_epi8('&');
    const __m128i lessThan = _mm_set1_epi8('<'), greaterThan = _mm_set1_epi8('>');
    while (i + 16 <= count) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + i));
      // Bytes compared as signed: those from 0x80 on count as below 0x20.
      const __m128i outside = _mm_cmplt_epi8(chunk, low);
      const __m128i markup =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, apostrophe), _mm_cmpeq_epi8(chunk, quote)),
                       _mm_or_si128(_mm_cmpeq_epi8(chunk, ampersand),
                                    _mm_or_si128(_mm_cmpeq_epi8(chunk, lessThan), _mm_cmpeq_epi8(chunk, greaterThan))));
      if (_mm_movemask_epi8(_mm_or_si128(outside, markup)) != 0) break;
      // Sixteen plain bytes are copied unchanged, because Latin-1 and UTF-8 agree below 0x80.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
      out += 16;
      i += 16;
    }
    if (i >= count) break;
#endif
    const auto c = quint8(characters[i++]);
    if (c < 0x80) {
      const TAsciiEscape& escape = kAsciiEscapes[c];
      std::memcpy(out, escape.bytes, 6);
      out += escape.length;
    } else {
      // A Latin-1 byte from 0x80 on is the code point of the same value, handed to PutUtf8Char.
      out = PutUtf8Char(out, c);
    }
  }
  return out;
}

QByteArray EncodeXmlText(QStringView text, TXmlEscape escape) {
  const QByteArray utf8 = XmlUtf8(text);
  // Six output bytes per UTF-8 byte cover the longest reference; the buffer then shrinks to what
  // was written.
  QByteArray out(6 * utf8.size(), Qt::Uninitialized);
  out.resize(PutXmlEscapedUtf8(out.data(), utf8, escape) - out.data());
  return out;
}

// Attribute values of the configuration format use the ConfigFormat escapes.
QByteArray EncodeXmlAttrValue(QStringView text) { return EncodeXmlText(text, TXmlEscape::ConfigFormat); }

namespace {

// The text with the line-break rules below written to out, which has room for twice the text;
// returns the length written.
template <typename Char>
qsizetype NormalizeLineBreaksInto(const Char* text, qsizetype size, Char* out) {
  // Trailing line feeds are cut back until one follows a CR, and all leading line feeds are
  // dropped, e.g. "\na\nb\n\n" keeps "a\nb".
  qsizetype begin = 0, end = size;
  while (end > begin && text[end - 1] == '\n' && !(end - 2 >= begin && text[end - 2] == '\r')) --end;
  while (begin < end && text[begin] == '\n') ++begin;
  // Only when a line feed remains are all CRs dropped and each LF written as CR LF, e.g.
  // "a\r\nb\nc" gives "a\r\nb\r\nc"; a text with no LF left is copied unchanged, CRs included.
  const bool lineFeed = std::find(text + begin, text + end, Char('\n')) != text + end;
  qsizetype n = 0;
  for (qsizetype i = begin; i < end; ++i) {
    if (lineFeed && text[i] == '\r') continue;
    if (lineFeed && text[i] == '\n') out[n++] = '\r';
    out[n++] = text[i];
  }
  return n;
}

}  // namespace

QString NormalizeLineBreaks(const QString& text) {
  // Without an LF there is nothing to trim or convert, so the text itself is returned.
  if (!text.contains(u'\n')) return text;
  // Twice the size covers a text made only of line feeds, each written as CR LF.
  QString result(2 * text.size(), Qt::Uninitialized);
  char16_t* const out = reinterpret_cast<char16_t*>(result.data());
  result.resize(NormalizeLineBreaksInto(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out));
  return result;
}

QByteArray NormalizeLineBreaks(QByteArrayView utf8) {
  // Unlike the QString form there is no shortcut, but a text without LF still comes out unchanged.
  QByteArray result(2 * utf8.size(), Qt::Uninitialized);
  result.resize(NormalizeLineBreaksInto(utf8.data(), utf8.size(), result.data()));
  return result;
}
