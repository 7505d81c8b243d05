// The MySQL driver on a real MariaDB server: the driver contract, the login outcomes, the tables
// it creates as the server reads them back, block inserts, the wire form of texts and BLOBs, like
// escaping, transactions, replacing tables, and the select queries with their row re-check.

#include "config/forms/VQErrorCascade.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsLogin.h"
#include "database/core/OrlSqlHistory.h"
#include "foundation/base/VQTypes.h"

#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/mysql/MySQLTestSupport.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <random>
#include <thread>

#include <chrono>
#include <thread>

namespace testsupport {
namespace {

::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new MariaDbEnvironment);

INSTANTIATE_TEST_SUITE_P(MySQLNative, DbsDriverContract, ::testing::Values(MySQLDriver()), DbsDriverName);

const QString kDb = QString::fromLatin1(kMySQLTestDatabase);

// Tables of the tests: ITEMS (a case-insensitive key of 40, a Boolean, an integer, a memo and a
// BLOB, with a unique key and one more index), NOTES (a second table).
const QByteArray kTables =
    "<TABLES><ITEMS><Felder>"
    "<I_KEY><Size>i40</Size><CaseInsensitive>bTrue</CaseInsensitive></I_KEY><I_NR><Size>i10</Size></I_NR>"
    "<I_FLAG><Typ>i3</Typ></I_FLAG><I_COUNT><Typ>i4</Typ></I_COUNT><I_MEMO><Typ>i1</Typ></I_MEMO>"
    "<I_PIC><Typ>i2</Typ></I_PIC>"
    "</Felder><UserIndexe><Key><Fields>lsI_KEY|sI_NR</Fields><Unique>bTrue</Unique></Key>"
    "<ByNr><Fields>lsI_NR|sI_COUNT</Fields></ByNr></UserIndexe></ITEMS>"
    "<NOTES><Felder><N_KEY><Size>i10</Size></N_KEY><N_TEXT><Size>i30</Size></N_TEXT></Felder>"
    "<UserIndexe><Key><Fields>lsN_KEY</Fields><Unique>bTrue</Unique></Key></UserIndexe></NOTES>"
    "</TABLES>";

class MySQLDriverTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    InitializeOrlDbsDataMySQLDAC();
    server().recreateDatabase(kDb);
    openConfig(QByteArray());
  }
  void TearDown() override {
    driver_.reset();
    ConfigObjectTest::TearDown();
  }

  static MariaDbServer& server() { return MariaDbEnvironment::Server(); }
  QString sql(const QString& text) const { return server().runSql(text, kDb).trimmed(); }

  void openConfig(const QByteArray& more, bool supportTransactions = true, const QByteArray& tables = kTables) {
    open("<DATABASE><TYP>sMySQLNative</TYP><MySQLNative>" + MySQLSettings(server(), supportTransactions, more) +
         "</MySQLNative>" + tables + "</DATABASE>");
    driver_ = makeDriver<TOrlDbsDataBaseMySQLDAC>();
  }

  template <class Driver>
  std::unique_ptr<Driver> makeDriver() {
    auto driver = std::make_unique<Driver>();
    driver->SetTypeName(QString::fromUtf16(MySQLDatabaseTypeName));
    driver->SetConfig(&config_);
    return driver;
  }

  void connect(TOrlDbsDataBaseMySQLDAC& driver) {
    QString user = server().user();
    QString password = server().password();
    driver.SetConnected(true, user, password, false, false, false);
    ASSERT_TRUE(driver.IsConnected());
  }
  void connect() { connect(*driver_); }

  const TOrlDataBaseTable& table(const char* name) {
    return *config_.GetDatabaseDescription()->FindTable(QString::fromLatin1(name));
  }
  void create(const char* name, const QString& prefix = QString(), QStringList* messages = nullptr) {
    driver_->DoCreateTableEx(table(name), messages, false, nullptr, prefix, 0);
  }
  void note(const QString& key, const QString& text, const QString& tableName = QStringLiteral("NOTES")) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("N_KEY"), key);
    record.SetValue(QStringLiteral("N_TEXT"), text);
    driver_->InsertRecord(tableName, record, QString());
  }
  QStringList notes(DbQuery* query) {
    QStringList rows;
    while (!driver_->QueryEof(query)) {
      TOrlRecord record;
      driver_->QueryReadRecord(query, record);
      rows << record.FieldByName(QStringLiteral("N_KEY"))->Value() + u'|' +
                  record.FieldByName(QStringLiteral("N_TEXT"))->Value();
      driver_->QueryNext(query);
    }
    driver_->FreeQuery(query);
    return rows;
  }
  // The server's count of INSERT statements run in the driver's session.
  int insertsRun() {
    const QList<QByteArrayList> rows = driver_->RunDirect(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_insert'"));
    return rows.value(0).value(1).toInt();
  }

  std::unique_ptr<TOrlDbsDataBaseMySQLDAC> driver_;
};

// ---- Connecting -------------------------------------------------------------------------------

TEST_F(MySQLDriverTest, ConnectsInUtf8ModeWithTheSessionInUtf8) {
  ScriptedDialogService dialogs;
  connect();
  EXPECT_TRUE(driver_->Utf8Mode);
  EXPECT_EQ(driver_->BytesPerChar, 3);
  EXPECT_EQ(driver_->GetCapabilities(), 7);
  EXPECT_TRUE(driver_->ServerVersion.startsWith(QStringLiteral("10.")));
  for (const char* variable : {"character_set_client", "character_set_connection", "character_set_results"})
    EXPECT_EQ(driver_->GetServerVariable(QString::fromLatin1(variable)), QStringLiteral("utf8mb3")) << variable;
  // 16 MB packets less the reserve.
  EXPECT_EQ(driver_->GetMaxBlobSize(), 16677216);
  EXPECT_TRUE(dialogs.messages().isEmpty());
  QStringList info;
  driver_->GetDatabaseInfo(info);
  EXPECT_TRUE(info.contains(QStringLiteral("version=") + driver_->ServerVersion));
  EXPECT_TRUE(info.contains(QStringLiteral("have_innodb=True")));
  EXPECT_TRUE(info.contains(QStringLiteral("all tables are Unicode= Ja")));
}

// Whatever the server's global SQL modes, the driver's sessions run in one mode of their own,
// strict and without the modes that change what a statement means: the tables are made, texts
// with quotes, backslashes and nothing in them go in and come back as they were (never NULL), a
// value too long is refused, a users' table is widened and the copies replace the tables.
TEST_F(MySQLDriverTest, EverySessionRunsInTheDriversOwnModeWhateverTheServersGlobalModes) {
  struct RestoreMode {
    ~RestoreMode() {
      try {
        MariaDbEnvironment::Server().runSql(QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
      } catch (const std::exception&) {
      }
    }
  } restoreMode;
  struct Row {
    const char* name;
    const char* globalMode;
  };
  const Row rows[] = {
      {"permissive", ""},
      {"ANSI", "ANSI"},
      {"ANSI_QUOTES", "ANSI_QUOTES"},
      {"NO_BACKSLASH_ESCAPES", "NO_BACKSLASH_ESCAPES"},
      {"ONLY_FULL_GROUP_BY", "ONLY_FULL_GROUP_BY"},
      {"TRADITIONAL", "TRADITIONAL"},
      {"ORACLE", "ORACLE"},
      {"PAD_CHAR_TO_FULL_LENGTH", "PAD_CHAR_TO_FULL_LENGTH"},
      {"EMPTY_STRING_IS_NULL", "EMPTY_STRING_IS_NULL"},
      {"MSSQL and MAXDB", "MSSQL,MAXDB"},
      {"no options shown", "NO_FIELD_OPTIONS,NO_KEY_OPTIONS,NO_TABLE_OPTIONS"},
      {"other meanings", "SIMULTANEOUS_ASSIGNMENT,HIGH_NOT_PRECEDENCE,IGNORE_SPACE,NO_UNSIGNED_SUBTRACTION,PIPES_AS_CONCAT"},
      {"all at once", "ORACLE,EMPTY_STRING_IS_NULL,PAD_CHAR_TO_FULL_LENGTH,NO_BACKSLASH_ESCAPES,ANSI_QUOTES,ONLY_FULL_GROUP_BY"},
  };
  const QStringList texts{QStringLiteral("it's"), QStringLiteral("back\\slash \\n"), QStringLiteral("\"quoted\""), QString()};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server().runSql(QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
    server().recreateDatabase(kDb);
    server().runSql(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(QLatin1String(row.globalMode)));
    driver_ = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect();
    EXPECT_EQ(QString::fromUtf8(driver_->RunDirect(QStringLiteral("SELECT @@SESSION.sql_mode")).value(0).value(0)),
              QStringLiteral("STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION"));
    // The users' table of an older layout and the catalogue's copy.
    create("NOTES");
    driver_->RunDirect(QStringLiteral("ALTER TABLE notes MODIFY N_TEXT VARCHAR(20) CHARACTER SET utf8 COLLATE utf8_bin NOT NULL "
                                      "DEFAULT 'general' COMMENT 'the administrator''s'"));
    create("ITEMS", QStringLiteral("IMP_"));
    for (int i = 0; i < texts.size(); ++i) note(QStringLiteral("n%1").arg(i), texts.at(i));
    EXPECT_THROW(note(QStringLiteral("long"), QString(21, u'x')), VQDBException);
    EXPECT_EQ(driver_->DoAdaptTableLayout(table("NOTES")), QStringList{QStringLiteral("N_TEXT: varchar(20) to varchar(30)")});
    note(QStringLiteral("wide"), QString(30, u'x'));
    EXPECT_TRUE(driver_->DoReplaceTables({QStringLiteral("ITEMS")}, QStringLiteral("IMP_"), 3000));
    EXPECT_TRUE(driver_->TakeServerLock(QStringLiteral("korvane.netcopy"), 0));
    QStringList expected;
    for (int i = 0; i < texts.size(); ++i) expected << QStringLiteral("n%1|").arg(i) + texts.at(i);
    expected << QStringLiteral("wide|") + QString(30, u'x');
    EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, 0)), expected);
    driver_.reset();
    server().runSql(QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*), SUM(N_TEXT IS NULL) FROM notes")), QStringLiteral("5\t0"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COLUMN_TYPE, COLUMN_DEFAULT, COLUMN_COMMENT FROM information_schema.COLUMNS WHERE "
                                 "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'notes' AND COLUMN_NAME = 'N_TEXT'")),
              QStringLiteral("varchar(30)\t'general'\tthe administrator's"));
    EXPECT_EQ(sql(QStringLiteral("SHOW TABLES")), QStringLiteral("items\nnotes"));
  }
}

