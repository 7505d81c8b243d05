#pragma once
// General text routines: pieces and searches, numbers, code pages, dates and command-line
// switches. All text is UTF-16 (QString); byte text (code pages, UTF-8 bytes) is QByteArray.

#include <QByteArray>
#include <QChar>
#include <QString>

// Windows-1252, the code page of every 8-bit text the system stores or exchanges.
// Units without a place in the code page become '?'.
char WideCharToCp1252(QChar c);
QChar Cp1252CharToWide(unsigned char c);
QByteArray WideToCp1252(const QString& text);
QString Cp1252ToWide(const QByteArray& text);
