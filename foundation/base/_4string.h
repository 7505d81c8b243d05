#pragma once
// General text routines: pieces and searches, patterns, numbers with a fixed decimal point, byte
// sizes, hex, code pages, dates, GUID text and the command-line switches. All text is UTF-16
// (QString); byte text (code pages, hex, UTF-8 bytes) is QByteArray. Positions are 1-based and
// comparisons ordinal and case-sensitive unless a routine says otherwise.

#include "foundation/base/Classes.h"
#include "foundation/base/CodePages.h"
#include "foundation/base/SysUtils.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// ---- Pieces and searches ---------------------------------------------------------------------

// The text without blanks and control characters (up to U+0020) at both ends, as the run-time
// library's Trim trims.
QStringView TrimBlanksAndControls(QStringView text);

// The part before the first `c`; empty when it does not occur.
QString TextBefore(const QString& text, QChar c);
// The part after the first `c`; the whole text when it does not occur.
QString TextAfter(const QString& text, QChar c);
// The n-th field (n below 2 gives the first); empty when the text has fewer fields.
QString ExtractField(const QString& text, int n, QChar separator);
// The first / last `count` characters; the whole text when it is not longer.
QString LeftText(const QString& text, int count);
QString RightText(const QString& text, int count);
// Every occurrence replaced, case-sensitive.
QString WideReplaceAll(const QString& text, const QString& old, const QString& replacement);
QByteArray AnsiReplaceAll(const QByteArray& text, const QByteArray& old, const QByteArray& replacement);
// In place, left to right; the search goes on behind each inserted text.
void AnsiReplaceVar(QByteArray& text, const QByteArray& old, const QByteArray& replacement);
// Removes the first occurrence of `part` again and again until none is left, so that an
// occurrence formed by a removal goes as well; an empty part changes nothing.
QString RemoveSubText(const QString& text, const QString& part);
QString RemoveWideChar(const QString& text, QChar c);
// A text longer than maxLength becomes its first and last maxLength / 2 characters, each trimmed
// of blanks and control characters, joined by " ...... ".
QString ShortenMiddle(const QString& text, int maxLength);
QString ShortenMiddle50(const QString& text);
// `fill` repeated in front up to `length` (0 to 255); a longer text stays as it is.
QString PadLeft(const QString& text, int length, char fill);
// An empty part always matches.
bool StartsWithText(const QString& text, const QString& part);
bool EndsWithText(const QString& text, const QString& part);
QString StripPrefix(const QString& text, const QString& part);
QString StripSuffix(const QString& text, const QString& part);
// Position of the last occurrence, overlapping ones included; 0 when absent or part is empty.
int LastPos(const QString& part, const QString& text);
// Number of occurrences, overlapping ones included ("aa" in "aaa" counts 2).
int CountSubText(const QString& part, const QString& text);
// Position of the first occurrence at or after `start`; 0 when absent.
int AnsiPosFrom(const QByteArray& part, const QByteArray& text, int start);
bool CharInAnsiStr(const QByteArray& text, char c);
bool WideCharInText(QChar c, const QString& text);
bool WideCharInRange(QChar c, QChar low, QChar high);
// Character specs: "" nothing; "a" that character; "ab" either; "..b" U+0001 to b; "a.." a to
// U+FFFF; "a..b" a to b; any other spec any character it contains. The list form matches when
// one of its specs does.
bool CharMatchesSpec(QChar c, const QString& spec);
bool CharMatchesSpecs(QChar c, const QStringList& specs);
// Position of the last character matching the character description; 0 when none.
int LastCharPos(const QString& spec, const QString& text);
bool ContainsLowerAZ(const QString& text);
bool HasWildcards(const QString& text);
// '*' matches any run of characters and '?' one. Case mode 1 compares the upper-cased texts
// (any other value the code units); unless exactEnd, the pattern needs to match a beginning of
// the text only. An empty pattern matches only an empty text.
bool WildcardMatch(const QString& text, const QString& pattern, int caseMode, bool exactEnd);
int WideStrIndexInArray(const QString& text, const QStringList& items);  // -1 when absent
bool WideStrInArray(const QString& text, const QStringList& items);
// Every item empty (true for no items).
bool AllEmptyInArray(const QStringList& items);
bool AllEmptyInStrings(const QStringList& items);
// Items joined by TAB, none after the last.
QString JoinWithTab(const QStringList& items);
QString JoinTab3(const QString& a, const QString& b, const QString& c);
// Splits at the first TAB; without one, key is the whole line, text "Invalid String", result false.
bool SplitKeyTab(const QString& line, QString& key, QString& text);
QString BoolToWideStr(bool value);
// The first character is one of 1, J, T, W, X, Y in either case.
bool IsTrueText(const QString& text);
// The text in lower case with the first letter of every word in capitals; a word starts with a
// letter that follows no letter or digit ("C:\PROGRAM FILES\DD.EXE" gives "C:\Program Files\Dd.Exe").
QString CapitalizeWords(const QString& text);
// A new GUID as 32 upper-case hexadecimal digits without braces and dashes.
QString NewGuidText();
// Empty for a null value and for an object reference; otherwise the value's text.
QString VariantToWideStr(const QVariant& value);
// "text (date time)", the date in the short date format of the start of the program.
QString AppendDateTimeStamp(const QString& text);
QString AppendDateTimeStamp(const QString& text, const QDateTime& stamp);

