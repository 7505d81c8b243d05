/*
 * Drives the database login dialogs through the real login-dialog service. whenShown callbacks
 * fill in or cancel each dialog once it is shown, and the tests check what the Show functions
 * return and what they store. The server and alias forms are compared by their labels and heights.
 * The automatic-login form is loaded from a config section prepared in SetUp, and its OK and
 * Cancel are checked by reading that config back.
 */
#include "database/core/ui/OrlLoginDialog.h"

#include "database/core/OrlDbsLogin.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/DialogService.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/foundation/ui/WhenShown.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using testsupport::whenShown;

class TOrlLoginDialogTest : public testsupport::ConfigObjectTest {
 protected:
  TLoginDialogService service_;
  // Routes the application's login dialogs to service_ for the fixture's lifetime, so
  // ShowServerLoginDialog opens a TOrlLoginDialog that whenShown can catch.
  ContextOverride scope_{{.loginDialogs = &service_}};
};

TEST_F(TOrlLoginDialogTest, TheDialogStartsWithTheLastNameAndStoresTheOneEntered) {
  // The shown dialog starts with this name; the callback records it before overwriting it with
  // bert.
  WriteLastLoginName(QStringLiteral("anna"));
  QString shownUser;
  // Registered before the Show call, because the callback runs only once the dialog is shown
  // inside that call.
  whenShown<TOrlLoginDialog>([&](TOrlLoginDialog* dialog) {
    shownUser = dialog->EditBenutzer()->text();
    dialog->EditBenutzer()->setText(QStringLiteral("bert"));
    dialog->EditPassword()->setText(QStringLiteral("secret"));
    dialog->done(mrOk);
  });
  QString user;
  QString password;
  ASSERT_TRUE(ShowServerLoginDialog(QStringLiteral("MySQL"), QStringLiteral("db1"), QStringLiteral("parts"), user,
                                    password));
  EXPECT_EQ(shownUser, QStringLiteral("anna"));
  EXPECT_EQ(user, QStringLiteral("bert"));
  EXPECT_EQ(password, QStringLiteral("secret"));
  // Stored at once, whether the connect it is for works or not.
  EXPECT_EQ(ReadLastLoginName(), QStringLiteral("bert"));
}

TEST_F(TOrlLoginDialogTest, ACancelledDialogLeavesTheLoginAsItWas) {
  whenShown<TOrlLoginDialog>([](TOrlLoginDialog* dialog) {
    dialog->EditBenutzer()->setText(QStringLiteral("typed"));
    dialog->done(mrCancel);
  });
  QString user = QStringLiteral("carl");
  QString password = QStringLiteral("pw");
  // Cancelled, the call returns false and the in/out user and password keep carl and pw, though
  // the edit held typed.
  EXPECT_FALSE(ShowAliasLoginDialog(QStringLiteral("Oracle"), QStringLiteral("ORCL"), user, password));
  EXPECT_EQ(user, QStringLiteral("carl"));
  EXPECT_EQ(password, QStringLiteral("pw"));
}

TEST_F(TOrlLoginDialogTest, TheAliasFormHasNoDatabaseRowAndIsShorterByIt) {
  const auto server = CreateLoginDialog(QStringLiteral("MySQL"), QStringLiteral("anna"), QStringLiteral("pw"));
  server->ShowAsServerLogin(QStringLiteral("db1"), QStringLiteral("parts"));
  EXPECT_EQ(server->LblAlias()->text(), QStringLiteral("Server"));
  EXPECT_EQ(server->LabelAlias()->text(), QStringLiteral("db1"));
  EXPECT_EQ(server->LabelDatabase()->text(), QStringLiteral("parts"));
  EXPECT_EQ(server->LabelDatenbank()->text(), QStringLiteral("MySQL"));
  EXPECT_EQ(server->EditPassword()->echoMode(), QLineEdit::Password);
  // 304 is the full height with the database row; the alias form below must be shorter by exactly
  // that row.
  EXPECT_EQ(server->height(), 304);

  const auto alias = CreateLoginDialog(QStringLiteral("Oracle"), QString(), QString());
  // The row's height is taken before ShowAsAliasLogin hides the panel.
  const int row = alias->PnlDatabase()->height();
  alias->ShowAsAliasLogin(QStringLiteral("ORCL"));
  EXPECT_TRUE(alias->PnlDatabase()->isHidden());
  EXPECT_GT(row, 0);
  EXPECT_EQ(alias->height(), 304 - row);
  EXPECT_EQ(alias->LabelAlias()->text(), QStringLiteral("ORCL"));
}

