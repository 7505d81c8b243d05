/*
 * Runs the shared driver contract suite against the in-memory database in three string storage
 * modes. It then checks one driver that the factory makes over a test configuration. SetUp opens a
 * configuration with a NOTES table and builds driver_ through CreateDatabaseDriver, and tests call
 * connect() before any table work. The tests cover connecting with a stored login or a scripted
 * dialog answer, the errors a strict server raises, the query cache, and failures armed with
 * FailNext that hit only the next matching call.
 */
#include "database/drivers/memory/OrlDbsDataMemory.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsData.h"
#include "database/core/OrlDbsLogin.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/VQTypes.h"

#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/database/drivers/memory/MemoryDatabaseTest.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {
namespace {

// Each entry gets a new server through startServer; the three entries differ only in their name
// and their PersistStringType setting.
DbsDriverUnderTest MemoryDriver(const char* name, const char* persistStringType) {
  DbsDriverUnderTest driver;
  driver.name = name;
  driver.typeName = QString::fromUtf16(MemoryDatabaseTypeName);
  driver.settings = QByteArray("<PersistStringType>s") + persistStringType + "</PersistStringType>";
  driver.startServer = [] { return std::make_shared<TMemoryDatabaseServer>(); };
  return driver;
}

// The fourth argument names each parameter set, so a failing case shows which string mode it ran
// in.
INSTANTIATE_TEST_SUITE_P(MemoryDatabase, DbsDriverContract,
                         ::testing::Values(MemoryDriver("Utf16", "pstWideString"),
                                           MemoryDriver("Utf8", "pstUTF8String"),
                                           MemoryDriver("Windows1252", "pstString")),
                         DbsDriverName);

// Answers the login dialog with a scripted login, or cancels it.
class ScriptedLogin final : public ILoginDialogService {
 public:
  // Counts every call, cancelled ones too; with no answer set it returns false, as a cancelled
  // dialog does.
  bool ServerLogin(const QString&, const QString&, const QString&, QString& user, QString& password) override {
    ++shown;
    if (!answer) return false;
    user = answer->first;
    password = answer->second;
    return true;
  }
  bool AliasLogin(const QString&, const QString&, QString&, QString&) override { return false; }

  // Left empty, the dialog is cancelled.
  std::optional<std::pair<QString, QString>> answer;
  int shown = 0;
};

// A driver of the type, made as the facade makes it, over a configuration in the test's folder.
class TOrlDbsDataBaseMemoryTest : public ConfigObjectTest {
 protected:
  // N_TEXT holds four and the strings are stored as UTF-8, so the strict-server test measures its
  // values in bytes.
  void SetUp() override {
    ConfigObjectTest::SetUp();
    open(MemoryDatabaseConfig("<PersistStringType>spstUTF8String</PersistStringType>",
                              "<TABLES><NOTES><Felder><N_KEY><Size>i10</Size></N_KEY><N_TEXT><Size>i4</Size></N_TEXT>"
                              "</Felder></NOTES></TABLES>"));
    driver_ = makeDriver();
  }

  // Returns an unconnected driver, and each call makes a new one, so every row of a test can
  // connect on its own driver.
  std::unique_ptr<TOrlDbsDataBase> makeDriver() {
    std::unique_ptr<TOrlDbsDataBase> driver = CreateDatabaseDriver(server_.TypeName());
    driver->SetTypeName(server_.TypeName());
    driver->SetConfig(&config_);
    return driver;
  }

  // Connects with empty credentials, no dialog and no stored login, which the server of SetUp
  // accepts because it requires no login. The ASSERT leaves only this helper, and the calling test
  // goes on.
  void connect(TOrlDbsDataBase& driver) {
    QString user;
    QString password;
    driver.SetConnected(true, user, password, false, false, false);
    ASSERT_TRUE(driver.IsConnected());
  }