// ---- Numbers ---------------------------------------------------------------------------------

// General format with 15 significant digits and '.' whatever the locale: "0.1", "1E15", "5E-5".
// This is the form numbers are written to files in.
QString FloatToWideStrDot(double value);
// Every ',' is read as '.'; a thousands separator makes the text invalid ("1,234.5" fails).
// False and 0 when the text is no number.
bool TryDotTextToFloat(const QString& text, double& value);
double DotTextToFloat(const QString& text);  // 0 when invalid
// Not empty, digits 0-9 only, the first may be '-' (a lone minus passes).
bool IsSignedDigitsText(const QString& text);
// IsSignedDigitsText and within the 32-bit range.
bool IsIntegerText(const QString& text);
// Decimal digits with '.' between groups of three from the right: 1234567 gives "1.234.567".
QString IntToGroupedText(int value);
// The truncated integer percentage of a / max(1, b) followed by "%": 2, 3 gives "66%".
QString PercentText(int a, int b);
// Hexadecimal digits with or without "$"; 0 when invalid.
int HexTextToInt(const QString& text);
// The count's absolute value in B, KB, MB, GB, TB, PB or EB with three significant digits,
// separators from the settings: 1536 gives "1.50 KB" (English) or "1,50 KB" (German).
QString FormatByteSize(qint64 count, const TFormatSettings& settings = FormatSettings());

// ---- Bytes and hex ---------------------------------------------------------------------------

// Two upper-case hexadecimal digits per byte.
QByteArray StrToHexText(const QByteArray& bytes);
// One byte per pair of digits (an invalid pair gives 0); an empty or odd-length text gives none.
QByteArray HexTextToAnsi(const QByteArray& hex);
// Writes one byte per pair from position 0; an odd last digit is ignored; an invalid pair
// raises EConvertError.
void HexToStream(const QByteArray& hex, TStream& stream);
// Every byte of the stream from position 0 as two upper-case digits.
QByteArray StreamToHex(TStream& stream);

// ---- Dates -----------------------------------------------------------------------------------

// A locale's date format as the run-time library converts it: for the era calendars (3, 4, 5)
// "gg" becomes "ggg" and the year letters become era-year letters; for other calendars in
// Chinese (4), Japanese (17) and Korean (18) the era letters are removed.
QString ConvertEraDateFormat(const QString& format, int calendarType, int primaryLanguageId);
// The same with the calendar and language of the process-wide settings.
QString ConvertEraDateFormat(const QString& format);
// Records the short date format at the start of the program (the locale's, "m/d/yy" when it
// has none, through ConvertEraDateFormat).
void InitShortDateFormat();
QString StartupShortDateFormat();

// ---- Command-line switches -------------------------------------------------------------------

// An argument is a switch of `name` when it has two characters or more, starts with '-' or '/',
// and its characters from the second on, cut to the length of the name, equal the name without
// regard to case (a prefix test: "-nostartscreen" is the switch "NOSTARTSCR"). An argument
// starting with '/' that names an existing file or folder is a path, not a switch. Names that
// take a value end with ':'; the value follows directly ("-LANGUAGE:EN").
bool CmdLineSwitchPresent(const QString& name, const QStringList& arguments);
bool CmdLineSwitchPresent(const QString& name);  // of ProgramArguments()
// The rest of the first matching argument after the name; empty when none matches.
QString CmdLineSwitchValue(const QString& name, const QStringList& arguments);
QString CmdLineSwitchValue(const QString& name);

// Start-up step of this unit: the short date format, then the code-page tables.
void Initialize_4string();