TEST_F(MySQLDriverTest, LoginOutcomes) {
  ScriptedDialogService dialogs;
  ScriptedMySQLLogin login;
  ContextOverride scope({.loginDialogs = &login});

  // Silent with a wrong password: not connected, nothing shown.
  QString user = server().user();
  QString password = QStringLiteral("wrong");
  driver_->SetConnected(true, user, password, true, true, false);
  EXPECT_FALSE(driver_->IsConnected());
  EXPECT_EQ(login.shown, 1);
  EXPECT_TRUE(dialogs.messages().isEmpty());

  // A stored login the server refuses: no message, then the login dialog; cancelling ends it.
  login.shown = 0;
  WriteAutoLoginInfo(config_, QStringLiteral("MySQLNative"), true, server().user(), QStringLiteral("stale"), false);
  driver_->SetConnected(true, user, password, true, false, true);
  EXPECT_FALSE(driver_->IsConnected());
  EXPECT_EQ(login.shown, 1);
  EXPECT_TRUE(dialogs.messages().isEmpty());

  // A wrong entry in the dialog: the failure is told, the dialog comes again, the right one
  // connects.
  login.shown = 0;
  login.queued = {std::make_pair(server().user(), QStringLiteral("typo")),
                  std::make_pair(server().user(), server().password())};
  QString noUser;
  QString noPassword;
  driver_->SetConnected(true, noUser, noPassword, true, false, false);
  EXPECT_TRUE(driver_->IsConnected());
  EXPECT_EQ(login.shown, 2);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages().first().text.startsWith(QStringLiteral("Datenbankanmeldung fehlgeschlagen\r\n(Access denied")))
      << dialogs.messages().first().text.toStdString();
  EXPECT_EQ(noUser, server().user());
  EXPECT_EQ(driver_->LoginPassword(), server().password());
}

// A server that answers the variables as a test wants: an old version, or none with InnoDB.
class PlayedServerDriver final : public TOrlDbsDataBaseMySQLDAC {
 public:
  QString GetServerVariable(const QString& name) override {
    if (name == QStringLiteral("version") && !version.isEmpty()) return version;
    if (name == QStringLiteral("have_innodb") && !haveInnoDB.isEmpty()) return haveInnoDB;
    return TOrlDbsDataBaseMySQLDAC::GetServerVariable(name);
  }
  QString version;
  QString haveInnoDB;
};

TEST_F(MySQLDriverTest, AServerOlderThan503IsRefusedWithTheVersionMessage) {
  ScriptedDialogService dialogs;
  auto old = makeDriver<PlayedServerDriver>();
  old->version = QStringLiteral("5.0.2");
  QString user = server().user();
  QString password = server().password();
  old->SetConnected(true, user, password, false, false, false);
  EXPECT_FALSE(old->IsConnected());
  EXPECT_EQ(dialogs.messageTexts(),
            QStringList{QStringLiteral("Die Version 5.0.2 des DBMS wird nicht mehr unterstützt. Bitte aktualisieren Sie "
                                       "mindesten auf Version 5.0.3")});
}

TEST_F(MySQLDriverTest, AnOldServerGetsTheEngineClauseOfItsVersion) {
  auto old = makeDriver<PlayedServerDriver>();
  old->version = QStringLiteral("5.6.0");
  old->haveInnoDB = QStringLiteral("YES");
  connect(*old);
  QStringList script;
  old->DoCreateTableEx(table("NOTES"), nullptr, true, &script, QString(), 0);
  EXPECT_TRUE(script.contains(QStringLiteral("engine = InnoDB")));
  EXPECT_TRUE(old->HasInnoDBTransactions());
}

// ---- Tables -----------------------------------------------------------------------------------

TEST_F(MySQLDriverTest, CreatesTheTableTheServerReadsBack) {
  connect();
  create("ITEMS");
  // Columns as the server keeps them.
  EXPECT_EQ(sql(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, COLLATION_NAME, IS_NULLABLE, COLUMN_DEFAULT FROM "
                               "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 'orl_catalogue' AND TABLE_NAME = "
                               "'items' ORDER BY ORDINAL_POSITION")),
            QStringLiteral("I_KEY\tvarchar(40)\tutf8mb3_unicode_ci\tNO\t''\n"
                           "I_NR\tvarchar(10)\tutf8mb3_bin\tNO\t''\n"
                           "I_FLAG\tvarchar(1)\tutf8mb3_bin\tNO\t'0'\n"
                           "I_COUNT\tint(11)\tNULL\tNO\t0\n"
                           "I_MEMO\tlongtext\tutf8mb3_bin\tYES\tNULL\n"
                           "I_PIC\tlongblob\tNULL\tYES\tNULL\n"
                           "T_STAMP\tvarchar(8)\tutf8mb3_bin\tNO\t''"));
  EXPECT_EQ(sql(QStringLiteral("SELECT ENGINE, ROW_FORMAT, TABLE_COLLATION FROM INFORMATION_SCHEMA.TABLES WHERE "
                               "TABLE_SCHEMA = 'orl_catalogue' AND TABLE_NAME = 'items'")),
            QStringLiteral("InnoDB\tDynamic\tutf8mb3_bin"));
  QStringList names;
  ASSERT_TRUE(driver_->GetIndexNames(QStringLiteral("ITEMS"), names));
  EXPECT_EQ(names, QStringList({QStringLiteral("PRIMARY"), QStringLiteral("items1")}));
  QStringList fields;
  ASSERT_TRUE(driver_->GetIndexFields(QStringLiteral("ITEMS"), fields));
  EXPECT_EQ(fields, QStringList({QStringLiteral("I_KEY,I_NR"), QStringLiteral("I_NR,I_COUNT")}));
  EXPECT_TRUE(driver_->TableExists(QStringLiteral("Items")));

  struct Row {
    const char* field;
    quint8 dataType;
    qint32 length;
    quint8 caseFlag;
  };
  for (const Row& row : {Row{"I_KEY", dtString, 40, 1}, Row{"I_NR", dtString, 10, 0}, Row{"I_FLAG", dtBoolean, 1, 0},
                         Row{"I_COUNT", dtInteger, 0, 0}, Row{"I_MEMO", dtMemo, 1000000000, 0},
                         Row{"I_PIC", dtBlob, 0, 0}}) {
    quint8 dataType = 99;
    qint32 length = -1;
    quint8 caseFlag = 9;
    ASSERT_TRUE(driver_->GetFieldInfo(QStringLiteral("ITEMS"), QString::fromLatin1(row.field), dataType, length,
                                      caseFlag, true))
        << row.field;
    EXPECT_EQ(dataType, row.dataType) << row.field;
    EXPECT_EQ(length, row.length) << row.field;
    EXPECT_EQ(caseFlag, row.caseFlag) << row.field;
  }
  // Bytes of the stored form for a caller that does not count characters.
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  driver_->GetFieldInfo(QStringLiteral("ITEMS"), QStringLiteral("I_KEY"), dataType, length, caseFlag, false);
  EXPECT_EQ(length, 120);
}

TEST_F(MySQLDriverTest, TheCaseFlagComesFromThisDatabaseOnly) {
  // A table of the same name in another database, whose key compares without regard to case.
  server().recreateDatabase(QStringLiteral("orl_other"));
  server().runSql(QStringLiteral("CREATE TABLE notes (N_KEY varchar(10) COLLATE utf8mb3_unicode_ci)"),
                  QStringLiteral("orl_other"));
  connect();
  create("NOTES");
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 7;
  ASSERT_TRUE(driver_->GetFieldInfo(QStringLiteral("NOTES"), QStringLiteral("N_KEY"), dataType, length, caseFlag, true));
  EXPECT_EQ(caseFlag, 0);
}

