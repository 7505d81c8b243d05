#pragma once
// Reading and writing the language-library data file (format: README.md in this folder).
//
// A language library holds what the design's resource library held -- author, description,
// language code, language name, numeric language id, text count, file version, the numbered texts
// and, in the German library, the German key texts at Offset + n -- as UTF-8 text. No code is
// ever loaded from it.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The first line of every language library.
inline constexpr const char* kLanguageLibraryMagic = "KORVANE-LANGUAGE-LIBRARY 1";

struct TLanguageLibraryData {
  QString author;
  QString description;
  QString code;      // "DE", "EN", ...
  QString fullName;  // the language's name as users see it
  int languageId = 0;
  int maxEntry = 0;  // the number of texts N
  QString version;   // the file version text (in the file's version block); empty when none
  QByteArray flagPng;  // the flag picture; empty when none
  QMap<int, QString> texts;  // by number: 1..N, and the German keys at Offset + 1..N
  // The header fields that must be present, in the order the loader reads them; a field that was
  // missing or malformed in a file read is listed here.
  QStringList missingFields;
};

// The header field names that must be present.
const QStringList& RequiredLanguageLibraryFields();

// Reads a language library. False when the file cannot be read or is no language library (the
// platform's last error tells why); a file whose required header fields are incomplete reads with those fields listed in
// missingFields.
bool ReadLanguageLibrary(const QString& path, TLanguageLibraryData& data);

// Writes a language library as a whole (through a temporary file in the same folder); raises
// EFCreateError when it cannot be written.
void WriteLanguageLibrary(const QString& path, const TLanguageLibraryData& data);

// The escapes of a text in the file: backslash, TAB, CR and LF as "\\", "\t", "\r", "\n".
QString EscapeLanguageText(const QString& text);
// Undoes EscapeLanguageText; an unknown escape keeps its character, a trailing lone backslash stays.
QString UnescapeLanguageText(const QString& text);
