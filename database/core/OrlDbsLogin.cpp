/*
 * Keeps the login data of the database drivers in three places. The last login name lives in the
 * user's registry, and both reads and writes of it swallow `std::exception`. The automatic login
 * lives in the configuration under keys built by `loginInfoKey`. The login dialogs come from the
 * application context. `askLogin` gives both dialog functions the same rules: the dialog works on
 * copies, the user name is pre-filled, and on OK the answer is stored as the last login name.
 */
#include "database/core/OrlDbsLogin.h"

#include "config/store/OrlConfig.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/UnicodeHelperRegistry.h"

#include <exception>
#include <functional>

namespace {

QString loginInfoKey(const QString& section, const char16_t* value) {
  // For section "S" and value u"Auto" this gives "DATABASE\S\LoginInfo\Auto"; the section is put
  // in as it is, without any escaping.
  return QStringLiteral("DATABASE\\") + section + QStringLiteral("\\LoginInfo\\") + QString::fromUtf16(value);
}

// The dialog starts with the last login name when the caller has no user; what it answers
// becomes the last login name, whether the connect it is for works or not.
bool askLogin(QString& user, QString& password, const std::function<bool(QString&, QString&)>& ask) {
  // The dialog gets copies, so a cancel leaves the caller's user and password exactly as they
  // were.
  QString enteredUser = user.isEmpty() ? ReadLastLoginName() : user;
  QString enteredPassword = password;
  if (!ask(enteredUser, enteredPassword)) return false;
  user = enteredUser;
  password = enteredPassword;
  // Stored right after OK, before the caller tries to connect, so a failed connect still keeps the
  // name.
  WriteLastLoginName(user);
  return true;
}

}  // namespace

QString ReadLastLoginName() {
  try {
    return ReadRegWideString(HKEY_CURRENT_USER, QString::fromUtf16(LastLoginNameKey),
                             QString::fromUtf16(LastLoginNameValue), QString());
  } catch (const std::exception&) {
    // A registry error counts the same as no stored name: the dialog then simply starts empty.
    return {};
  }
}

void WriteLastLoginName(const QString& name) {
  try {
    WriteRegWideString(HKEY_CURRENT_USER, QString::fromUtf16(LastLoginNameKey), QString::fromUtf16(LastLoginNameValue),
                       name);
  } catch (const std::exception&) {
    // The name is a convenience for the next login; losing it must not end this one.
  }
}

bool ReadAutoLoginInfo(TOrlConfig& config, const QString& section, QString& user, QString& password,
                       bool& useNTSecurity) {
  // Without "Auto", or when it reads false, the three outputs are left alone and the caller asks
  // for a login instead.
  if (!config.ReadBool(loginInfoKey(section, u"Auto"), false)) return false;
  user = config.ReadString(loginInfoKey(section, u"User"), QString());
  // The password goes through the configuration's password reader, which undoes the cipher that
  // `WriteAutoLoginInfo` applied with form 1.
  password = config.ReadDatabasePassword(loginInfoKey(section, u"Password"));
  useNTSecurity = config.ReadBool(loginInfoKey(section, u"UseNTSecurity"), false);
  return true;
}

void WriteAutoLoginInfo(TOrlConfig& config, const QString& section, bool autoLogin, const QString& user,
                        const QString& password, bool useNTSecurity) {
  // The cache groups all writes into one; `EndCache` must run on every path, so the catch closes
  // it before the error goes on.
  config.BeginCache();
  try {
    config.WriteBool(loginInfoKey(section, u"Auto"), autoLogin);
    if (autoLogin) {
      config.WriteString(loginInfoKey(section, u"User"), user);
      config.WriteDatabasePassword(loginInfoKey(section, u"Password"), password, 1);
      config.WriteBool(loginInfoKey(section, u"UseNTSecurity"), useNTSecurity);
    } else {
      // Turning the automatic login off also deletes the stored credentials, so no password stays
      // in the configuration.
      config.DeleteKey(loginInfoKey(section, u"User"));
      config.DeleteKey(loginInfoKey(section, u"Password"));
      config.DeleteKey(loginInfoKey(section, u"UseNTSecurity"));
    }
  } catch (...) {
    config.EndCache();
    throw;
  }
  config.EndCache();
}

bool ShowServerLoginDialog(const QString& caption, const QString& server, const QString& database, QString& user,
                           QString& password) {
  return askLogin(user, password, [&](QString& enteredUser, QString& enteredPassword) {
    // The lambda captures by reference; caption, server and database reach the dialog service
    // unchanged.
    return Context().LoginDialogs().ServerLogin(caption, server, database, enteredUser, enteredPassword);
  });
}

bool ShowAliasLoginDialog(const QString& caption, const QString& alias, QString& user, QString& password) {
  return askLogin(user, password, [&](QString& enteredUser, QString& enteredPassword) {
    return Context().LoginDialogs().AliasLogin(caption, alias, enteredUser, enteredPassword);
  });
}