TEST_F(MySQLDriverTest, AScriptRunsNothing) {
  connect();
  QStringList script;
  driver_->DoCreateTableEx(table("NOTES"), nullptr, true, &script, QString(), 0);
  EXPECT_FALSE(driver_->TableExists(QStringLiteral("NOTES")));
  EXPECT_EQ(script, QStringList({QStringLiteral("drop table notes;"), QString(), QStringLiteral("create table notes ("),
                                 QStringLiteral("N_KEY varchar(10) CHARACTER SET utf8 COLLATE utf8_bin not null default ''"),
                                 QStringLiteral(",N_TEXT varchar(30) CHARACTER SET utf8 COLLATE utf8_bin not null default ''"),
                                 QStringLiteral(",T_STAMP varchar(8) CHARACTER SET utf8 COLLATE utf8_bin not null default ''"),
                                 QStringLiteral(", primary key(n_key)"), QStringLiteral(")"),
                                 QStringLiteral("engine = InnoDB, ROW_FORMAT=DYNAMIC"),
                                 QStringLiteral("CHARACTER SET utf8 COLLATE utf8_bin;"), QString()}));
}

TEST_F(MySQLDriverTest, AFieldLongerThanTheServerTakesStopsBeforeTheTableIsDropped) {
  const QByteArray wide = "<TABLES><NOTES><Felder><N_KEY><Size>i10</Size></N_KEY><N_TEXT><Size>i21845</Size></N_TEXT>"
                          "</Felder></NOTES><WIDE><Felder><W_TEXT><Size>i21800</Size></W_TEXT></Felder></WIDE></TABLES>";
  openConfig(QByteArray(), true, wide);
  connect();
  server().runSql(QStringLiteral("CREATE TABLE notes (N_KEY varchar(10)); INSERT INTO notes VALUES ('kept')"), kDb);
  EXPECT_THROW(create("NOTES"), VQDBException);
  EXPECT_EQ(sql(QStringLiteral("SELECT N_KEY FROM notes")), QStringLiteral("kept"));
  // A long one the server takes passes.
  EXPECT_NO_THROW(create("WIDE"));
  EXPECT_TRUE(driver_->TableExists(QStringLiteral("WIDE")));
}

TEST_F(MySQLDriverTest, ANoteAboutTransactionTablesDoesNotStopTheNextTables) {
  connect();
  // A server without InnoDB, as the driver found it.
  driver_->InnoDBState = 2;
  QStringList messages;
  create("NOTES", QString(), &messages);
  create("ITEMS", QString(), &messages);
  EXPECT_TRUE(driver_->TableExists(QStringLiteral("NOTES")));
  EXPECT_TRUE(driver_->TableExists(QStringLiteral("ITEMS")));
  EXPECT_EQ(messages, QStringList({QStringLiteral("notes: Datenbank unterstützt keine Transaktionstabellen"),
                                   QStringLiteral("items: Datenbank unterstützt keine Transaktionstabellen")}));
}

TEST_F(MySQLDriverTest, NamesThatAreNoIdentifiersAreRefusedAndLiteralsAreEscaped) {
  connect();
  // A quote in a name that reaches a literal ends no literal.
  EXPECT_EQ(driver_->GetServerVariable(QStringLiteral("version' OR '1'='1")), QString());
  driver_->Settings.Database = QStringLiteral("x' OR '1'='1");
  server().runSql(QStringLiteral("CREATE TABLE legacy (a varchar(3)) CHARACTER SET latin1"), kDb);
  EXPECT_TRUE(driver_->AllTablesUnicode());
  driver_->Settings.Database = kDb;
  EXPECT_FALSE(driver_->AllTablesUnicode());
  EXPECT_THROW(driver_->CountTableRecords(QStringLiteral("notes; drop table items")), VQDBException);
  EXPECT_THROW(driver_->CreateAbfrage(QStringLiteral("NOTES"), {QStringLiteral("n_key = n_key or 1")},
                                      {QStringLiteral("x")}, {}),
               VQDBException);
}

TEST_F(MySQLDriverTest, ReplaceTableSwapsInOneStepAndKeepsTheTableWhenItFails) {
  connect();
  create("NOTES");
  note(QStringLiteral("old"), QStringLiteral("alt"));
  create("NOTES", QStringLiteral("TMP_"));
  note(QStringLiteral("new"), QStringLiteral("neu"), QStringLiteral("TMP_NOTES"));
  // An administrator's table of the old copy's name stops the replace, both tables kept; a
  // leftover of an interrupted replace, which bears the copies' comment, is no obstacle.
  server().runSql(QStringLiteral("CREATE TABLE orlold_notes (x int); INSERT INTO orlold_notes VALUES (1)"), kDb);
  EXPECT_THROW(driver_->DoReplaceTable(QStringLiteral("NOTES"), QStringLiteral("TMP_")), EOrlDbsNotOwnTable);
  EXPECT_EQ(sql(QStringLiteral("SELECT x FROM orlold_notes")), QStringLiteral("1"));
  EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 0)), QStringList{QStringLiteral("old|alt")});
  server().runSql(QStringLiteral("ALTER TABLE orlold_notes COMMENT 'orl copy TMP_'"), kDb);
  EXPECT_TRUE(driver_->DoReplaceTable(QStringLiteral("NOTES"), QStringLiteral("TMP_")));
  EXPECT_EQ(sql(QStringLiteral("SHOW TABLES")), QStringLiteral("notes"));
  EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 0)), QStringList{QStringLiteral("new|neu")});
  QStringList indexes;
  driver_->GetIndexNames(QStringLiteral("NOTES"), indexes);
  EXPECT_EQ(indexes, QStringList{QStringLiteral("PRIMARY")});

  // Without the filled copy the table stays as it is.
  EXPECT_THROW(driver_->DoReplaceTable(QStringLiteral("NOTES"), QStringLiteral("TMP_")), VQDBException);
  EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 0)), QStringList{QStringLiteral("new|neu")});
}

// ---- Replacing many tables at once ------------------------------------------------------------

// Catalogue tables T0 .. Tn-1 of one row each ('old'), their filled copies IMP_T0 .. ('new'), both
// with the comment the driver writes on its copies, and a users' table ORDERS with a foreign key
// to T0.
class MySQLReplaceTablesTest : public MySQLDriverTest {
 protected:
  static constexpr int kCount = 40;
  void SetUp() override {
    MySQLDriverTest::SetUp();
    for (int i = 0; i < kCount; ++i) names_ << QStringLiteral("T%1").arg(i);
  }
  void makeTables(bool withOrders = true) {
    QStringList statements;
    for (int i = 0; i < kCount; ++i)
      for (const char* prefix : {"", "imp_"})
        statements << QStringLiteral("CREATE TABLE %1t%2 (m VARCHAR(10) NOT NULL, v VARCHAR(5) NOT NULL, w VARCHAR(8), PRIMARY KEY (m, v)) "
                                     "ENGINE=InnoDB CHARACTER SET utf8 COLLATE utf8_bin COMMENT 'orl copy IMP_'; INSERT INTO %1t%2 VALUES ('a', '1', '%3')")
                          .arg(QLatin1String(prefix))
                          .arg(i)
                          .arg(*prefix == 0 ? QStringLiteral("old") : QStringLiteral("new"));
    // Parts both versions have, one only the old and one only the new.
    statements << QStringLiteral("INSERT INTO t0 VALUES ('gone', '1', 'old'); INSERT INTO imp_t0 VALUES ('fresh', '1', 'new')");
    if (withOrders)
      statements << QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, part VARCHAR(10), ver VARCHAR(5), CONSTRAINT `fk orders` "
                                   "FOREIGN KEY (part, ver) REFERENCES t0 (m, v) ON DELETE CASCADE ON UPDATE SET NULL) ENGINE=InnoDB "
                                   "CHARACTER SET utf8 COLLATE utf8_bin; INSERT INTO orders VALUES (1, 'a', '1'), (2, NULL, '1')");
    sql(statements.join(QStringLiteral(";\n")));
  }
  // Every catalogue table's row: "old" or "new" where all agree, else each table's.
  QString catalogue() {
    const QStringList present = sql(QStringLiteral("SHOW TABLES")).split(u'\n');
    QStringList reads;
    QStringList missing;
    for (int i = 0; i < kCount; ++i) {
      const QString table = QStringLiteral("t%1").arg(i);
      if (present.contains(table))
        reads << QStringLiteral("SELECT '%1', w FROM %1 WHERE m = 'a'").arg(table);
      else
        missing << table + QStringLiteral("=missing");
    }
    QStringList values = sql(reads.join(QStringLiteral(" UNION ALL "))).split(u'\n');
    QStringList kinds;
    for (const QString& row : values) kinds << row.section(u'\t', 1);
    kinds.removeDuplicates();
    if (missing.isEmpty() && kinds.size() == 1) return kinds.first();
    return (values + missing).join(u' ');
  }
  // The key of ORDERS: the table it refers to, its columns and rules.
  QString ordersKey() {
    return sql(QStringLiteral("SELECT r.CONSTRAINT_NAME, r.REFERENCED_TABLE_NAME, r.UPDATE_RULE, r.DELETE_RULE, GROUP_CONCAT(k.COLUMN_NAME, "
                              "'>', k.REFERENCED_COLUMN_NAME ORDER BY k.ORDINAL_POSITION) FROM information_schema.REFERENTIAL_CONSTRAINTS r "
                              "JOIN information_schema.KEY_COLUMN_USAGE k USING (CONSTRAINT_SCHEMA, CONSTRAINT_NAME, TABLE_NAME) WHERE "
                              "r.CONSTRAINT_SCHEMA = DATABASE() AND r.TABLE_NAME = 'orders' GROUP BY r.CONSTRAINT_NAME"));
  }
  QString leftovers() { return sql(QStringLiteral("SHOW TABLES WHERE Tables_in_orl_catalogue LIKE 'orl%'")); }
  QStringList names_;
};

