/*
 * Splits texts into lists, joins lists into texts, and converts bytes to and from Base64. A single
 * template, cut, scans a QString or a QByteArray once, tracking whether it is inside quotes and
 * collecting the current part. SplitQuoted, SplitByDelimiters and SplitAnsi differ only in how
 * they prepare the text and in the quote and last-part rule they pass to it. The join routines use
 * the list's own join and only add the optional trailing delimiter. Base64 works in groups of
 * three bytes and four characters, with base64Value mapping characters back to their 6-bit values.
 */
#include "foundation/base/_4StringLists.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/_4string.h"

#include <QByteArrayView>
#include <QStringView>

#include <algorithm>

namespace {

// Never reads past the end: mid clamps to the text, so a part that would run over the end gives a
// shorter view, which cannot equal it.
bool startsAt(const QString& text, qsizetype i, const QString& part) {
  return QStringView(text).mid(i, part.size()) == part;
}

// QByteArrayView::sliced does not clamp, so the length is checked first.
bool startsAt(const QByteArray& text, qsizetype i, const QByteArray& part) {
  return i + part.size() <= text.size() && QByteArrayView(text).sliced(i, part.size()) == part;
}

// Cuts `text` at `delimiter`; Text is QString or QByteArray.
template <typename Text, typename Char>
QList<Text> cut(const Text& text, const Text& delimiter, Char quote, bool keepEmptyLast) {
  QList<Text> parts;
  Text part;
  bool quoted = false;
  bool explicitPart = false;  // the current part holds a quoted section, perhaps an empty one
  bool sawDelimiter = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const auto c = text[i];
    // A null quote (QChar() or '\0') turns quoting off, so every character is plain.
    if (quote != Char() && c == quote) {
      // Inside quotes a doubled quote stands for one quote, e.g. "a""b" gives a"b; any other quote
      // opens or closes the quoted section and is dropped.
      if (quoted && i + 1 < n && text[i + 1] == quote) {
        part += c;
        i += 2;
      } else {
        quoted = !quoted;
        explicitPart = true;
        ++i;
      }
      continue;
    }
    if (!quoted && !delimiter.isEmpty() && startsAt(text, i, delimiter)) {
      parts << part;
      part.clear();
      explicitPart = false;
      sawDelimiter = true;
      i += delimiter.size();
      continue;
    }
    part += c;
    ++i;
  }
  // With ',' the text "a,b," gives a and b, and with keepEmptyLast also an empty third part; an
  // empty text gives no part, while "" (two quotes) gives one empty part because explicitPart is
  // set.
  if (!part.isEmpty() || explicitPart || (keepEmptyLast && sawDelimiter)) parts << part;
  return parts;
}

}  // namespace

void SplitQuoted(QStringList& list, const QString& text, const QString& delimiter, QChar quote, bool keepEmptyLast) {
  QString source = text;
  if (delimiter.size() == 1) {
    // A one-character delimiter reads the text as a zero-terminated string.
    const qsizetype zero = source.indexOf(QChar(u'\0'));
    if (zero >= 0) source.truncate(zero);
  }
  list = cut(source, delimiter, quote, keepEmptyLast);
}

void SplitByDelimiters(QStringList& list, const QString& text, const QStringList& delimiters) {
  list.clear();
  if (delimiters.isEmpty()) return;
  QString unified = text;
  // Every later delimiter is folded into the first, so one cut does the work; no quote is used,
  // and a one-character first delimiter still ends the text at U+0000.
  for (qsizetype i = 1; i < delimiters.size(); ++i) unified = WideReplaceAll(unified, delimiters[i], delimiters[0]);
  SplitQuoted(list, unified, delimiters[0]);
}

void SplitAnsi(QByteArrayList& list, const QByteArray& text, const QByteArray& delimiter) {
  // '\0' as the quote turns quoting off in cut.
  list = cut(text, delimiter, '\0', false);
}

QString JoinStrings(const QStringList& list, const QString& delimiter, bool trailing) {
  // An empty list gives an empty text even with trailing, so a delimiter never stands alone.
  if (list.isEmpty()) return QString();
  QString result = list.join(delimiter);
  if (trailing) result += delimiter;
  return result;
}

QByteArray JoinAnsiStrings(const QByteArrayList& list, const QByteArray& delimiter, bool trailing) {
  if (list.isEmpty()) return QByteArray();
  QByteArray result = list.join(delimiter);
  if (trailing) result += delimiter;
  return result;
}

QString JoinWithCRLF(const QStringList& list) { return JoinStrings(list, QStringLiteral("\r\n"), false); }

void ArrayToWideStrings(QStringList& list, const QStringList& items) { list = items; }

void ArrayToAnsiStrings(QByteArrayList& list, const QByteArrayList& items) { list = items; }

void DeleteItemsInArray(QStringList& list, const QStringList& items) {
  list.removeIf([&](const QString& item) { return WideStrInArray(item, items); });
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

quint32 base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return quint32(c - 'A');
  if (c >= 'a' && c <= 'z') return quint32(c - 'a' + 26);
  if (c >= '0' && c <= '9') return quint32(c - '0' + 52);
  if (c == '+') return 62;
  return 63;
}

}  // namespace

QByteArray Base64Encode(const QByteArray& bytes) {
  QByteArray text;
  // Four characters per started group of three bytes, e.g. 4 bytes reserve 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (qsizetype i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes; the missing bytes count as zero and their
    // characters become '=', e.g. one byte gives two characters and "==".
    const qsizetype rest = std::min<qsizetype>(3, bytes.size() - i);
    quint32 group = quint32(quint8(bytes[i])) << 16;
    if (rest > 1) group |= quint32(quint8(bytes[i + 1])) << 8;
    if (rest > 2) group |= quint32(quint8(bytes[i + 2]));
    text += kBase64Alphabet[(group >> 18) & 0x3F];
    text += kBase64Alphabet[(group >> 12) & 0x3F];
    text += rest > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    text += rest > 2 ? kBase64Alphabet[group & 0x3F] : '=';
  }
  return text;
}

QByteArray Base64Decode(const QByteArray& text) {
  // Only the length is checked; the characters themselves are not.
  if (text.size() % 4 != 0) throw Exception(QStringLiteral("Base64: Incorrect string format"));
  QByteArray bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (qsizetype i = 0; i < text.size(); i += 4) {
    // Each character gives 6 bits; '=' passes through base64Value like any other character and is
    // discarded through count.
    const quint32 group = base64Value(text[i]) << 18 | base64Value(text[i + 1]) << 12 |
                          base64Value(text[i + 2]) << 6 | base64Value(text[i + 3]);
    int count = 3;
    // Padding is honoured only in the last group; a '=' anywhere else decodes as 63.
    if (i + 4 == text.size()) {
      if (text[i + 2] == '=') count = 1;
      else if (text[i + 3] == '=') count = 2;
    }
    bytes += char(group >> 16);
    if (count > 1) bytes += char(group >> 8);
    if (count > 2) bytes += char(group);
  }
  return bytes;
}
