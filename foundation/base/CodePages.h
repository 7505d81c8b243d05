#pragma once
// The 8-bit code pages of the system: Windows-1252, in which every 8-bit text is stored or
// exchanged, and the OEM code page 850. A leaf unit: the exception class converts its message
// with it, and everything else stands on that class.

#include <QByteArray>
#include <QChar>
#include <QString>

// Windows-1252, the code page of every 8-bit text the system stores or exchanges.
// Units without a place in the code page become '?'.
char WideCharToCp1252(QChar c);
QChar Cp1252CharToWide(unsigned char c);
QByteArray WideToCp1252(const QString& text);
QString Cp1252ToWide(const QByteArray& text);
// Builds both conversion tables; every conversion builds them on first use as well.
void BuildCp1252Tables();

// Windows-1252 text to the OEM code page (850) and back; characters the other code page lacks
// become '?'.
QByteArray AnsiToOem(const QByteArray& text);
QByteArray OemToAnsi(const QByteArray& text);
// Text in the OEM code page (850), as DOS and Windows archivers store names, to UTF-16; every
// byte has a character.
QString OemToWide(const QByteArray& text);
