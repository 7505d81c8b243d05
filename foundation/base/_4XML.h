#pragma once
// The text conversions of the configuration file format: the escape of list items (joined with
// "|" in one value), the encoding of names, texts and attribute values for the writer, and the
// clean-up of line breaks in element text read back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// "|" becomes #007C and "#" becomes #0023; everything else stays.
QString EscapeHashPipe(const QString& text);
// Every "#" followed by four hexadecimal digits (either case) becomes the character they name.
QString UnescapeHashPipe(const QString& text);
// The value of a hexadecimal text in 16 bits; a character that is no digit counts 0 and makes
// the result false (the remaining characters are still taken).
bool HexToWord(QStringView text, quint16& value);

// The bytes of a text in the written file, in one pass per character:
// - ' " & < > become &apos; &quot; &amp; &lt; &gt;
// - LF and CR become &#x0A; and &#x0D;; a TAB stays a TAB byte
// - other characters below U+0020: when the text holds any, each of them and every TAB becomes
//   a blank
// - the rest is UTF-8; a surrogate pair is one 4-byte sequence, a lone surrogate U+FFFD.
QByteArray EncodeXmlAttrValue(QStringView text);
// The same for a text already in UTF-8, written from out on, which has room for six bytes per
// byte of the text; returns the end.
char* PutXmlAttrValueUtf8(char* out, QByteArrayView utf8);

// Drops trailing LFs not preceded by a CR and leading LFs; when an LF remains, every CR is
// removed and every LF becomes CR LF. A text without LF keeps its CRs.
QString NormalizeLineBreaks(const QString& text);
// The same for a text in UTF-8.
QByteArray NormalizeLineBreaks(QByteArrayView utf8);
