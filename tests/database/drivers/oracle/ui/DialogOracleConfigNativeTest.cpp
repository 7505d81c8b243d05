// The Oracle settings dialog: its setting ids, the alias list from tnsnames.ora, loading and
// applying the driver's settings (a connected driver reconnects with them, a disconnected one
// stays so), the login-information button and embedding.

#include "database/drivers/oracle/ui/DialogOracleConfigNative.h"

#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"
#include "foundation/base/DialogService.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/drivers/oracle/OracleFakeSession.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace testsupport {
namespace {

// Each test gets a tnsnames.ora in a temporary folder that TNS_ADMIN points to, a project config
// with Oracle settings, a driver over a fake session that shares server_, and a dialog that has
// already loaded those settings.
class DialogOracleConfigNativeTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The previous TNS_ADMIN is kept so that TearDown can restore it for later tests.
    savedTnsAdmin_ = qgetenv("TNS_ADMIN");
    ASSERT_TRUE(names_.isValid());
    QFile file(QDir(names_.path()).filePath(QStringLiteral("tnsnames.ora")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second entry names two aliases on one line. The alias list expected at 102 holds ORCL,
    // PROD.WORLD and PROD in file order, so each name separated by a comma becomes one alias.
    file.write("ORCL = (DESCRIPTION = (ADDRESS = (HOST = db1)(PORT = 1521)))\n"
               "PROD.WORLD, PROD =\n  (DESCRIPTION = (ADDRESS = (HOST = db2)))\n");
    file.close();
    ReadOracleEnvironment();
    qputenv("TNS_ADMIN", QFile::encodeName(names_.path()));
    // The stored alias is the lower-case "orcl". The session statement list has an empty middle
    // entry, which shows up as a blank line at 109. There is no SpecialUpdateMode key, so
    // delete-insert starts unchecked.
    open("<DATABASE><TYP>sOracleNative</TYP><OracleNative><Alias>sorcl</Alias><TableSpace>sCATDATA</TableSpace>"
         "<MaxTransactionRows>i500</MaxTransactionRows><UseCLob>bTrue</UseCLob>"
         "<SessionInitStatements>lsalter session set A=1|s|salter session set B=2</SessionInitStatements>"
         "</OracleNative></DATABASE>");
    // The driver owns the fake session, and server_ is shared so that the tests can read the log
    // of statements it received.
    driver_ = std::make_unique<TOrlDbsDatabaseSQLOracleNative>(std::make_unique<OracleFakeSession>(server_));
    driver_->SetConfig(&config_);
    driver_->LoadConfig();
    dialog_ = std::make_unique<TDialogOracleConfigNative>(nullptr, driver_.get());
    dialog_->LoadSettings();
  }
  void TearDown() override {
    // The dialog was given a raw pointer to the driver, so it is destroyed first.
    dialog_.reset();
    driver_.reset();
    qputenv("TNS_ADMIN", savedTnsAdmin_);
    ConfigObjectTest::TearDown();
  }
  // Session() returns the base type; the cast depends on the fake session passed in SetUp.
  OracleFakeSession& session() const { return *static_cast<OracleFakeSession*>(driver_->Session()); }
  QString stored(const char* key) {
    // Returns an empty string when the key is missing under DATABASE\OracleNative.
    return config_.ReadString(QStringLiteral("DATABASE\\OracleNative\\") + QString::fromLatin1(key), QString());
  }

  QTemporaryDir names_;
  QByteArray savedTnsAdmin_;
  std::shared_ptr<OracleFakeServer> server_ = std::make_shared<OracleFakeServer>();
  std::unique_ptr<TOrlDbsDatabaseSQLOracleNative> driver_;
  std::unique_ptr<TDialogOracleConfigNative> dialog_;
};

TEST_F(DialogOracleConfigNativeTest, SettingIdsReadAndWriteTheirControls) {
  struct Row {
    const char* name;
    quint8 id;
    const char* written;
    const char* read;
  };
  // A maximum of "many" reads back as 0, "True" as "1", and "no" as "0". csServer has no control,
  // so reading it sets the value to empty.
  const Row rows[] = {
      {"Owner", csTableSpace, "OWNER2", "OWNER2"},
      {"Alias", csAlias, "PROD", "PROD"},
      {"MaxRows", csMaxTransactionRows, "250", "250"},
      {"MaxRowsNoNumber", csMaxTransactionRows, "many", "0"},
      {"ClobsOn", csOracleClobs, "True", "1"},
      {"ClobsOff", csOracleClobs, "0", "0"},
      {"DeleteInsertOn", csDeleteInsertUpdates, "1", "1"},
      {"DeleteInsertOff", csDeleteInsertUpdates, "no", "0"},
      {"Unknown", csServer, "db1", ""},
  };
  for (const Row& row : rows) {
    dialog_->SetValueById(row.id, QString::fromUtf8(row.written));
    // The value is seeded so that the test can see that GetValueById always writes, even for an id
    // without a control.
    QString value = QStringLiteral("unchanged");
    dialog_->GetValueById(row.id, value);
    EXPECT_EQ(value, QString::fromUtf8(row.read)) << row.name;
  }
}

TEST_F(DialogOracleConfigNativeTest, TheFormListsTheClientsAliasesAndShowsTheDriversSettings) {
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Oracle-Datenbank konfigurieren"));
  EXPECT_EQ(dialog_->property("HelpContext").toInt(), 8006);
  QStringList aliases;
  for (int i = 0; i < dialog_->EditAlias()->count(); ++i) aliases << dialog_->EditAlias()->itemText(i);
  EXPECT_EQ(aliases, QStringList({QStringLiteral("ORCL"), QStringLiteral("PROD.WORLD"), QStringLiteral("PROD")}));
  // The current text keeps the stored "orcl" as it is, and does not switch to the list entry
  // "ORCL".
  EXPECT_EQ(dialog_->EditAlias()->currentText(), QStringLiteral("orcl"));
  EXPECT_EQ(dialog_->EditTableSpace()->text(), QStringLiteral("CATDATA"));
  EXPECT_EQ(dialog_->EditMaxTransaktion()->value(), 500);
  EXPECT_EQ(dialog_->EditMaxTransaktion()->maximum(), 10000000);
  EXPECT_TRUE(dialog_->CheckBoxUseClobs()->isChecked());
  EXPECT_FALSE(dialog_->CheckBoxDeleteInsert()->isChecked());
  EXPECT_EQ(dialog_->EditSessionInit()->toPlainText(),
            QStringLiteral("alter session set A=1\n\nalter session set B=2"));
  // Every control the settings need sits on the panel that a host embeds.
  for (const char* name : {"GroupBox1", "EditAlias", "GroupBox2", "EditTableSpace", "EditMaxTransaktion",
                           "CheckBoxDeleteInsert", "ButtonLoginInfos", "CheckBoxUseClobs", "ElGroupBox1",
                           "EditSessionInit"})
    EXPECT_NE(dialog_->PanelControls()->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(DialogOracleConfigNativeTest, ApplyingSavesTrimmedSettingsAndReconnectsOnlyAConnectedDriver) {
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connected" : "disconnected");
    QString user = QStringLiteral("scott");
    QString password = QStringLiteral("tiger");
    driver_->SetConnected(connected, user, password, false, false, false);
    ASSERT_EQ(driver_->IsConnected(), connected);
    // Only statements logged after this mark belong to this apply, because the loop applies twice
    // on one server.
    const size_t mark = server_->log.size();
    // Spaces around the alias and table space, and the trailing newline of the session text, must
    // be trimmed away before saving.
    dialog_->EditAlias()->setEditText(QStringLiteral("  PROD "));
    dialog_->EditTableSpace()->setText(QStringLiteral(" OWNER2"));
    dialog_->EditMaxTransaktion()->setValue(1000);
    dialog_->CheckBoxDeleteInsert()->setChecked(true);
    dialog_->CheckBoxUseClobs()->setChecked(false);
    dialog_->EditSessionInit()->setPlainText(QStringLiteral("alter session set C=3\n"));
    dialog_->OkClick();
    EXPECT_EQ(dialog_->result(), mrOk);

    EXPECT_EQ(stored("Alias"), QStringLiteral("PROD"));
    EXPECT_EQ(stored("TableSpace"), QStringLiteral("OWNER2"));
    EXPECT_EQ(config_.ReadInteger(QStringLiteral("DATABASE\\OracleNative\\MaxTransactionRows"), 0), 1000);
    EXPECT_TRUE(config_.ReadBool(QStringLiteral("DATABASE\\OracleNative\\SpecialUpdateMode"), false));
    EXPECT_FALSE(config_.ReadBool(QStringLiteral("DATABASE\\OracleNative\\UseCLob"), true));
    QStringList statements;
    config_.ReadList(QStringLiteral("DATABASE\\OracleNative\\SessionInitStatements"), statements);
    EXPECT_EQ(statements, QStringList{QStringLiteral("alter session set C=3")});

    EXPECT_EQ(driver_->IsConnected(), connected);
    if (connected) {
      EXPECT_EQ(session().alias, QStringLiteral("PROD"));
      EXPECT_EQ(session().user, QStringLiteral("scott"));
      EXPECT_EQ(server_->statements(QStringLiteral("alter session"), mark),
                QStringList{QStringLiteral("alter session set C=3")});
      // The new table space becomes the owner prefix, and the table name is put in lower case:
      // BESTELL becomes OWNER2.bestell.
      EXPECT_EQ(driver_->GetPhysicalTableName(QStringLiteral("BESTELL")), QStringLiteral("OWNER2.bestell"));
    } else {
      // A disconnected driver stays disconnected and sends nothing to the server.
      EXPECT_TRUE(server_->statements(QString(), mark).isEmpty());
    }
  }
}

TEST_F(DialogOracleConfigNativeTest, TheLoginButtonAsksTheHostAndThePanelMovesIntoIt) {
  int asked = -1;
  // The login button calls this handler with the dialog as sender, kind 0 and the flag false.
  dialog_->OnLoginInfos = [&](QObject* sender, quint8 kind, QString&, QString&, bool& flag) {
    EXPECT_EQ(sender, dialog_.get());
    EXPECT_FALSE(flag);
    asked = kind;
  };
  dialog_->ButtonLoginInfos()->click();
  EXPECT_EQ(asked, 0);

  QWidget host;
  new QVBoxLayout(&host);
  dialog_->SetControlsParent(&host);
  EXPECT_EQ(dialog_->PanelControls()->parentWidget(), &host);
  // Passing nullptr returns the panel to the dialog itself.
  dialog_->SetControlsParent(nullptr);
  EXPECT_EQ(dialog_->PanelControls()->parentWidget(), dialog_.get());

  // The driver table makes the same dialog over the driver's stored settings.
  InitializeOrlDbsDataSQLOracleNative();
  InitializeDialogOracleConfigNative();
  EXPECT_NE(dynamic_cast<TDialogOracleConfigNative*>(driver_->CreateConfigDialog().get()), nullptr);
}

}  // namespace
}  // namespace testsupport