// A users' key to a replaced table goes onto the new table with its name, columns and rules, and
// the old table goes; so does a key an older run left on an old table it could not drop. Where a
// users' row has no parent in the new table, nothing is replaced and the refusal names the key,
// its table and the row.
TEST_F(MySQLReplaceTablesTest, AUsersKeyGoesOntoTheNewTableOrNothingIsReplacedNamingTheRowsWithoutParent) {
  const QString carried = QStringLiteral("fk orders\tt0\tSET NULL\tCASCADE\tpart>m,ver>v");
  connect();
  makeTables();
  ASSERT_EQ(ordersKey(), carried);
  ASSERT_TRUE(driver_->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000));
  EXPECT_EQ(catalogue(), QStringLiteral("new"));
  EXPECT_EQ(ordersKey(), carried);
  EXPECT_EQ(leftovers(), QString());
  sql(QStringLiteral("INSERT INTO orders VALUES (3, 'fresh', '1')"));
  EXPECT_THROW(sql(QStringLiteral("INSERT INTO orders VALUES (4, 'gone', '1')")), std::runtime_error);

  // A key an older run left on the old table it could not drop.
  server().recreateDatabase(kDb);
  makeTables();
  sql(QStringLiteral("RENAME TABLE t0 TO orlold_t0; CREATE TABLE t0 LIKE orlold_t0; INSERT INTO t0 SELECT * FROM orlold_t0"));
  ASSERT_TRUE(ordersKey().contains(QLatin1String("orlold_t0")));
  ASSERT_TRUE(driver_->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000));
  EXPECT_EQ(catalogue(), QStringLiteral("new"));
  EXPECT_EQ(ordersKey(), carried);
  EXPECT_EQ(leftovers(), QString());

  // An order of a part only the old table has.
  server().recreateDatabase(kDb);
  makeTables();
  sql(QStringLiteral("INSERT INTO orders VALUES (5, 'gone', '1')"));
  try {
    driver_->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000);
    ADD_FAILURE() << "replaced although a row has no parent in the new table";
  } catch (const EOrlDbsLayoutRefused& refusal) {
    for (const char* part : {"orders", "fk orders", "t0", "(gone, 1)", ": 1,"})
      EXPECT_TRUE(refusal.Message().contains(QLatin1String(part))) << part << "\n" << refusal.Message().toStdString();
  }
  EXPECT_EQ(catalogue(), QStringLiteral("old"));
  EXPECT_EQ(ordersKey(), carried);
  EXPECT_EQ(leftovers(), QString());
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM imp_t0")), QStringLiteral("2"));
}

// The server renames the pairs of one RENAME TABLE one after the other and undoes none of them
// when the statement's connection is killed while it renames. Killed at random moments of its
// rename, a replacement leaves what the settling on a new connection makes all new or all as it
// was, the users' key on the catalogue's table; the next replacement completes.
TEST_F(MySQLReplaceTablesTest, AReplacementKilledWhileItRenamesIsSettledAllNewOrAllOld) {
  const int kills = 6;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  auto watcher = makeDriver<TOrlDbsDataBaseMySQLDAC>();
  connect(*watcher);
  // Watches the server's processes for the rename once it no longer waits for a lock; kills its
  // connection delayMs later. The first and last moment it saw the rename, in ms.
  struct Watch {
    std::atomic<bool> done{false};
    std::atomic<bool> killed{false};
    std::atomic<qint64> first{-1};
    std::atomic<qint64> last{-1};
    std::thread thread;
    ~Watch() {
      done = true;
      if (thread.joinable()) thread.join();
    }
  };
  const auto watch = [&](Watch& state, qint64 delayMs) {
    state.thread = std::thread([&state, &watcher, delayMs] {
      QElapsedTimer clock;
      clock.start();
      while (!state.done) {
        const QList<QByteArrayList> rows = watcher->RunDirect(
            QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'RENAME TABLE%' AND STATE NOT LIKE '%metadata lock%'"));
        if (rows.isEmpty()) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        if (state.first < 0) state.first = clock.elapsed();
        state.last = clock.elapsed();
        if (delayMs < 0 || clock.elapsed() - state.first < delayMs) continue;
        try {
          watcher->RunDirect(QStringLiteral("KILL CONNECTION ") + QString::fromLatin1(rows.first().value(0)));
          state.killed = true;
        } catch (const VQDBException&) {
          // The rename ended meanwhile.
        }
        return;
      }
    });
  };

  // The rename's span, unkilled.
  connect();
  makeTables();
  Watch reference;
  watch(reference, -1);
  ASSERT_TRUE(driver_->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000));
  reference.done = true;
  reference.thread.join();
  const qint64 span = std::max<qint64>(reference.last - reference.first, 1);
  EXPECT_EQ(catalogue(), QStringLiteral("new"));

  int mixed = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    server().recreateDatabase(kDb);
    auto run = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect(*run);
    makeTables();
    Watch state;
    watch(state, std::uniform_int_distribution<qint64>(0, span)(random));
    bool failed = false;
    try {
      run->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000);
    } catch (const VQDBException&) {
      failed = true;
    }
    state.done = true;
    state.thread.join();
    const QString left = catalogue();
    if (left != QLatin1String("old") && left != QLatin1String("new")) ++mixed;
    // A kill that came after the replacement ended fails nothing.
    if (failed) {
      EXPECT_TRUE(state.killed.load()) << left.toStdString();
    }

    auto settler = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect(*settler);
    const TReplaceSettled settled = settler->DoSettleReplaceTables(names_, QStringLiteral("imp_"), 1000);
    const QString whole = catalogue();
    EXPECT_TRUE(whole == QLatin1String("old") || whole == QLatin1String("new")) << "killed: " << left.toStdString() << "\nsettled: " << whole.toStdString();
    EXPECT_EQ(settled == TReplaceSettled::Completed || (settled == TReplaceSettled::Nothing && whole == QLatin1String("new")),
              whole == QLatin1String("new"));
    EXPECT_EQ(ordersKey(), QStringLiteral("fk orders\tt0\tSET NULL\tCASCADE\tpart>m,ver>v"));
    EXPECT_EQ(leftovers(), QString());
    if (whole == QLatin1String("old")) {
      EXPECT_TRUE(settler->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000));
      EXPECT_EQ(catalogue(), QStringLiteral("new"));
      EXPECT_EQ(ordersKey(), QStringLiteral("fk orders\tt0\tSET NULL\tCASCADE\tpart>m,ver>v"));
      EXPECT_EQ(leftovers(), QString());
    }
  }
  std::printf("replacements of %d tables killed %d times in their rename (seed %u); %d left the tables mixed before the settling\n",
              kCount, kills, seed, mixed);
}

// A trigger stays with its table on the server and goes with the old one: the replacement names
// it for the administrator to make anew, once.
TEST_F(MySQLReplaceTablesTest, AReplacementNamesTheTriggersThatWentWithTheOldTables) {
  connect();
  makeTables(false);
  sql(QStringLiteral("CREATE TABLE audit (w VARCHAR(8)); CREATE TRIGGER `after t1` AFTER UPDATE ON t1 FOR EACH ROW INSERT INTO audit VALUES "
                     "(NEW.w)"));
  // t1 as a table made before copies bore their comment: it gets it on its way out.
  sql(QStringLiteral("ALTER TABLE t1 COMMENT ''"));
  ASSERT_TRUE(driver_->DoReplaceTables(names_, QStringLiteral("IMP_"), 5000));
  EXPECT_EQ(catalogue(), QStringLiteral("new"));
  EXPECT_EQ(leftovers(), QString());
  const QStringList notes = driver_->TakeReplaceNotes();
  ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
  EXPECT_TRUE(notes.first().contains(QLatin1String("after t1 (AFTER UPDATE ON t1)"))) << notes.first().toStdString();
  EXPECT_EQ(driver_->TakeReplaceNotes(), QStringList());
}

