#include "foundation/base/_4XML.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendUtf8(QByteArray& out, char32_t code) {
  if (code < 0x800) {
    out.append(char(0xC0 | (code >> 6)));
  } else if (code < 0x10000) {
    out.append(char(0xE0 | (code >> 12)));
    out.append(char(0x80 | ((code >> 6) & 0x3F)));
  } else {
    out.append(char(0xF0 | (code >> 18)));
    out.append(char(0x80 | ((code >> 12) & 0x3F)));
    out.append(char(0x80 | ((code >> 6) & 0x3F)));
  }
  out.append(char(0x80 | (code & 0x3F)));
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
  bool blankControls = false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
      blankControls = true;
      break;
    }
  }
  const qsizetype n = text.size();
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    if (u >= 0x80) {
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        AppendUtf8(out, 0xFFFD);
      } else {
        AppendUtf8(out, u);
      }
      continue;
    }
    switch (u) {
      case '\'': out.append("&apos;", 6); break;
      case '"': out.append("&quot;", 6); break;
      case '&': out.append("&amp;", 5); break;
      case '<': out.append("&lt;", 4); break;
      case '>': out.append("&gt;", 4); break;
      case '\n': out.append("&#x0A;", 6); break;
      case '\r': out.append("&#x0D;", 6); break;
      default: out.append(u < 0x20 && blankControls ? ' ' : char(u)); break;
    }
  }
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
