/*
 * Tests the login dialog helpers and the stored automatic login. ScriptedLogin takes the place of
 * the login dialog service through a ContextOverride held by the fixture. Each dialog call records
 * what it was handed as one line joined by '|', then either fills in user and password from next
 * or cancels. The last login name prefills an empty user in the server dialog and is updated after
 * a confirmed login. The automatic login tests read and write the config_ that the
 * ConfigObjectTest base opens from XML.
 */
#include "database/core/OrlDbsLogin.h"

#include "foundation/base/ApplicationContext.h"

#include "tests/config/store/ConfigObjectTest.h"

#include "tests/database/core/DbsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Answers the login dialog as scripted and records what it was shown.
class ScriptedLogin final : public ILoginDialogService {
 public:
  bool ServerLogin(const QString& caption, const QString& server, const QString& database, QString& user,
                   QString& password) override {
    // The line is recorded before answer runs, so it shows the user and password as the caller
    // passed them in.
    shown << QStringList{caption, server, database, user, password}.join(u'|');
    return answer(user, password);
  }
  bool AliasLogin(const QString& caption, const QString& alias, QString& user, QString& password) override {
    shown << QStringList{caption, alias, user, password}.join(u'|');
    return answer(user, password);
  }

  // nullopt cancels.
  std::optional<std::pair<QString, QString>> next;
  QStringList shown;

 private:
  // A cancel returns false and leaves user and password as they were.
  bool answer(QString& user, QString& password) {
    if (!next) return false;
    user = next->first;
    password = next->second;
    return true;
  }
};

class OrlDbsLoginTest : public testsupport::ConfigObjectTest {
 protected:
  ScriptedLogin login_;
  // Points the context's login dialogs at login_ for as long as the fixture lives.
  ContextOverride scope_{{.loginDialogs = &login_}};
};

// An empty user is filled with the last name "anna" before the server dialog shows, and the
// confirmed name becomes the new last name. The alias dialog then shows the user passed in,
// "carl", not the last name.
TEST_F(OrlDbsLoginTest, TheDialogStartsWithTheLastNameAndKeepsTheNameEntered) {
  WriteLastLoginName(QStringLiteral("anna"));
  login_.next = std::make_pair(QStringLiteral("bert"), QStringLiteral("secret"));
  QString user;
  QString password = QStringLiteral("old");
  ASSERT_TRUE(ShowServerLoginDialog(QStringLiteral("MySQL"), QStringLiteral("db1"), QStringLiteral("parts"), user,
                                    password));
  EXPECT_EQ(user, QStringLiteral("bert"));
  EXPECT_EQ(password, QStringLiteral("secret"));
  EXPECT_EQ(ReadLastLoginName(), QStringLiteral("bert"));

  user = QStringLiteral("carl");
  ASSERT_TRUE(ShowAliasLoginDialog(QStringLiteral("Oracle"), QStringLiteral("ORCL"), user, password));
  EXPECT_EQ(login_.shown, QStringList({QStringLiteral("MySQL|db1|parts|anna|old"),
                                       QStringLiteral("Oracle|ORCL|carl|secret")}));
}

// next is left unset, so the dialog cancels. The user is not even filled with the last name, the
// password keeps "old" and the stored last name stays.
TEST_F(OrlDbsLoginTest, ACancelledDialogChangesNothing) {
  WriteLastLoginName(QStringLiteral("anna"));
  QString user;
  QString password = QStringLiteral("old");
  EXPECT_FALSE(ShowServerLoginDialog(QStringLiteral("MySQL"), QString(), QString(), user, password));
  EXPECT_EQ(user, QString());
  EXPECT_EQ(password, QStringLiteral("old"));
  EXPECT_EQ(ReadLastLoginName(), QStringLiteral("anna"));
}

TEST_F(OrlDbsLoginTest, WithoutAUserInterfaceEveryLoginIsCancelled) {
  // With a null service every login returns false and no dialog is asked.
  ContextOverride noDialogs({.loginDialogs = nullptr});
  QString user = QStringLiteral("anna");
  QString password;
  EXPECT_FALSE(ShowAliasLoginDialog(QStringLiteral("Oracle"), QStringLiteral("ORCL"), user, password));
  EXPECT_TRUE(login_.shown.isEmpty());
}

TEST_F(OrlDbsLoginTest, AutomaticLoginIsReadOnlyWhenSwitchedOn) {
  // Auto is bFalse here, so the read returns false and leaves all three outputs untouched, even
  // though a user is stored.
  open("<DATABASE><MySQLNative><LoginInfo><Auto>bFalse</Auto><User>sanna</User></LoginInfo></MySQLNative></DATABASE>");
  QString user = QStringLiteral("given");
  QString password = QStringLiteral("given");
  bool useNTSecurity = true;
  EXPECT_FALSE(ReadAutoLoginInfo(config_, QStringLiteral("MySQLNative"), user, password, useNTSecurity));
  EXPECT_EQ(user, QStringLiteral("given"));
  EXPECT_EQ(password, QStringLiteral("given"));
  EXPECT_TRUE(useNTSecurity);

  WriteAutoLoginInfo(config_, QStringLiteral("MySQLNative"), true, QStringLiteral("bert"), QStringLiteral("pw ä"),
                     false);
  ASSERT_TRUE(ReadAutoLoginInfo(config_, QStringLiteral("MySQLNative"), user, password, useNTSecurity));
  EXPECT_EQ(user, QStringLiteral("bert"));
  EXPECT_EQ(password, QStringLiteral("pw ä"));
  EXPECT_FALSE(useNTSecurity);
  // The password is stored enciphered, in form 1.
  EXPECT_EQ(config_.ReadAttribute(QStringLiteral("DATABASE\\MySQLNative\\LoginInfo\\Password"), QStringLiteral("Version")),
            QStringLiteral("1"));
  // The stored password text differs from the one given, while the read above gives it back in
  // full, non-ASCII letter included.
  EXPECT_NE(config_.ReadString(QStringLiteral("DATABASE\\MySQLNative\\LoginInfo\\Password"), QString()),
            QStringLiteral("pw ä"));
}

// Writing with automatic login off ignores the user and password given. It leaves only Auto, set
// false, and removes User, Password and UseNTSecurity, all in a single write.
TEST_F(OrlDbsLoginTest, SwitchingAutomaticLoginOffRemovesTheStoredLogin) {
  open("<DATABASE><H2Database><LoginInfo><Auto>bTrue</Auto><User>sanna</User><UseNTSecurity>bTrue</UseNTSecurity>"
       "</LoginInfo></H2Database></DATABASE>");
  WriteAutoLoginInfo(config_, QStringLiteral("H2Database"), true, QStringLiteral("anna"), QStringLiteral("pw"), true);
  auto counter = writeCounter();
  WriteAutoLoginInfo(config_, QStringLiteral("H2Database"), false, QStringLiteral("ignored"), QStringLiteral("x"), true);
  EXPECT_EQ(counter.writes(), 1);
  QStringList children;
  config_.GetChildNames(QStringLiteral("DATABASE\\H2Database\\LoginInfo"), children);
  EXPECT_EQ(children, QStringList{QStringLiteral("Auto")});
  EXPECT_FALSE(config_.ReadBool(QStringLiteral("DATABASE\\H2Database\\LoginInfo\\Auto"), true));
}

}  // namespace
