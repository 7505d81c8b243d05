// The MySQL settings dialog: its setting ids, the enabling of the transaction controls, applying
// (which writes UTF-8 persistence and reconnects), the remembered login and the database list.

#include "database/drivers/mysql/ui/DialogMySQLDACConfig.h"

#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsDrivers.h"

#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/mysql/MySQLTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

namespace testsupport {
namespace {

::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new MariaDbEnvironment);

// Each test starts from a freshly recreated test database on the shared MariaDB server, with a
// MySQLNative config that persists strings as spstString. The driver loads that config before the
// dialog is built over it.
class DialogMySQLDACConfigTest : public ConfigObjectTest {
 protected:
  // Order matters: the driver needs its type name and config before LoadConfig, and the dialog is
  // created over the loaded driver before LoadSettings fills its controls.
  void SetUp() override {
    ConfigObjectTest::SetUp();
    InitializeOrlDbsDataMySQLDAC();
    InitializeDialogMySQLDACConfig();
    // Recreating the database keeps tables or data left by an earlier test out of this one.
    MariaDbEnvironment::Server().recreateDatabase(QString::fromLatin1(kMySQLTestDatabase));
    open("<DATABASE><TYP>sMySQLNative</TYP><MySQLNative>" +
         MySQLSettings(MariaDbEnvironment::Server(), false, "<PersistStringType>spstString</PersistStringType>") +
         "</MySQLNative></DATABASE>");
    driver_.SetTypeName(QString::fromUtf16(MySQLDatabaseTypeName));
    driver_.SetConfig(&config_);
    driver_.LoadConfig();
    dialog_ = std::make_unique<TDialogMySQLDACConfig>(nullptr, &driver_);
    dialog_->LoadSettings();
  }
  void TearDown() override {
    // The dialog is released before the base fixture's TearDown runs, while driver_ still exists.
    dialog_.reset();
    ConfigObjectTest::TearDown();
  }
  // Collects the database combo's entries in order, so a test can compare the whole list at once.
  QStringList databaseItems() const {
    QStringList items;
    for (int i = 0; i < dialog_->edtDatabase()->count(); ++i) items << dialog_->edtDatabase()->itemText(i);
    return items;
  }

  TOrlDbsDataBaseMySQLDAC driver_;
  std::unique_ptr<TDialogMySQLDACConfig> dialog_;
};

// Each row writes a string through SetValueById and reads it back through GetValueById.
// Non-numbers fall back: port "abc" reads "3306", max rows "x" reads "0". "True" for transaction
// support reads "1". csAlias is not a setting of this dialog, so the preset text comes back empty.
TEST_F(DialogMySQLDACConfigTest, SettingIdsReadAndWriteTheirControls) {
  struct Row {
    const char* name;
    quint8 id;
    const char* written;
    const char* read;
  };
  const Row rows[] = {
      {"Server", csServer, "db2", "db2"},
      {"Port", csPort, "3307", "3307"},
      {"PortNoNumber", csPort, "abc", "3306"},
      {"Database", csDatabase, "parts", "parts"},
      {"TransactionsOn", csTransactionSupport, "True", "1"},
      {"TransactionsOff", csTransactionSupport, "0", "0"},
      {"MaxRows", csMaxTransactionRows, "500", "500"},
      {"MaxRowsNoNumber", csMaxTransactionRows, "x", "0"},
      {"Unknown", csAlias, "ORCL", ""},
  };
  for (const Row& row : rows) {
    dialog_->SetValueById(row.id, QString::fromUtf8(row.written));
    // Presetting the text shows whether GetValueById overwrote it; the Unknown row expects it
    // cleared.
    QString value = QStringLiteral("unchanged");
    dialog_->GetValueById(row.id, value);
    EXPECT_EQ(value, QString::fromUtf8(row.read)) << row.name;
  }
}

TEST_F(DialogMySQLDACConfigTest, TheTransactionControlsFollowTheBox) {
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("MySQL-Datenbank konfigurieren"));
  EXPECT_EQ(dialog_->property("HelpContext").toInt(), 8006);
  EXPECT_FALSE(dialog_->cbxSupportTransaction()->isChecked());
  // The first click ticks the box and enables the row limit and its two labels; the second click
  // unticks it and disables them again.
  for (bool ticked : {true, false}) {
    dialog_->cbxSupportTransaction()->click();
    EXPECT_EQ(dialog_->cbxSupportTransaction()->isChecked(), ticked);
    EXPECT_EQ(dialog_->EditMaxTransaktion()->isEnabled(), ticked);
    EXPECT_EQ(dialog_->lblDatasPerTransactions()->isEnabled(), ticked);
    EXPECT_EQ(dialog_->lblUnlimited()->isEnabled(), ticked);
  }
}

