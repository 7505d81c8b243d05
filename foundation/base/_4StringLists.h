#pragma once
// Cutting texts into string lists and joining lists into texts, and Base64. Lists of values are
// stored in configuration entries and lock files as one text with a separator, so these
// routines define how such values read and write. Wide string lists are QStringList, the
// 8-bit lists of older interfaces QByteArrayList.

#include <QByteArray>
#include <QByteArrayList>
#include <QChar>
#include <QString>
#include <QStringList>

// Clears the list and adds the parts of the text between delimiters. Parts are neither trimmed
// nor compared without regard to case. A leading delimiter gives an empty first part and two
// adjacent delimiters an empty part between them; a trailing delimiter adds no empty last part
// unless keepEmptyLast is set, and an empty text gives no part. A one-character delimiter reads
// the text only up to its first U+0000. An empty delimiter gives the whole text as one part.
// With a quote character, delimiters between quotes are part of the text, the quotes themselves
// are dropped, a doubled quote inside quotes stands for one quote, and a quoted empty last part
// is kept.
void SplitQuoted(QStringList& list, const QString& text, const QString& delimiter, QChar quote = QChar(),
                 bool keepEmptyLast = false);
// Every delimiter is first replaced by the first one, then the text is cut there; with no
// delimiters the list stays empty.
void SplitByDelimiters(QStringList& list, const QString& text, const QStringList& delimiters);
// As SplitQuoted with a delimiter of several characters (the text is not cut at a zero byte).
void SplitAnsi(QByteArrayList& list, const QByteArray& text, const QByteArray& delimiter);

// The items joined by the delimiter; with `trailing` one more delimiter at the end of a
// non-empty list.
QString JoinStrings(const QStringList& list, const QString& delimiter, bool trailing);
QByteArray JoinAnsiStrings(const QByteArrayList& list, const QByteArray& delimiter, bool trailing);
// Joined by CR LF, no line break after the last.
QString JoinWithCRLF(const QStringList& list);

// Clears the list and adds the items in order.
void ArrayToWideStrings(QStringList& list, const QStringList& items);
void ArrayToAnsiStrings(QByteArrayList& list, const QByteArrayList& items);
// Deletes every item equal (ordinal) to one of `items`; the others keep their order.
void DeleteItemsInArray(QStringList& list, const QStringList& items);

// Base64 with the RFC 4648 alphabet and '=' padding, no line breaks.
QByteArray Base64Encode(const QByteArray& bytes);
inline QByteArray EncodeBase64(const QByteArray& bytes) { return Base64Encode(bytes); }
// Raises Exception "Base64: Incorrect string format" for a length that is not a multiple of 4.
// The last group gives one byte when its third character is '=', two when its fourth is.
// Characters outside A-Z, a-z, 0-9 and '+' count as 63, like '/'; nothing else is checked, so
// damaged text decodes to wrong bytes rather than fewer bytes.
QByteArray Base64Decode(const QByteArray& text);
inline QByteArray DecodeBase64(const QByteArray& text) { return Base64Decode(text); }
