#include "foundation/base/_4XML.h"

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

char* PutUtf8(char* p, char32_t code) {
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

void AppendXmlAttrValue(QByteArray& out, QStringView text) {
  const qsizetype n = text.size();
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  bool blankControls = false;
  for (qsizetype i = 0; i < n && !blankControls; ++i)
    blankControls = units[i] < 0x20 && units[i] != '\t' && units[i] != '\n' && units[i] != '\r';
  // Written straight into the buffer: no character takes more than six bytes ("&quot;").
  const qsizetype start = out.size();
  out.resize(start + 6 * n);
  char* const begin = out.data() + start;
  char* p = begin;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    if (u >= 0x80) {
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        p = PutUtf8(p, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else {
        p = PutUtf8(p, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);  // a lone surrogate
      }
      continue;
    }
    switch (u) {
      case '\'': p = PutText(p, "&apos;"); break;
      case '"': p = PutText(p, "&quot;"); break;
      case '&': std::memcpy(p, "&amp;", 5); p += 5; break;
      case '<': std::memcpy(p, "&lt;", 4); p += 4; break;
      case '>': std::memcpy(p, "&gt;", 4); p += 4; break;
      case '\n': p = PutText(p, "&#x0A;"); break;
      case '\r': p = PutText(p, "&#x0D;"); break;
      default: *p++ = u < 0x20 && blankControls ? ' ' : char(u); break;
    }
  }
  out.resize(start + (p - begin));
}

QByteArray EncodeXmlAttrValue(QStringView text) {
  QByteArray out;
  out.reserve(text.size() + 16);
  AppendXmlAttrValue(out, text);
  return out;
}

QString NormalizeLineBreaks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (end > begin && text[end - 1] == u'\n' && !(end - 2 >= begin && text[end - 2] == u'\r')) --end;
  while (begin < end && text[begin] == u'\n') ++begin;
  QStringView rest = QStringView(text).mid(begin, end - begin);
  if (!rest.contains(u'\n')) return begin == 0 && end == text.size() ? text : rest.toString();
  QString result;
  result.reserve(rest.size() + rest.size() / 8);
  for (const QChar c : rest) {
    if (c == u'\r') continue;
    if (c == u'\n') result += u'\r';
    result += c;
  }
  return result;
}