  // Declared before driver_, so it is destroyed after the driver.
  TMemoryDatabaseServer server_;
  std::unique_ptr<TOrlDbsDataBase> driver_;
};

TEST_F(TOrlDbsDataBaseMemoryTest, ConnectsWithTheStoredLoginOrTheOneTheDialogGets) {
  struct Row {
    const char* name;
    bool storedLogin;      // the section keeps anna's automatic login
    bool useStoredLogin;
    bool showDialog;
    bool silent;
    std::optional<std::pair<QString, QString>> dialogAnswer;
    bool connected;
    int dialogs;
    QStringList messages;
  };
  const std::pair<QString, QString> anna{QStringLiteral("anna"), QStringLiteral("pw")};
  const std::pair<QString, QString> bob{QStringLiteral("bob"), QStringLiteral("pw")};
  const QString refused = QStringLiteral("Datenbankanmeldung fehlgeschlagen\r\nAccess denied for user 'bob'");
  // Traces: "stored login" connects with no dialog. "stored login not asked for" ignores the
  // stored login, so the dialog comes once. In "wrong login" the dialog answers bob, the server
  // refuses him, and one message shows the refusal; the silent row shows no message.
  const Row rows[] = {
      {"stored login", true, true, true, false, std::nullopt, true, 0, {}},
      {"stored login not asked for", true, false, true, false, anna, true, 1, {}},
      {"dialog", false, true, true, false, anna, true, 1, {}},
      {"dialog cancelled", false, false, true, false, std::nullopt, false, 1, {}},
      {"wrong login", false, false, true, false, bob, false, 1, {refused}},
      {"wrong login, silent", false, false, true, true, bob, false, 1, {}},
  };
  // Only anna with pw is accepted, which is what makes the bob rows fail.
  server_.RequireLogin(QStringLiteral("anna"), QStringLiteral("pw"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Written again on every row, so a stored login from one row does not carry into the next.
    WriteAutoLoginInfo(config_, server_.TypeName(), row.storedLogin, QStringLiteral("anna"), QStringLiteral("pw"),
                       false);
    ScriptedLogin login;
    login.answer = row.dialogAnswer;
    ScriptedDialogService dialogs;
    // Routes the login dialog to this row's scripted answer while scope lives.
    ContextOverride scope({.loginDialogs = &login});
    const std::unique_ptr<TOrlDbsDataBase> driver = makeDriver();
    QString user;
    QString password;
    driver->SetConnected(true, user, password, row.showDialog, row.silent, row.useStoredLogin);
    EXPECT_EQ(driver->IsConnected(), row.connected);
    EXPECT_EQ(login.shown, row.dialogs);
    EXPECT_EQ(dialogs.messageTexts(), row.messages);
    // Both the out parameter user and the driver report the user who got in.
    if (row.connected) {
      EXPECT_EQ(user, QStringLiteral("anna"));
      EXPECT_EQ(driver->LoginUser(), QStringLiteral("anna"));
    }
  }
}

TEST_F(TOrlDbsDataBaseMemoryTest, RefusesWhatAStrictServerRefuses) {
  connect(*driver_);
  driver_->DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("NOTES")), nullptr, false,
                         nullptr);
  struct Row {
    const char* name;
    const char* field;
    QString value;
    qint64 nativeError;
  };
  const Row rows[] = {
      // Four bytes of UTF-8 fit the column of four; "ää" are four as well, "äää" six.
      {"too long in bytes", "N_TEXT", QStringLiteral("äää"), 1406},
      {"unknown column", "N_NONE", QStringLiteral("x"), 1054},
  };
  // The fitting row goes first; the final count of 1 then proves that neither refused insert left
  // a row behind.
  TOrlRecord fits;
  fits.SetValue(QStringLiteral("N_TEXT"), QStringLiteral("ää"));
  driver_->InsertRecord(QStringLiteral("NOTES"), fits, QString());
  for (const Row& row : rows) {
    TOrlRecord record;
    record.SetValue(S(row.field), row.value);
    try {
      driver_->InsertRecord(QStringLiteral("NOTES"), record, QString());
      ADD_FAILURE() << row.name << ": accepted";
    } catch (const VQDBException& e) {
      // Each refusal comes as a VQDBException that carries the server's error code and the
      // driver's type name.
      EXPECT_EQ(e.NativeError(), row.nativeError) << row.name;
      EXPECT_EQ(e.DriverName(), server_.TypeName()) << row.name;
    }
  }
  EXPECT_EQ(driver_->CountTableRecords(QStringLiteral("NOTES")), 1);
}

TEST_F(TOrlDbsDataBaseMemoryTest, FreedQueriesWaitInTheCacheUntilTheNextConnect) {
  connect(*driver_);
  driver_->DoCreateTable(*config_.GetDatabaseDescription()->FindTable(QStringLiteral("NOTES")), nullptr, false,
                         nullptr);
  for (const char* key : {"1", "2", "3"}) {
    // The three queries differ only in the key value, so they share one parameterised text, and
    // the second and third are cache hits, giving Hits 2.
    DbQuery* query = driver_->CreateAbfrage(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, {S(key)}, {});
    driver_->FreeQuery(query);
  }
  driver_->FreeQuery(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 5));
  QStringList texts;
  driver_->GetCachedQueryTexts(texts);
  // The list has a third entry that is empty, so the two texts shown are the only ones filled.
  EXPECT_EQ(texts.mid(0, 3), QStringList({QStringLiteral("select * from notes where n_key = :Param0"),
                                          QStringLiteral("select * from notes limit 5"), QString()}));
  EXPECT_EQ(driver_->QueryCache().Hits, 2);

  QString user;
  QString password;
  // Disconnecting empties the cache.
  driver_->SetConnected(false, user, password, false, false, false);
  EXPECT_EQ(driver_->QueryCache().Count(), 0);
}

TEST_F(TOrlDbsDataBaseMemoryTest, AFailureAskedForComesOnceFromTheNextCall) {
  connect(*driver_);
  // The failure is armed for CreateTable only and is used up by the first such call.
  server_.FailNext(QStringLiteral("CreateTable"), QStringLiteral("disk full"));
  const TOrlDataBaseTable& notes = *config_.GetDatabaseDescription()->FindTable(QStringLiteral("NOTES"));
  try {
    driver_->DoCreateTable(notes, nullptr, false, nullptr);
    ADD_FAILURE() << "no failure";
  } catch (const VQDBException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("disk full"));
    EXPECT_EQ(e.NativeError(), 9999);
  }
  // The same call now succeeds, and the counter of 1 shows that the failed call created nothing.
  driver_->DoCreateTable(notes, nullptr, false, nullptr);
  // The server reports table names in lower case.
  EXPECT_EQ(server_.TableNames(), QStringList{QStringLiteral("notes")});
  EXPECT_EQ(server_.counters().tablesCreated, 1);
}

}  // namespace
}  // namespace testsupport