// What another account wrote in the marker's name is data the settling checks, never a command:
// a marker of another layout, a row naming a users' table or another database's, a key of
// another schema given as a definition, or a copy's name on a table the driver did not make, stop
// the settling before anything changes; the refusal names the table (and the row), and the
// catalogue, the users' table with its key and another database's table stay as they were.
TEST_F(MySQLReplaceTablesTest, ASettlingTakesNothingFromAMarkerItDidNotWriteAndChangesNoTable) {
  const QString layout = QStringLiteral(
      "CREATE TABLE orl_replacing (kind VARCHAR(8) NOT NULL, target VARCHAR(64), staging VARCHAR(64), old VARCHAR(64), keyschema "
      "VARCHAR(64), keytable VARCHAR(64), keyname VARCHAR(64), keycolumns TEXT, keyrefcolumns TEXT, ondelete VARCHAR(11), onupdate "
      "VARCHAR(11), renamer BIGINT, serverstart BIGINT) CHARACTER SET utf8 COMMENT 'orl replacement marker 2'");
  // A row of the marker's layout, this connection named as the renamer at the server's start.
  const auto row = [](const QString& values) {
    return QStringLiteral("INSERT INTO orl_replacing VALUES (%1, CONNECTION_ID(), UNIX_TIMESTAMP() - (SELECT VARIABLE_VALUE FROM "
                          "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'))")
        .arg(values);
  };
  struct Case {
    const char* name;
    QString planted;
    QStringList named;
  };
  const std::vector<Case> cases = {
      {"a marker of the layout that named keys by their definition, a users' table as an old copy",
       QStringLiteral("CREATE TABLE orl_replacing (kind VARCHAR(8) NOT NULL, target VARCHAR(64), staging VARCHAR(64), old VARCHAR(64), "
                      "keyschema VARCHAR(64), keytable VARCHAR(64), keyname VARCHAR(64), keydef TEXT, renamer BIGINT); INSERT INTO "
                      "orl_replacing VALUES ('table', 't0', 'imp_none', 'orders', NULL, NULL, NULL, NULL, NULL)"),
       {"orl_replacing", "columns or its comment differ"}},
      {"a marker of this layout without its comment",
       QString(layout).replace(QStringLiteral(" COMMENT 'orl replacement marker 2'"), QString()) + u';' +
           row(QStringLiteral("'table', 't0', 'imp_t0', 'orlold_t0', NULL, NULL, NULL, NULL, NULL, NULL, NULL")),
       {"orl_replacing", "columns or its comment differ"}},
      {"a users' table as an old copy",
       layout + u';' + row(QStringLiteral("'table', 't0', 'imp_t0', 'orders', NULL, NULL, NULL, NULL, NULL, NULL, NULL")),
       {"orl_replacing", "(table, t0, imp_t0, orders,", "orders is no name of an old copy of t0"}},
      {"another database's table in the list of old copies",
       layout + u';' + row(QStringLiteral("'table', 't0', 'imp_t0', 'orlold_none, kit_victim.secret', NULL, NULL, NULL, NULL, NULL, NULL, NULL")),
       {"orl_replacing", "kit_victim.secret", "no name of an old copy"}},
      {"a users' table as a replaced table",
       layout + u';' + row(QStringLiteral("'table', 'orders', 'imp_orders', 'orlold_orders', NULL, NULL, NULL, NULL, NULL, NULL, NULL")),
       {"orl_replacing", "orders is no table the installation replaces"}},
      {"a key of another database's table given as a definition",
       layout + u';' + row(QStringLiteral("'table', 't0', 'imp_t0', 'orlold_t0', NULL, NULL, NULL, NULL, NULL, NULL, NULL")) + u';' +
           row(QStringLiteral("'key', 't0', NULL, NULL, 'kit_victim', 'secret', 'k', 'COLUMN pwned INT, DROP COLUMN s', '`m`', "
                              "'RESTRICT', 'RESTRICT'")),
       {"orl_replacing", "kit_victim, secret, k, COLUMN pwned INT, DROP COLUMN s", "no list of names"}},
      {"a key with rules of its own",
       layout + u';' + row(QStringLiteral("'table', 't0', 'imp_t0', 'orlold_t0', NULL, NULL, NULL, NULL, NULL, NULL, NULL")) + u';' +
           row(QStringLiteral("'key', 't0', NULL, NULL, 'orl_catalogue', 'orders', 'k', '`part`', '`m`', 'CASCADE;--', "
                              "'RESTRICT'")),
       {"orl_replacing", "rules"}},
      {"an administrator's table of an old copy's name",
       layout + u';' + row(QStringLiteral("'table', 't0', 'imp_t0', 'orlold_t0', NULL, NULL, NULL, NULL, NULL, NULL, NULL")) +
           QStringLiteral("; CREATE TABLE orlold_t0 (note VARCHAR(20)); INSERT INTO orlold_t0 VALUES ('the administrator''s')"),
       {"orlold_t0", "did not make it"}},
  };
  connect();
  makeTables();
  server().runSql(QStringLiteral("DROP DATABASE IF EXISTS kit_victim; CREATE DATABASE kit_victim; CREATE TABLE kit_victim.secret (s INT) "
                                 "ENGINE=InnoDB; INSERT INTO kit_victim.secret VALUES (7)"));
  const QString key = ordersKey();
  const QString orders = sql(QStringLiteral("SELECT id, part FROM orders ORDER BY id"));
  const QString tables = sql(QStringLiteral("SHOW TABLES"));
  for (const Case& planted : cases) {
    SCOPED_TRACE(planted.name);
    sql(planted.planted);
    const QString withPlanted = sql(QStringLiteral("SHOW TABLES"));
    auto settler = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect(*settler);
    try {
      settler->DoSettleReplaceTables(names_, QStringLiteral("imp_"), 1000);
      ADD_FAILURE() << "settled by a marker it did not write";
    } catch (const EOrlDbsNotOwnTable& refusal) {
      for (const QString& part : planted.named)
        EXPECT_TRUE(refusal.Message().contains(part)) << part.toStdString() << "\n" << refusal.Message().toStdString();
      EXPECT_TRUE(refusal.Message().contains(QLatin1String("until it is removed or renamed"))) << refusal.Message().toStdString();
    }
    EXPECT_EQ(sql(QStringLiteral("SHOW TABLES")), withPlanted);
    EXPECT_EQ(catalogue(), QStringLiteral("old"));
    EXPECT_EQ(ordersKey(), key);
    EXPECT_EQ(sql(QStringLiteral("SELECT id, part FROM orders ORDER BY id")), orders);
    EXPECT_EQ(server().runSql(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'kit_victim'")).trimmed(),
              QStringLiteral("s"));
    EXPECT_EQ(server().runSql(QStringLiteral("SELECT s FROM kit_victim.secret")).trimmed(), QStringLiteral("7"));
    sql(QStringLiteral("DROP TABLE IF EXISTS orl_replacing, orlold_t0"));
  }
  EXPECT_EQ(sql(QStringLiteral("SHOW TABLES")), tables);
  server().runSql(QStringLiteral("DROP DATABASE kit_victim"));
}

// A marker whose renaming connection still renames is waited for, a try at a time, the
// connection named; one whose connection runs anything else is none of the driver's and stops the
// settling at once, the connection and its statement named.
TEST_F(MySQLReplaceTablesTest, ASettlingWaitsOnlyForTheMarkersOwnRenameAndSaysWhom) {
  connect();
  makeTables(false);
  const QString layout = QStringLiteral(
      "CREATE TABLE orl_replacing (kind VARCHAR(8) NOT NULL, target VARCHAR(64), staging VARCHAR(64), old VARCHAR(64), keyschema "
      "VARCHAR(64), keytable VARCHAR(64), keyname VARCHAR(64), keycolumns TEXT, keyrefcolumns TEXT, ondelete VARCHAR(11), onupdate "
      "VARCHAR(11), renamer BIGINT, serverstart BIGINT) CHARACTER SET utf8 COMMENT 'orl replacement marker 2'; INSERT INTO orl_replacing "
      "VALUES ('table', 't0', 'imp_t0', 'orlold_t0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, %1, UNIX_TIMESTAMP() - (SELECT "
      "VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'))");
  // A connection of the driver's account busy with a statement until `holder` lets it go.
  auto holder = makeDriver<TOrlDbsDataBaseMySQLDAC>();
  auto busy = makeDriver<TOrlDbsDataBaseMySQLDAC>();
  connect(*holder);
  connect(*busy);
  const QString busyId = QString::fromLatin1(busy->RunDirect(QStringLiteral("SELECT CONNECTION_ID()")).value(0).value(0));
  const auto awaitRunning = [&](const char* statement) {
    QElapsedTimer clock;
    clock.start();
    while (sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2%'")
                   .arg(busyId, QLatin1String(statement))) != QLatin1String("1") &&
           clock.elapsed() < kGenerousWaitMs)
      QThread::msleep(5);
  };
  struct Case {
    const char* statement;
    bool itsRename;
  };
  for (const Case& running : {Case{"RENAME TABLE", true}, Case{"SELECT", false}}) {
    SCOPED_TRACE(running.statement);
    sql(layout.arg(busyId));
    holder->RunDirect(QStringLiteral("SELECT GET_LOCK('orl-test-hold', 0)"));
    // The rename waits behind a transaction that read the table; the select behind the lock.
    if (running.itsRename) holder->RunDirect(QStringLiteral("START TRANSACTION"));
    if (running.itsRename) holder->RunDirect(QStringLiteral("SELECT COUNT(*) FROM t1"));
    std::thread statement([&] {
      try {
        busy->RunDirect(running.itsRename ? QStringLiteral("RENAME TABLE t1 TO t1_held, t1_held TO t1")
                                          : QStringLiteral("SELECT GET_LOCK('orl-test-hold', 600)"));
      } catch (const VQDBException&) {
      }
    });
    awaitRunning(running.statement);
    auto settler = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect(*settler);
    if (running.itsRename) {
      EXPECT_EQ(settler->DoSettleReplaceTables(names_, QStringLiteral("imp_"), 200), TReplaceSettled::Waiting);
      EXPECT_TRUE(settler->SettleWaitsFor().contains(busyId)) << settler->SettleWaitsFor().toStdString();
      EXPECT_TRUE(settler->SettleWaitsFor().contains(server().user())) << settler->SettleWaitsFor().toStdString();
      holder->RunDirect(QStringLiteral("COMMIT"));
    } else {
      QElapsedTimer clock;
      clock.start();
      try {
        settler->DoSettleReplaceTables(names_, QStringLiteral("imp_"), 60000);
        ADD_FAILURE() << "settled by a marker whose connection does not rename";
      } catch (const EOrlDbsNotOwnTable& refusal) {
        for (const QString& part : {QStringLiteral("orl_replacing"), busyId, QStringLiteral("SELECT GET_LOCK")})
          EXPECT_TRUE(refusal.Message().contains(part)) << part.toStdString() << "\n" << refusal.Message().toStdString();
      }
      // Refused, not waited out: the statement still runs.
      EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'SELECT%'").arg(busyId)),
                QStringLiteral("1"));
    }
    holder->RunDirect(QStringLiteral("SELECT RELEASE_LOCK('orl-test-hold')"));
    statement.join();
    EXPECT_EQ(catalogue(), QStringLiteral("old"));
    sql(QStringLiteral("DROP TABLE orl_replacing"));
  }
}

