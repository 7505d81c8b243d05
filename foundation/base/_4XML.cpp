#include "foundation/base/_4XML.h"

#include "foundation/base/UnicodeHelper.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// How many bytes from the start need no escape: none of ' " & < > and no control character.
qsizetype PlainPrefixLength(const unsigned char* bytes, qsizetype n) {
  qsizetype i = 0;
#if defined(__SSE2__)
  const __m128i controlMax = _mm_set1_epi8(0x1F);
  const __m128i apostrophe = _mm_set1_epi8('\''), quote = _mm_set1_epi8('"'), ampersand = _mm_set1_epi8('&');
  const __m128i lessThan = _mm_set1_epi8('<'), greaterThan = _mm_set1_epi8('>');
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controlMax), controlMax);  // up to 0x1F
    const __m128i markup =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, apostrophe), _mm_cmpeq_epi8(chunk, quote)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, ampersand),
                                  _mm_or_si128(_mm_cmpeq_epi8(chunk, lessThan), _mm_cmpeq_epi8(chunk, greaterThan))));
    if (const int special = _mm_movemask_epi8(_mm_or_si128(control, markup)))
      return i + std::countr_zero(unsigned(special));
  }
#endif
  for (; i < n; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x20 || c == '\'' || c == '"' || c == '&' || c == '<' || c == '>') break;
  }
  return i;
}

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
      result += u'#';
      for (int shift = 12; shift >= 0; shift -= 4) result += QLatin1Char(kHexDigits[(c.unicode() >> shift) & 0xF]);
    } else {
      result += c;
    }
  }
  return result;
}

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
  if (!text.contains(u'#')) return text;
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    quint16 code = 0;
    if (text[i] == u'#' && i + 4 < text.size() && HexToWord(QStringView(text).mid(i + 1, 4), code)) {
      result += QChar(code);
      i += 4;
    } else {
      result += text[i];
    }
  }
  return result;
}

char* PutXmlAttrValueUtf8(char* out, QByteArrayView utf8) {
  const qsizetype n = utf8.size();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  // Most texts need no escape at all: they go out in one piece.
  const qsizetype plain = PlainPrefixLength(bytes, n);
  if (plain > 0) std::memcpy(out, bytes, size_t(plain));
  char* p = out + plain;
  if (plain == n) return p;
  bool blankControls = false;
  for (qsizetype i = plain; i < n && !blankControls; ++i)
    blankControls = bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r';
  for (qsizetype i = plain; i < n; ++i) {
    const unsigned char c = bytes[i];
    switch (c) {
      case '\'': p = PutText(p, "&apos;"); break;
      case '"': p = PutText(p, "&quot;"); break;
      case '&': std::memcpy(p, "&amp;", 5); p += 5; break;
      case '<': std::memcpy(p, "&lt;", 4); p += 4; break;
      case '>': std::memcpy(p, "&gt;", 4); p += 4; break;
      case '\n': p = PutText(p, "&#x0A;"); break;
      case '\r': p = PutText(p, "&#x0D;"); break;
      default: *p++ = c < 0x20 && blankControls ? ' ' : char(c); break;
    }
  }
  return p;
}

QByteArray EncodeXmlAttrValue(QStringView text) {
  QByteArray utf8(3 * text.size(), Qt::Uninitialized);
  utf8.resize(PutUtf8Text(utf8.data(), text, TLoneSurrogate::Replace) - utf8.data());
  QByteArray out(6 * utf8.size(), Qt::Uninitialized);
  out.resize(PutXmlAttrValueUtf8(out.data(), utf8) - out.data());
  return out;
}

namespace {

// The text with the line-break rules below written to out, which has room for twice the text;
// returns the length written.
template <typename Char>
qsizetype NormalizeLineBreaksInto(const Char* text, qsizetype size, Char* out) {
  qsizetype begin = 0, end = size;
  while (end > begin && text[end - 1] == '\n' && !(end - 2 >= begin && text[end - 2] == '\r')) --end;
  while (begin < end && text[begin] == '\n') ++begin;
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
  if (!text.contains(u'\n')) return text;
  QString result(2 * text.size(), Qt::Uninitialized);
  char16_t* const out = reinterpret_cast<char16_t*>(result.data());
  result.resize(NormalizeLineBreaksInto(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out));
  return result;
}

QByteArray NormalizeLineBreaks(QByteArrayView utf8) {
  QByteArray result(2 * utf8.size(), Qt::Uninitialized);
  result.resize(NormalizeLineBreaksInto(utf8.data(), utf8.size(), result.data()));
  return result;
}