class TDialogLoginInfosTest : public testsupport::ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // Values carry a type letter in front, as bTrue for a true Auto; the stored user sanna is
    // shown as anna in the form.
    open("<DATABASE><ADOMSSQL><LoginInfo><Auto>bTrue</Auto><User>sanna</User><UseNTSecurity>bTrue</UseNTSecurity>"
         "</LoginInfo></ADOMSSQL></DATABASE>");
    // The password goes through its own call, not the XML, and is read back the same way with
    // ReadDatabasePassword.
    config_.WriteDatabasePassword(QStringLiteral("DATABASE\\ADOMSSQL\\LoginInfo\\Password"), QStringLiteral("pw"), 1);
  }
  // Names of the values under LoginInfo, used to see which ones OK removed or Cancel left in
  // place.
  QStringList storedValues() {
    QStringList children;
    config_.GetChildNames(QStringLiteral("DATABASE\\ADOMSSQL\\LoginInfo"), children);
    return children;
  }
};

TEST_F(TDialogLoginInfosTest, TheFormShowsTheStoredLoginAndTheChoiceOfAuthentication) {
  TDialogLoginInfos dialog(nullptr);
  dialog.SetLoginSection(&config_, QStringLiteral("ADOMSSQL"));
  dialog.LoadData();
  EXPECT_TRUE(dialog.GbxAuto()->isChecked());
  EXPECT_EQ(dialog.EditUser()->text(), QStringLiteral("anna"));
  EXPECT_EQ(dialog.EditPassword()->text(), QStringLiteral("pw"));
  EXPECT_TRUE(dialog.CbxUseNTSecurity()->isChecked());
  // The system's authentication needs no user and password.
  EXPECT_FALSE(dialog.EditUser()->isEnabled());
  // Unticking the system authentication enables both login edits again.
  dialog.CbxUseNTSecurity()->setChecked(false);
  EXPECT_TRUE(dialog.EditUser()->isEnabled());
  EXPECT_TRUE(dialog.EditPassword()->isEnabled());
}

TEST_F(TDialogLoginInfosTest, WithoutTheAuthenticationChoiceAStoredChoiceIsWrittenBackAsFalse) {
  TDialogLoginInfos dialog(nullptr);
  dialog.SetLoginSection(&config_, QStringLiteral("ADOMSSQL"));
  // Set before LoadData, which then hides the checkbox and leaves it unticked, though the config
  // holds true.
  dialog.SetShowNTSecurity(false);
  dialog.LoadData();
  EXPECT_TRUE(dialog.CbxUseNTSecurity()->isHidden());
  EXPECT_FALSE(dialog.CbxUseNTSecurity()->isChecked());
  EXPECT_TRUE(dialog.EditUser()->isEnabled());
  // Hiding the checkbox also makes the form shorter than 225 pixels.
  EXPECT_LT(dialog.height(), 225);
  dialog.OkClick();
  EXPECT_EQ(dialog.result(), mrOk);
  // The default of true passed to ReadBool shows that false was really written, not just left
  // missing.
  EXPECT_FALSE(config_.ReadBool(QStringLiteral("DATABASE\\ADOMSSQL\\LoginInfo\\UseNTSecurity"), true));
  EXPECT_EQ(config_.ReadDatabasePassword(QStringLiteral("DATABASE\\ADOMSSQL\\LoginInfo\\Password")),
            QStringLiteral("pw"));
}

TEST_F(TDialogLoginInfosTest, UntickingTheAutomaticLoginRemovesTheStoredLogin) {
  TDialogLoginInfos dialog(nullptr);
  dialog.SetLoginSection(&config_, QStringLiteral("ADOMSSQL"));
  dialog.LoadData();
  dialog.GbxAuto()->setChecked(false);
  dialog.OkClick();
  // Only Auto is left under LoginInfo: user, password and the authentication choice are removed,
  // and Auto is set to false.
  EXPECT_EQ(storedValues(), QStringList{QStringLiteral("Auto")});
  EXPECT_FALSE(config_.ReadBool(QStringLiteral("DATABASE\\ADOMSSQL\\LoginInfo\\Auto"), true));
}

TEST_F(TDialogLoginInfosTest, CancelWritesNothing) {
  const QStringList before = storedValues();
  TDialogLoginInfos dialog(nullptr);
  dialog.SetLoginSection(&config_, QStringLiteral("ADOMSSQL"));
  dialog.LoadData();
  dialog.GbxAuto()->setChecked(false);
  dialog.CancelClick();
  EXPECT_EQ(dialog.result(), mrCancel);
  EXPECT_EQ(storedValues(), before);
  // Auto still reads true against a default of false, so Cancel left it in place.
  EXPECT_TRUE(config_.ReadBool(QStringLiteral("DATABASE\\ADOMSSQL\\LoginInfo\\Auto"), false));
}

}  // namespace