// The server's locks are the server's: a lock's name keeps the database's whole, and where that is
// longer than the server takes, a digest of it, so that databases whose long names share their
// beginning never wait for each other's lock.
TEST_F(MySQLDriverTest, ServerLocksOfDatabasesWhoseLongNamesShareTheirBeginningAreTheirOwn) {
  const QString key = QStringLiteral("DATABASE\\MySQLNative\\Database");
  const QString stem = QStringLiteral("orl_") + QString(50, u'x');
  std::unique_ptr<TOrlDbsDataBaseMySQLDAC> drivers[2];
  for (int i = 0; i < 2; ++i) {
    const QString database = stem + (i == 0 ? QStringLiteral("_a") : QStringLiteral("_b"));
    server().recreateDatabase(database);
    config_.WriteString(key, database);
    drivers[i] = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect(*drivers[i]);
    EXPECT_TRUE(drivers[i]->TakeServerLock(QStringLiteral("korvane.netcopy"), 0)) << database.toStdString();
    // Another connection to the same database waits for it.
    auto again = makeDriver<TOrlDbsDataBaseMySQLDAC>();
    connect(*again);
    EXPECT_FALSE(again->TakeServerLock(QStringLiteral("korvane.netcopy"), 0)) << database.toStdString();
  }
  config_.WriteString(key, kDb);
  connect();
  ASSERT_TRUE(driver_->TakeServerLock(QStringLiteral("korvane.netcopy"), 0));
  EXPECT_EQ(sql(QStringLiteral("SELECT IS_USED_LOCK('korvane.netcopy.orl_catalogue') = %1")
                    .arg(QString::fromLatin1(driver_->RunDirect(QStringLiteral("SELECT CONNECTION_ID()")).value(0).value(0)))),
            QStringLiteral("1"));
  for (const char* suffix : {"_a", "_b"}) server().runSql(QStringLiteral("DROP DATABASE ") + stem + QLatin1String(suffix));
}

// A server that tells the cases of names apart may hold a table in capitals: it is found as the
// server spells it. Of two spellings, neither the driver's own, none is taken.
TEST_F(MySQLDriverTest, TablesAreFoundAsTheServerSpellsThem) {
  connect();
  create("NOTES");
  note(QStringLiteral("old"), QStringLiteral("alt"));
  ASSERT_EQ(server().runSql(QStringLiteral("SELECT @@lower_case_table_names")).trimmed(), QStringLiteral("0"));
  server().runSql(QStringLiteral("RENAME TABLE notes TO NOTES"), kDb);
  // A new session, as the installer's after an administrator renamed the table.
  const auto reconnect = [this] {
    QString user;
    QString password;
    driver_->SetConnected(false, user, password, false, false, false);
    connect();
  };
  reconnect();
  EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 0)), QStringList{QStringLiteral("old|alt")});
  note(QStringLiteral("new"), QStringLiteral("neu"));
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM NOTES")), QStringLiteral("2"));

  server().runSql(QStringLiteral("CREATE TABLE Notes (x int)"), kDb);
  reconnect();
  try {
    driver_->GetPhysicalTableName(QStringLiteral("NOTES"));
    ADD_FAILURE() << "two spellings were taken";
  } catch (const VQDBException& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("NOTES, Notes"))) << e.Message().toStdString();
  }
}

// ---- Users' tables in place ---------------------------------------------------------------------

// A layout change waits for a table that another connection uses (an open transaction that read
// it) no longer than it is given: false, the table as it was and the session's lock wait the
// server's again; once the transaction ended the column is widened.
TEST_F(MySQLDriverTest, ALayoutChangeWaitsForATableInUseNoLongerThanItIsGiven) {
  connect();
  create("NOTES");
  driver_->RunDirect(QStringLiteral("ALTER TABLE notes MODIFY N_TEXT VARCHAR(20) CHARACTER SET utf8 COLLATE utf8_bin NOT NULL DEFAULT ''"));
  const QString serverWait = driver_->GetServerVariable(QStringLiteral("lock_wait_timeout"));
  auto other = makeDriver<TOrlDbsDataBaseMySQLDAC>();
  connect(*other);
  other->RunDirect(QStringLiteral("START TRANSACTION"));
  other->RunDirect(QStringLiteral("SELECT COUNT(*) FROM notes"));
  QStringList changes{QStringLiteral("left from before")};
  EXPECT_FALSE(driver_->DoAdaptTableLayout(table("NOTES"), 1000, changes));
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_EQ(sql(QStringLiteral("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'N_TEXT'")),
            QStringLiteral("varchar(20)"));
  EXPECT_EQ(driver_->GetServerVariable(QStringLiteral("lock_wait_timeout")), serverWait);
  other->RunDirect(QStringLiteral("COMMIT"));
  EXPECT_TRUE(driver_->DoAdaptTableLayout(table("NOTES"), 1000, changes));
  EXPECT_EQ(changes, QStringList{QStringLiteral("N_TEXT: varchar(20) to varchar(30)")});
}

// What the server refuses to change for what the table is (here the users' own foreign key over
// the column) is a refusal naming the table, the column, what it holds and needs, and the server's
// error; a change that only could not run (the connection ended) is none, as a rerun makes it.
TEST_F(MySQLDriverTest, AChangeTheServerRefusesNamesTheColumnAndTheReasonAndALostConnectionIsNoRefusal) {
  connect();
  create("NOTES");
  server().runSql(QStringLiteral("CREATE TABLE texts (t VARCHAR(20) CHARACTER SET utf8 COLLATE utf8_bin PRIMARY KEY) ENGINE = InnoDB;"
                                 "ALTER TABLE notes MODIFY N_TEXT VARCHAR(20) CHARACTER SET utf8 COLLATE utf8_bin NOT NULL DEFAULT '', "
                                 "ADD CONSTRAINT notes_text FOREIGN KEY (N_TEXT) REFERENCES texts (t)"),
                  kDb);
  try {
    driver_->DoAdaptTableLayout(table("NOTES"));
    ADD_FAILURE() << "the refused change was not told";
  } catch (const EOrlDbsLayoutRefused& e) {
    EXPECT_EQ(e.NativeError(), 1832);
    for (const char* told : {"NOTES.N_TEXT", "varchar(20)", "varchar(30)", "ERROR 1832", "foreign key"})
      EXPECT_TRUE(e.Message().contains(QLatin1String(told))) << told << "\n" << e.Message().toStdString();
  }
  // The change waits for a table in use; the server ends its connection meanwhile.
  server().runSql(QStringLiteral("ALTER TABLE notes DROP FOREIGN KEY notes_text"), kDb);
  auto other = makeDriver<TOrlDbsDataBaseMySQLDAC>();
  connect(*other);
  other->RunDirect(QStringLiteral("START TRANSACTION"));
  other->RunDirect(QStringLiteral("SELECT COUNT(*) FROM notes"));
  const QString id = QString::fromLatin1(driver_->RunDirect(QStringLiteral("SELECT CONNECTION_ID()")).value(0).value(0));
  std::thread killer([&] {
    while (server().runSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'ALTER TABLE%'").arg(id))
               .trimmed() != QLatin1String("1"))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server().runSql(QStringLiteral("KILL CONNECTION ") + id);
  });
  try {
    driver_->DoAdaptTableLayout(table("NOTES"));
    ADD_FAILURE() << "a change on an ended connection ran";
  } catch (const EOrlDbsLayoutRefused& e) {
    ADD_FAILURE() << "taken for a refusal: " << e.Message().toStdString();
  } catch (const VQDBException&) {
  }
  killer.join();
}

// ---- Writing ----------------------------------------------------------------------------------

// A table of n string fields F0 .. F<n-1> of length 2.
QByteArray wideTable(const char* name, int fields) {
  QByteArray xml = "<" + QByteArray(name) + "><Felder>";
  for (int i = 0; i < fields; ++i) xml += "<F" + QByteArray::number(i) + "><Size>i2</Size></F" + QByteArray::number(i) + ">";
  return xml + "</Felder></" + QByteArray(name) + ">";
}

