#pragma once
// The text conversions of the configuration file format: the escape of list items (joined with
// "|" in one value), the encoding of names, texts and attribute values for the writer, and the
// clean-up of line breaks in element text read back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// "|" becomes #007C and "#" becomes #0023; everything else stays.
QString EscapeHashPipe(const QString& text);
// Every "#" followed by four hexadecimal digits (either case) becomes the character they name.
QString UnescapeHashPipe(const QString& text);
// The value of a hexadecimal text in 16 bits; a character that is no digit counts 0 and makes
// the result false (the remaining characters are still taken).
bool HexToWord(QStringView text, quint16& value);

// A list value's payload: the items, each with "|" and "#" escaped (EscapeHashPipe) and, when
// typed, behind the letter "s", joined by "|".
QString JoinListItems(const QStringList& items, bool typed);
// The items of a payload split at "|", of each the first character dropped when typed and the
// escapes undone; an empty payload holds no item.
QStringList SplitListItems(QStringView payload, bool typed);

// The escapes of the two writers of configuration files, one for each place a text goes to.
enum class TXmlEscape {
  // Names, texts and attribute values of the configuration format:
  // - ' " & < > become &apos; &quot; &amp; &lt; &gt;
  // - LF and CR become &#x0A; and &#x0D;; a TAB stays a TAB byte
  // - other characters below U+0020: when the text holds any, each of them and every TAB
  //   becomes a blank
  ConfigFormat,
  // Attribute values of the document-model file (EscapeXmlText): ' " & < > as above, TAB, LF
  // and CR become &#x09; &#x0A; &#x0D;, the other characters below U+0020 are left out, and
  // U+FFFE and U+FFFF (no XML characters) become U+00BF.
  DomAttribute,
  // Element texts of the document-model file: & < > as above, CR becomes &#xD; and LF the line
  // break CR LF; TAB and the quotes stay; the other characters as for DomAttribute.
  DomText,
};

// The bytes of a text in the written file (ConfigFormat), in one pass per character; the text
// goes out in UTF-8, a surrogate pair as one 4-byte sequence, a lone surrogate as U+FFFD.
QByteArray EncodeXmlAttrValue(QStringView text);
QByteArray EncodeXmlText(QStringView text, TXmlEscape escape);
// The same for a text already in UTF-8, written from out on, which has room for six bytes per
// byte of the text; returns the end.
char* PutXmlEscapedUtf8(char* out, QByteArrayView utf8, TXmlEscape escape);
inline char* PutXmlAttrValueUtf8(char* out, QByteArrayView utf8) {
  return PutXmlEscapedUtf8(out, utf8, TXmlEscape::ConfigFormat);
}
// A text in UTF-8 as the files hold it: a surrogate pair as one 4-byte sequence, a lone
// surrogate as U+FFFD.
QByteArray XmlUtf8(QStringView text);
// The bytes of EncodeXmlText(text, TXmlEscape::DomAttribute) for count UTF-16 units in native
// byte order at any alignment (a text inside a block of rows), written from out on in one pass,
// which has room for six bytes per unit; returns the end.
char* PutXmlDomAttributeUtf16(char* out, const char* units, qsizetype count);
// The same for count characters below U+0100, one byte each.
char* PutXmlDomAttributeLatin1(char* out, const char* characters, qsizetype count);

// Drops trailing LFs not preceded by a CR and leading LFs; when an LF remains, every CR is
// removed and every LF becomes CR LF. A text without LF keeps its CRs.
QString NormalizeLineBreaks(const QString& text);
// The same for a text in UTF-8.
QByteArray NormalizeLineBreaks(QByteArrayView utf8);
