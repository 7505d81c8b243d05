#pragma once
// Small helpers of the catalogue framework: cutting a text at a character and joining table
// and field names, the logged-on user's name, opening documents and links, the compact
// hexadecimal time stamp, and the default languages of country domains.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

// A country top-level domain and its languages (comma-separated codes).
struct TTLDCodeToDefaultLang {
  const char16_t* TLD;
  const char16_t* Languages;
};

// The default languages by country domain. "AR" maps to "NL" as the catalogue has it.
inline constexpr std::array<TTLDCodeToDefaultLang, 20> TLDCodeToDefaultLang = {{
    {u"AD", u"ES"}, {u"AE", u"AR"}, {u"AF", u"FA"}, {u"AO", u"PT"}, {u"AR", u"NL"},
    {u"AT", u"DE"}, {u"BR", u"PB"}, {u"CH", u"DE,FR,IT"}, {u"CN", u"ZH"}, {u"DE", u"DE"},
    {u"ES", u"ES"}, {u"FR", u"FR"}, {u"ID", u"ID"}, {u"IT", u"IT"}, {u"JP", u"JA"},
    {u"LU", u"DE,FR"}, {u"TR", u"TR"}, {u"RU", u"RU"}, {u"PT", u"PT"}, {u"UK", u"EN"},
}};

// The text before and after the first occurrence of the character; both empty when it does
// not occur ("a.b.c" at '.' gives "a" and "b.c").
void SplitAtChar(QByteArray& before, QByteArray& after, const QByteArray& text, char c);
void SplitAtCharW(QString& before, QString& after, const QString& text, QChar c);
// a + "." + b: a table and a field name joined for SQL.
QByteArray JoinWithDot(const QByteArray& a, const QByteArray& b);
QString JoinWithDotW(const QString& a, const QString& b);

// The user logged on at this workstation and the logon domain (for a local account the
// computer's name); false, and both unchanged, when the process's account is unknown.
bool GetWkstaUser(QString& user, QString& domain);
// The name of the logged-on user, with its domain and "\" in front when asked. When the
// workstation does not know the user: the environment's USERNAME (else the process's account),
// and the environment's USERDOMAIN (else the account's domain, else, when asked, the computer's
// name). "ZMB-Default-User" when the user cannot be found at all.
QString GetCurrentUserName(bool withDomain, bool computerName);

// Opens a file or link with the program associated with it; nothing for an empty text.
void OpenDocument(const QString& target);

// 8 upper-case hexadecimal digits: the days since 16 December 1959 (4 digits) and the fraction
// of the day in 65535ths, rounded half away from zero (4 digits). The date-time is a day number
// counted from 30 December 1899, with the time as the fraction.
QString DateTimeToHexStamp(double dateTime);
QString DateTimeToHexStamp(const QDateTime& dateTime);
// The stamp of the current local time.
QString NowHexStamp();