TEST_F(MySQLDriverTest, BlockInsertsTakeAsManyRowsAsTheParameterLimitAllows) {
  openConfig(QByteArray(), true, "<TABLES>" + wideTable("T50", 50) + wideTable("T500", 500) + kTables.mid(8));
  connect();
  create("T50");
  create("T500");
  create("NOTES");
  const auto rows = [](int count, int fields) {
    auto records = std::make_unique<TOrlRecords>();
    for (int r = 0; r < count; ++r) {
      auto record = std::make_unique<TOrlRecord>();
      for (int f = 0; f < fields; ++f) record->SetValue(QStringLiteral("F%1").arg(f), QString::number(r % 100));
      records->Add(std::move(record));
    }
    return records;
  };
  struct Case {
    const char* table;
    int rows;
    int fields;
    int statements;
  };
  for (const Case& c : {Case{"T50", 10, 50, 2}, Case{"T500", 3, 500, 3}, Case{"T50", 0, 50, 0}}) {
    const int before = insertsRun();
    driver_->InsertRecords(QString::fromLatin1(c.table), *rows(c.rows, c.fields), QString());
    EXPECT_EQ(insertsRun() - before, c.statements) << c.table << " " << c.rows;
  }
  EXPECT_EQ(driver_->CountTableRecords(QStringLiteral("T50")), 10);
  EXPECT_EQ(driver_->CountTableRecords(QStringLiteral("T500")), 3);

  // Records with other fields start a new block; a record without fields is left out.
  TOrlRecords mixed;
  for (const auto& [key, withText] : {std::pair{"a", true}, std::pair{"b", true}, std::pair{"c", false}}) {
    auto record = std::make_unique<TOrlRecord>();
    record->SetValue(QStringLiteral("N_KEY"), QString::fromLatin1(key));
    if (withText) record->SetValue(QStringLiteral("N_TEXT"), QStringLiteral("t"));
    mixed.Add(std::move(record));
  }
  mixed.Add(std::make_unique<TOrlRecord>());
  const int before = insertsRun();
  driver_->InsertRecords(QStringLiteral("NOTES"), mixed, QString());
  EXPECT_EQ(insertsRun() - before, 2);
  EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, 0)),
            QStringList({QStringLiteral("a|t"), QStringLiteral("b|t"), QStringLiteral("c|")}));
}

TEST_F(MySQLDriverTest, TextsReachTheServerAsUtf8InEveryPersistence) {
  struct Case {
    const char* persistence;
    QString written;
    const char* hex;
    QString read;
  };
  const Case cases[] = {
      {"pstUTF8String", QStringLiteral("Ä€ \u04C4'\\"), "C384E282AC20D384275C", QStringLiteral("Ä€ \u04C4'\\")},
      {"pstString", QStringLiteral("Ä€ \u04C4"), "C384E282AC203F", QStringLiteral("Ä€ ?")},
  };
  for (const Case& c : cases) {
    openConfig("<PersistStringType>s" + QByteArray(c.persistence) + "</PersistStringType>");
    connect();
    create("NOTES");
    note(QStringLiteral("k"), c.written);
    EXPECT_EQ(sql(QStringLiteral("SELECT HEX(N_TEXT) FROM notes")), QString::fromLatin1(c.hex)) << c.persistence;
    EXPECT_EQ(notes(driver_->CreateAbfrage(QStringLiteral("NOTES"), {QStringLiteral("N_TEXT")}, {c.written}, {})),
              QStringList{QStringLiteral("k|") + c.read})
        << c.persistence;
  }
}

// A full read passes one record row after row; texts of every length and kind follow each other,
// and a value the caller kept from an earlier row stays as it was.
TEST_F(MySQLDriverTest, OneRecordReadRowAfterRowHoldsEachRowsValues) {
  connect();
  create("NOTES");
  const QStringList texts{QStringLiteral("a rather long text of 29 ch."), QStringLiteral("short"), QStringLiteral("Ä€ \u04C4"),
                          QString(), QStringLiteral("x"), QStringLiteral("longer than the short one")};
  for (int i = 0; i < texts.size(); ++i) note(QString::number(i), texts.at(i));
  DbQuery* query = driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, 0);
  TOrlRecord record;
  QStringList read;
  QStringList kept;
  for (; !driver_->QueryEof(query); driver_->QueryNext(query)) {
    driver_->QueryReadRecord(query, record);
    const QString& value = record.FieldByName(QStringLiteral("N_TEXT"))->Value();
    read << QString(value.constData(), value.size());  // a copy of its own, taken now
    kept << value;                                      // shares the field's text
  }
  driver_->FreeQuery(query);
  EXPECT_EQ(read, texts);
  EXPECT_EQ(kept, texts);
}

TEST_F(MySQLDriverTest, ACharacterBeyondTheBasicPlaneIsRefusedBeforeAnythingIsWritten) {
  connect();
  create("NOTES");
  TOrlRecords records;
  for (const QString& text : {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei \U0001F600")}) {
    auto record = std::make_unique<TOrlRecord>();
    record->SetValue(QStringLiteral("N_KEY"), text.left(4));
    record->SetValue(QStringLiteral("N_TEXT"), text);
    records.Add(std::move(record));
  }
  try {
    driver_->InsertRecords(QStringLiteral("NOTES"), records, QString());
    ADD_FAILURE() << "the value was taken";
  } catch (const VQDBException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("NOTES.N_TEXT: "))) << e.Message().toStdString();
  }
  EXPECT_EQ(driver_->CountTableRecords(QStringLiteral("NOTES")), 0);
}

TEST_F(MySQLDriverTest, BlobsKeepEveryByteAndAnEmptyOneIsNull) {
  connect();
  create("ITEMS");
  TOrlRecord record;
  record.SetValue(QStringLiteral("I_KEY"), QStringLiteral("k"));
  record.SetValue(QStringLiteral("I_NR"), QStringLiteral("1"));
  driver_->InsertRecord(QStringLiteral("ITEMS"), record, QString());
  const QStringList keys{QStringLiteral("I_KEY"), QStringLiteral("I_NR")};
  const QStringList key{QStringLiteral("k"), QStringLiteral("1")};
  const auto write = [&](QByteArray bytes) {
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    driver_->WriteBlob(QStringLiteral("ITEMS"), keys, key, QStringLiteral("I_PIC"), stream, QString());
  };
  const auto read = [&](bool& found) {
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    DbQuery* query = driver_->CreateAbfrage(QStringLiteral("ITEMS"), keys, key, {});
    found = driver_->ReadBlob(query, QStringLiteral("I_PIC"), stream);
    driver_->FreeQuery(query);
    return bytes;
  };
  const QByteArray content("\0'\\\"\x00\xFF\xC3\xA4 \r\n\x1A end", 17);
  write(content);
  EXPECT_EQ(sql(QStringLiteral("SELECT HEX(I_PIC) FROM items")), QString::fromLatin1(content.toHex().toUpper()));
  bool found = false;
  EXPECT_EQ(read(found), content);
  EXPECT_TRUE(found);
  write(QByteArray());
  EXPECT_EQ(sql(QStringLiteral("SELECT I_PIC IS NULL FROM items")), QStringLiteral("1"));
  EXPECT_EQ(read(found), QByteArray());
  EXPECT_FALSE(found);
}

TEST_F(MySQLDriverTest, LikePatternsMatchTheirLiteralCharacters) {
  EXPECT_EQ(driver_->EscapeLikePattern(QStringLiteral("50%_a*")), QStringLiteral("50\\%\\_a%"));
  connect();
  create("NOTES");
  for (const char* key : {"50%_abc", "50xyabc", "50%_a", "5\\0"}) note(QString::fromLatin1(key), QStringLiteral("v"));
  QStringList found = notes(driver_->CreateAbfrageLike(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")},
                                                       {QStringLiteral("50%_a*")}, 0));
  found.sort();
  EXPECT_EQ(found, QStringList({QStringLiteral("50%_abc|v"), QStringLiteral("50%_a|v")}));
  EXPECT_EQ(notes(driver_->CreateAbfrageLike(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, {QStringLiteral("5\\?")},
                                             0)),
            QStringList{QStringLiteral("5\\0|v")});
  // A pattern beyond ASCII reaches the server in the same UTF-8 as the values it is compared with,
  // for reading, changing and deleting alike.
  note(QStringLiteral("Äx€"), QStringLiteral("v"));
  note(QStringLiteral("Äy€"), QStringLiteral("v"));
  EXPECT_EQ(notes(driver_->CreateAbfrageLike(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, {QStringLiteral("Äx*")}, 0)),
            QStringList{QStringLiteral("Äx€|v")});
  TOrlRecord changed;
  changed.SetValue(QStringLiteral("N_TEXT"), QStringLiteral("w"));
  driver_->UpdateRecords(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, {QStringLiteral("Äy?")}, changed, 1);
  EXPECT_EQ(sql(QStringLiteral("SELECT N_TEXT FROM notes WHERE N_KEY = 'Äy€'")), QStringLiteral("w"));
  driver_->DeleteByKeyLike(QStringLiteral("NOTES"), {QStringLiteral("N_KEY")}, {QStringLiteral("Ä*€")});
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM notes WHERE N_KEY LIKE 'Ä%'")), QStringLiteral("0"));
}

