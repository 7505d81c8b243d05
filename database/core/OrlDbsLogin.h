#pragma once
// The login data of the database drivers: the login dialog a driver shows when it connects to a
// server, the last user name entered there (kept in the user's registry), and the automatic
// login that a driver section of the configuration may keep, with which the catalogue program
// connects without asking.
//
// The dialogs are drawn by the database layer's dialog library (database/core/ui) through the
// application context's login-dialog service; without it every login is cancelled.
//
// Configuration, per driver section S (the database type name), below "DATABASE\<S>\LoginInfo":
// "Auto" (Boolean, default false), "User", "Password" (enciphered, form 1) and "UseNTSecurity"
// (Boolean, default false: use the system's authentication instead of user and password).

#include <QString>

class TOrlConfig;

// Where the last login name is kept: HKEY_CURRENT_USER, this key, this value.
inline constexpr char16_t LastLoginNameKey[] = u"SOFTWARE\\Korvane\\Veldra";
inline constexpr char16_t LastLoginNameValue[] = u"LastLoginName";

// The last login name; empty when none is stored or the registry cannot be read.
QString ReadLastLoginName();
// Stores the name; a registry that cannot be written is ignored.
void WriteLastLoginName(const QString& name);

// The login data of the section when "Auto" is set: user, password and the authentication flag
// are filled and the answer is true. False, with all three unchanged, otherwise.
bool ReadAutoLoginInfo(TOrlConfig& config, const QString& section, QString& user, QString& password,
                       bool& useNTSecurity);
// Stores the login data of the section in one write: "Auto", and with it set the user, the
// password (form 1) and the flag; without it the three values are removed.
void WriteAutoLoginInfo(TOrlConfig& config, const QString& section, bool autoLogin, const QString& user,
                        const QString& password, bool useNTSecurity);

// Asks for the login to a database on a server. The dialog starts with the user given, or with
// the last login name when that is empty, and with the password given. On OK user and password
// take the answer, which also becomes the last login name, and the answer is true; false, with
// both unchanged, when the user cancelled.
bool ShowServerLoginDialog(const QString& caption, const QString& server, const QString& database, QString& user,
                           QString& password);
// The same for a database reached through an alias.
bool ShowAliasLoginDialog(const QString& caption, const QString& alias, QString& user, QString& password);