// The driver is connected first, so applying has to reconnect. Although the config was loaded with
// spstString, OK writes pstUTF8String along with the new database and transaction values.
TEST_F(DialogMySQLDACConfigTest, OkSavesUtf8PersistenceAndReconnects) {
  MariaDbServer& server = MariaDbEnvironment::Server();
  QString user = server.user();
  QString password = server.password();
  driver_.SetConnected(true, user, password, false, false, false);
  ASSERT_TRUE(driver_.IsConnected());
  EXPECT_EQ(driver_.PersistStringType(), pstString);
  // The target database must exist before OK, because the reconnect selects it.
  server.recreateDatabase(QStringLiteral("orl_second"));
  dialog_->SetValueById(csDatabase, QStringLiteral("orl_second"));
  dialog_->SetValueById(csTransactionSupport, QStringLiteral("1"));
  dialog_->SetValueById(csMaxTransactionRows, QStringLiteral("250"));
  dialog_->OkClick();
  EXPECT_EQ(dialog_->result(), mrOk);
  EXPECT_EQ(config_.ReadString(QStringLiteral("DATABASE\\MySQLNative\\PersistStringType"), QString()),
            QStringLiteral("pstUTF8String"));
  EXPECT_EQ(config_.ReadString(QStringLiteral("DATABASE\\MySQLNative\\Database"), QString()), QStringLiteral("orl_second"));
  EXPECT_EQ(config_.ReadInteger(QStringLiteral("DATABASE\\MySQLNative\\MaxTransactionRows"), 0), 250);
  EXPECT_TRUE(config_.ReadBool(QStringLiteral("DATABASE\\MySQLNative\\SupportTransactions"), false));
  ASSERT_TRUE(driver_.IsConnected());
  // SELECT DATABASE() shows that the new connection really uses orl_second.
  EXPECT_EQ(driver_.RunDirect(QStringLiteral("SELECT DATABASE()")).value(0).value(0), QByteArray("orl_second"));
  EXPECT_EQ(driver_.PersistStringType(), pstUTF8String);
}

// The remembered login holds only while the server text equals the driver's host. Any other host
// hides it and empties the database list, and going back to the host brings it back.
TEST_F(DialogMySQLDACConfigTest, TheRememberedLoginBelongsToTheConfiguredServer) {
  driver_.SetLogin(QStringLiteral("anna"), QStringLiteral("pw"));
  dialog_->LoadSettings();
  EXPECT_EQ(dialog_->RememberedUser(), QStringLiteral("anna"));
  dialog_->edtDatabase()->addItem(QStringLiteral("old"));
  dialog_->edtServer()->setEditText(QStringLiteral("elsewhere"));
  EXPECT_EQ(dialog_->RememberedUser(), QString());
  EXPECT_EQ(dialog_->edtDatabase()->count(), 0);
  dialog_->edtServer()->setEditText(driver_.Settings.Host);
  EXPECT_EQ(dialog_->RememberedUser(), QStringLiteral("anna"));
  EXPECT_EQ(dialog_->RememberedPassword(), QStringLiteral("pw"));
}

TEST_F(DialogMySQLDACConfigTest, TheDatabaseListAsksForALoginAndSaysWhenItCannotList) {
  MariaDbServer& server = MariaDbEnvironment::Server();
  // ScriptedMySQLLogin answers from its queue and counts how often it was shown; ContextOverride
  // puts it in place for this test.
  ScriptedMySQLLogin login;
  ContextOverride scope({.loginDialogs = &login});
  // No server: the list empties without a login.
  dialog_->edtServer()->setEditText(QString());
  dialog_->edtDatabase()->addItem(QStringLiteral("stale"));
  dialog_->edtDatabaseDropDown();
  EXPECT_EQ(dialog_->edtDatabase()->count(), 0);
  EXPECT_EQ(login.shown, 0);

  // A login the server refuses.
  dialog_->edtServer()->setEditText(server.host());
  login.queued = {std::make_pair(server.user(), QStringLiteral("wrong"))};
  dialog_->edtDatabaseDropDown();
  EXPECT_EQ(login.shown, 1);
  EXPECT_EQ(databaseItems(), QStringList{QStringLiteral("<Datenbanken nicht bestimmbar>")});

  // The right one lists the databases, and the driver takes it.
  dialog_->edtServer()->setEditText(QStringLiteral("x"));
  dialog_->edtServer()->setEditText(server.host());
  login.queued = {std::make_pair(server.user(), server.password())};
  dialog_->edtDatabaseDropDown();
  EXPECT_EQ(login.shown, 2);
  EXPECT_TRUE(databaseItems().contains(QString::fromLatin1(kMySQLTestDatabase)));
  EXPECT_EQ(driver_.LoginUser(), server.user());
  // After a successful listing, the drop-down timer is left running.
  EXPECT_TRUE(dialog_->tmrDropDown()->isActive());
  // The driver table makes the same dialog.
  EXPECT_NE(driver_.CreateConfigDialog(), nullptr);
}

}  // namespace
}  // namespace testsupport