TEST_F(MySQLDriverTest, MaxTransactionRowsCommitsOnTheWayAndARollbackUndoesTheRest) {
  openConfig("<MaxTransactionRows>i5</MaxTransactionRows>");
  connect();
  EXPECT_EQ(driver_->MaxTransactionRows(), 5);
  create("NOTES");
  const auto four = [](int first) {
    auto records = std::make_unique<TOrlRecords>();
    for (int i = first; i < first + 4; ++i) {
      auto record = std::make_unique<TOrlRecord>();
      record->SetValue(QStringLiteral("N_KEY"), QString::number(i));
      records->Add(std::move(record));
    }
    return records;
  };
  driver_->BeginTransaction();
  driver_->InsertRecords(QStringLiteral("NOTES"), *four(0), QString());
  // Another session sees nothing yet.
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM notes")), QStringLiteral("0"));
  driver_->InsertRecords(QStringLiteral("NOTES"), *four(4), QString());
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM notes")), QStringLiteral("4"));
  driver_->Rollback();
  EXPECT_FALSE(driver_->InTransaction());
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM notes")), QStringLiteral("4"));
}

TEST_F(MySQLDriverTest, StatementsArePreparedOnceAndTakenFromTheCache) {
  connect();
  create("NOTES");
  note(QStringLiteral("a"), QStringLiteral("1"));
  const int hits = driver_->QueryCache().Hits;
  note(QStringLiteral("b"), QStringLiteral("2"));
  note(QStringLiteral("c"), QStringLiteral("3"));
  EXPECT_EQ(driver_->QueryCache().Hits - hits, 2);
  // A table recreated under a cached statement: the statement runs on the new table.
  DbQuery* first = driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 0);
  driver_->FreeQuery(first);
  create("NOTES");
  note(QStringLiteral("d"), QStringLiteral("4"));
  EXPECT_EQ(notes(driver_->CreateAbfrageAll(QStringLiteral("NOTES"), {}, 0)), QStringList{QStringLiteral("d|4")});
}

TEST_F(MySQLDriverTest, AllTablesUnicodeSeesATableOfAnotherCharacterSet) {
  connect();
  create("NOTES");
  EXPECT_TRUE(driver_->AllTablesUnicode());
  server().runSql(QStringLiteral("CREATE TABLE legacy (a varchar(3)) CHARACTER SET latin1"), kDb);
  EXPECT_FALSE(driver_->AllTablesUnicode());
}

// ---- Select queries ---------------------------------------------------------------------------

class MySQLSelectTest : public MySQLDriverTest {
 protected:
  void SetUp() override {
    MySQLDriverTest::SetUp();
    connect();
    create("ITEMS");
    int nr = 0;
    for (const char* key : {"abc", "ABC", "xyz"}) {
      TOrlRecord record;
      record.SetValue(QStringLiteral("I_KEY"), QString::fromLatin1(key));
      record.SetValue(QStringLiteral("I_NR"), QString::number(++nr));
      driver_->InsertRecord(QStringLiteral("ITEMS"), record, QString());
    }
  }
  // A select of the rows whose key equals the value.
  static void keySelect(TSqlSelect& select, const QString& value) {
    select.Joins.SetTableName(QStringLiteral("ITEMS"));
    select.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("ITEMS"), QStringLiteral("I_KEY"),
                                    QStringLiteral("="), QString(), value);
  }
  // The keys of the query's rows, sorted; the row count must agree with the rows walked.
  QStringList keys(DbQuery* query) {
    const int count = driver_->QueryRecordCount(query);
    QStringList found;
    while (!driver_->QueryEof(query)) {
      QString key;
      driver_->GetFieldValueByName(query, QStringLiteral("I_KEY"), key);
      found << key;
      driver_->QueryNext(query);
    }
    driver_->FreeQuery(query);
    EXPECT_EQ(count, found.size());
    found.sort();
    return found;
  }
};

TEST_F(MySQLSelectTest, TheRowCheckKeepsOnlyTheRowsThatMatchExactly) {
  TSqlSelect checked;
  keySelect(checked, QStringLiteral("ABC"));
  EXPECT_EQ(keys(driver_->CreateAbfrageSql(driver_->TypeName(), checked, {})), QStringList{QStringLiteral("ABC")});
  TSqlSelect unchecked;
  keySelect(unchecked, QStringLiteral("ABC"));
  unchecked.RecheckRows = false;
  EXPECT_EQ(keys(driver_->CreateAbfrageSql(driver_->TypeName(), unchecked, {})),
            QStringList({QStringLiteral("ABC"), QStringLiteral("abc")}));
  // The caller's filter still decides.
  const TRowFilter lowerOnly = [this](DbQuery& row) {
    QString key;
    driver_->GetFieldValueByName(&row, QStringLiteral("I_KEY"), key);
    return key == key.toLower();
  };
  EXPECT_EQ(keys(driver_->CreateAbfrageSql(driver_->TypeName(), unchecked, lowerOnly)), QStringList{QStringLiteral("abc")});
  // A count has no row check.
  TSqlSelect count;
  keySelect(count, QStringLiteral("ABC"));
  count.CountOnly = true;
  DbQuery* counted = driver_->CreateAbfrageSql(driver_->TypeName(), count, {});
  EXPECT_EQ(counted->fieldBytes(0), QByteArray("2"));
  driver_->FreeQuery(counted);
}

TEST_F(MySQLSelectTest, AQueryObjectTakesOnlyThisDriver) {
  TMySQLDACSqlAbfrageObjekt query(*driver_, QStringLiteral("select 1"));
  TOrlDbsDataBaseSQL other;
  try {
    query.SetDatabase(&other);
    ADD_FAILURE() << "another driver was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TMySQLDACSqlAbfrageObjekt.SetDatabase:Wrong Database!"));
  }
  query.SetDatabase(driver_.get());
  EXPECT_EQ(query.Driver, driver_.get());
}

TEST_F(MySQLSelectTest, TheHistoryRecordsEveryQueryAndAFailureFillsTheErrorCascade) {
  TSqlSelect select;
  keySelect(select, QStringLiteral("xyz"));
  DbQuery* found = driver_->CreateAbfrageSql(driver_->TypeName(), select, {});
  driver_->FreeQuery(found);
  const TSqlHistoryRow selected = SqlHistory().Rows().back();
  EXPECT_TRUE(selected.Sql.contains(QStringLiteral("\r\n"))) << selected.Sql.toStdString();
  EXPECT_TRUE(selected.Sql.contains(QStringLiteral("'xyz'"))) << selected.Sql.toStdString();
  EXPECT_EQ(selected.Result, QStringLiteral("1"));
  EXPECT_GE(selected.ElapsedMs, 0);

  // Values of a free statement go as the driver's own: non-ASCII text finds its row.
  TOrlRecord umlaut;
  umlaut.SetValue(QStringLiteral("I_KEY"), QStringLiteral("Äöü€"));
  umlaut.SetValue(QStringLiteral("I_NR"), QStringLiteral("7"));
  driver_->InsertRecord(QStringLiteral("ITEMS"), umlaut, QString());
  DbQuery* byKey = driver_->CreateAbfrageSqlString(QStringLiteral("select I_NR from items where I_KEY = :k"),
                                                   {QStringLiteral("k")}, {QStringLiteral("Äöü€")});
  EXPECT_EQ(driver_->QueryRecordCount(byKey), 1);
  driver_->FreeQuery(byKey);

  DbQuery* none = driver_->CreateAbfrageSqlString(QStringLiteral("select * from items where I_NR = :nr"),
                                                  {QStringLiteral("nr")}, {QStringLiteral("9")});
  EXPECT_TRUE(driver_->QueryEof(none));
  driver_->FreeQuery(none);
  EXPECT_EQ(SqlHistory().Rows().back().Sql, QStringLiteral("select * from items where I_NR = :nr"));
  EXPECT_EQ(SqlHistory().Rows().back().Result, QStringLiteral("0"));

  const QString failing = QStringLiteral("select * from no_such_table");
  EXPECT_THROW(driver_->CreateAbfrageSqlString(failing, {}, {}), VQDBException);
  EXPECT_EQ(SqlHistory().Rows().back().Sql, failing);
  EXPECT_EQ(SqlHistory().Rows().back().Result, QString());
  ASSERT_EQ(GlobalErrorCascade().Count(), 2);
  EXPECT_EQ(GlobalErrorCascade().GetError(0)->Message, failing);
  EXPECT_EQ(GlobalErrorCascade().GetError(1)->Message, QStringLiteral("Error at SQL"));
}

TEST_F(MySQLSelectTest, ListsTheDatabasesOfTheServer) {
  QStringList list;
  ListMySQLDatabases(server().host(), server().user(), server().password(), list, server().port());
  EXPECT_TRUE(list.contains(kDb));
  EXPECT_THROW(ListMySQLDatabases(server().host(), server().user(), QStringLiteral("wrong"), list, server().port()),
               VQDBException);
  QStringList servers{QStringLiteral("old")};
  ListNetworkServers(servers);
  EXPECT_TRUE(servers.isEmpty());
}

}  // namespace
}  // namespace testsupport
