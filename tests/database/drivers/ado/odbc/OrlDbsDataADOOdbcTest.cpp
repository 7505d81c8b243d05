// The ADO driver base over the real ODBC layer: the MariaDB ODBC driver against the tests'
// throw-away MariaDB server on loopback. The driver contract, a login whose password needs ODBC
// braces, batch inserts as multi-statement commands, cached commands rebinding, memo updates,
// key values cut to their column, BLOBs and the column kinds the layer reports.

#include "config/model/OrlDbsTypes.h"
#include "database/drivers/ado/OrlDbsDataADO.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/VQTypes.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/ado/AdoMariaDbDriver.h"
#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/ScriptedLoginDialogs.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace testsupport {
namespace {

::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new MariaDbEnvironment);

constexpr char kDatabase[] = "orl_ado";

QByteArray settingsFor(const MariaDbServer& server) {
  return "<Host>s" + server.host().toUtf8() + "</Host><Port>i" + QByteArray::number(server.port()) +
         "</Port><Database>s" + QByteArray(kDatabase) + "</Database>";
}

// The dialect registered and the login dialog answered with the server's user, per test.
struct AdoMariaDbScope {
  explicit AdoMariaDbScope(const MariaDbServer& server) { login.answer = std::make_pair(server.user(), server.password()); }
  TDatabaseDriverRegistration registration{AdoMariaDbDriverType()};
  ScriptedLoginDialogs login;
  ContextOverride scope{{.loginDialogs = &login}};
};

DbsDriverUnderTest AdoMariaDb() {
  DbsDriverUnderTest driver;
  driver.name = "AdoOverOdbc";
  driver.typeName = QString::fromUtf16(kAdoMariaDbTypeName);
  driver.startServer = [] {
    MariaDbServer& server = MariaDbEnvironment::Server();
    server.recreateDatabase(QString::fromLatin1(kDatabase));
    return std::static_pointer_cast<void>(std::make_shared<AdoMariaDbScope>(server));
  };
  driver.settingsAfterStart = [] { return settingsFor(MariaDbEnvironment::Server()); };
  return driver;
}

INSTANTIATE_TEST_SUITE_P(AdoOverOdbc, DbsDriverContract, ::testing::Values(AdoMariaDb()), DbsDriverName);

// ITEMS: a key of 10, a text, an integer, a memo and a BLOB.
const QByteArray kTables =
    "<TABLES><ITEMS><Felder>"
    "<I_KEY><Size>i10</Size></I_KEY><I_TEXT><Size>i30</Size></I_TEXT><I_COUNT><Typ>i4</Typ></I_COUNT>"
    "<I_MEMO><Typ>i1</Typ></I_MEMO><I_PIC><Typ>i2</Typ></I_PIC>"
    "</Felder><UserIndexe><Key><Fields>lsI_KEY</Fields><Unique>bTrue</Unique></Key></UserIndexe></ITEMS>"
    "</TABLES>";
const QString kItems = QStringLiteral("ITEMS");

class AdoOdbcTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    server().recreateDatabase(QString::fromLatin1(kDatabase));
    open("<DATABASE><TYP>sADOMariaDB</TYP><ADOMariaDB>" + settingsFor(server()) + "</ADOMariaDB>" + kTables +
         "</DATABASE>");
    driver_ = makeDriver();
  }
  void TearDown() override {
    driver_.reset();
    ConfigObjectTest::TearDown();
  }

  static MariaDbServer& server() { return MariaDbEnvironment::Server(); }
  QString sql(const QString& text) const { return server().runSql(text, QString::fromLatin1(kDatabase)).trimmed(); }

  std::unique_ptr<TAdoMariaDbDriver> makeDriver() {
    auto driver = std::make_unique<TAdoMariaDbDriver>();
    driver->SetConfig(&config_);
    return driver;
  }
  void connect(TAdoMariaDbDriver& driver) {
    QString user = server().user();
    QString password = server().password();
    driver.SetConnected(true, user, password, false, true, false);
    ASSERT_TRUE(driver.IsConnected());
  }
  void connectAndCreate() {
    connect(*driver_);
    driver_->DoCreateTable(*config_.GetDatabaseDescription()->FindTable(kItems), nullptr, false, nullptr);
  }
  void insert(const QString& key, const QString& text, const QString& count = QStringLiteral("0")) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("I_KEY"), key);
    record.SetValue(QStringLiteral("I_TEXT"), text);
    record.SetValue(QStringLiteral("I_COUNT"), count);
    driver_->InsertRecord(kItems, record, QString());
  }

  TDatabaseDriverRegistration registration_{AdoMariaDbDriverType()};
  std::unique_ptr<TAdoMariaDbDriver> driver_;
};

// The password holds every character that ends or opens an ODBC value; unbraced it would cut the
// connection string apart and the login would fail (or log in with another value).
TEST_F(AdoOdbcTest, LogsInWithAPasswordThatNeedsOdbcBraces) {
  const QString password = QStringLiteral("a;b}c=d{e");
  sql(QStringLiteral("CREATE USER 'braced'@'127.0.0.1' IDENTIFIED BY 'a;b}c=d{e'; GRANT ALL ON orl_ado.* TO "
                     "'braced'@'127.0.0.1'"));
  QString user = QStringLiteral("braced");
  QString given = password;
  driver_->SetConnected(true, user, given, false, true, false);
  EXPECT_TRUE(driver_->IsConnected());
  driver_->SetConnected(false, user, given, false, true, false);

  auto other = makeDriver();
  QString wrong = QStringLiteral("a;b}c=d");
  other->SetConnected(true, user, wrong, false, true, false);
  EXPECT_FALSE(other->IsConnected());
  sql(QStringLiteral("DROP USER 'braced'@'127.0.0.1'"));
}

// 2,500 records of three fields go as 7 commands of 333 inserts and one of 169, each a batch of
// statements the server runs one after the other.
TEST_F(AdoOdbcTest, InsertsManyRecordsInBatchesThatReuseOneCommand) {
  connectAndCreate();
  TOrlRecords records;
  for (int i = 0; i < 2500; ++i) {
    auto record = std::make_unique<TOrlRecord>();
    record->SetValue(QStringLiteral("I_KEY"), QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
    record->SetValue(QStringLiteral("I_TEXT"), QStringLiteral("Text ") + QString::number(i));
    record->SetValue(QStringLiteral("I_COUNT"), QString::number(i));
    records.Add(std::move(record));
  }
  const qint32 hitsBefore = driver_->QueryCache().Hits;
  driver_->BeginTransaction();
  driver_->InsertRecords(kItems, records, QString());
  driver_->Commit();
  EXPECT_EQ(sql(QStringLiteral("select count(*), sum(i_count), max(i_key) from items")),
            QStringLiteral("2500\t3123750\tK02499"));
  // Six of the seven full batches found the first one's command.
  EXPECT_EQ(driver_->QueryCache().Hits - hitsBefore, 6);
}

TEST_F(AdoOdbcTest, ARepeatedStatementBindsNewValuesIntoTheCachedCommand) {
  connectAndCreate();
  insert(QStringLiteral("A"), QStringLiteral("eins"), QStringLiteral("1"));
  const qint32 hits = driver_->QueryCache().Hits;
  insert(QStringLiteral("B"), QStringLiteral("zwei"), QStringLiteral("2"));
  insert(QStringLiteral("C"), QStringLiteral("drei"), QStringLiteral("3"));
  EXPECT_EQ(driver_->QueryCache().Hits - hits, 2);
  EXPECT_EQ(sql(QStringLiteral("select group_concat(i_key, i_text, i_count order by i_key) from items")),
            QStringLiteral("Aeins1,Bzwei2,Cdrei3"));
  EXPECT_EQ(driver_->CountByKey(kItems, {QStringLiteral("I_KEY")}, {QStringLiteral("B")}), 1);
  EXPECT_EQ(driver_->CountByKey(kItems, {QStringLiteral("I_KEY")}, {QStringLiteral("Z")}), 0);
}

TEST_F(AdoOdbcTest, UpdatesMemoAndOtherFieldsAndAMemoOnlyRecord) {
  connectAndCreate();
  insert(QStringLiteral("A"), QStringLiteral("alt"));
  // Longer than one chunk of the layer's reads, with characters beyond Latin-1 at the seams.
  const QString memo = QStringLiteral("äβ€x").repeated(5000);
  TOrlRecord both;
  both.SetValue(QStringLiteral("I_TEXT"), QStringLiteral("neu"));
  both.SetValue(QStringLiteral("I_MEMO"), memo);
  driver_->UpdateRecords(kItems, {QStringLiteral("I_KEY")}, {QStringLiteral("A")}, both, 0);
  EXPECT_EQ(sql(QStringLiteral("select i_text, char_length(i_memo) from items")), QStringLiteral("neu\t20000"));
  DbQuery* query = driver_->CreateAbfrage(kItems, {QStringLiteral("I_KEY")}, {QStringLiteral("A")}, {});
  QString read;
  driver_->GetFieldValueByName(query, QStringLiteral("I_MEMO"), read);
  driver_->FreeQuery(query);
  EXPECT_TRUE(read == memo) << read.size();

  TOrlRecord memoOnly;
  memoOnly.SetValue(QStringLiteral("I_MEMO"), QStringLiteral("kurz"));
  driver_->UpdateRecords(kItems, {QStringLiteral("I_KEY")}, {QStringLiteral("A")}, memoOnly, 0);
  EXPECT_EQ(sql(QStringLiteral("select i_text, i_memo from items")), QStringLiteral("neu\tkurz"));
}

// A full read passes one record row after row: texts of every length (a memo longer than one
// chunk of the layer's reads), numbers, NULLs and BLOBs of an odd length follow each other, and a
// value the caller kept from an earlier row stays as it was.
TEST_F(AdoOdbcTest, OneRecordReadRowAfterRowHoldsEachRowsValues) {
  connectAndCreate();
  struct Row {
    QString key, text, count, memo;
    QByteArray picture;
  };
  const Row rows[] = {
      {QStringLiteral("A"), QStringLiteral("a rather long text of 29 ch."), QStringLiteral("7"),
       QStringLiteral("äβ€x").repeated(5000), QByteArray("abc")},
      {QStringLiteral("B"), QStringLiteral("short"), QStringLiteral("-3"), QString(), QByteArray()},
      {QStringLiteral("C"), QStringLiteral("Ä€ \u04C4"), QStringLiteral("0"), QStringLiteral("m"), QByteArray(1, '\xff')},
      {QStringLiteral("D"), QString(), QStringLiteral("12"), QStringLiteral("after the picture"), QByteArray()},
  };
  QStringList expected;
  for (const Row& row : rows) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("I_KEY"), row.key);
    record.SetValue(QStringLiteral("I_TEXT"), row.text);
    record.SetValue(QStringLiteral("I_COUNT"), row.count);
    record.SetValue(QStringLiteral("I_MEMO"), row.memo);
    driver_->InsertRecord(kItems, record, QString());
    QByteArray picture = row.picture;
    QBuffer source(&picture);
    source.open(QIODevice::ReadOnly);
    driver_->WriteBlob(kItems, {QStringLiteral("I_KEY")}, {row.key}, QStringLiteral("I_PIC"), source, QString());
    expected << QStringList{row.key, row.text, row.count, row.memo}.join(u'|');
  }
  const QStringList columns{QStringLiteral("I_KEY"), QStringLiteral("I_TEXT"), QStringLiteral("I_COUNT"),
                            QStringLiteral("I_MEMO")};
  DbQuery* query = driver_->CreateAbfrageAll(kItems, {QStringLiteral("I_KEY")}, 0);
  TOrlRecord record;
  QStringList read;
  QList<QStringList> kept;
  for (; !driver_->QueryEof(query); driver_->QueryNext(query)) {
    driver_->QueryReadRecord(query, record);
    QStringList now;
    QStringList shared;
    for (const QString& column : columns) {
      const TOrlField* field = record.FieldByName(column);
      ASSERT_NE(field, nullptr) << column.toStdString();
      now << QString(field->Value().constData(), field->Value().size());  // a copy of its own, taken now
      shared << field->Value();                                            // shares the field's text
    }
    read << now.join(u'|');
    kept << shared;
  }
  driver_->FreeQuery(query);
  EXPECT_TRUE(read == expected) << read.join(u'\n').left(300).toStdString();
  QStringList keptRows;
  for (const QStringList& shared : kept) keptRows << shared.join(u'|');
  EXPECT_TRUE(keptRows == expected) << keptRows.join(u'\n').left(300).toStdString();
}

// The server is strict: an over-long value would be an error there, so a key is cut to its
// column before it is bound, and finds the row whose key is the cut value.
TEST_F(AdoOdbcTest, KeyValuesAreCutToTheFieldLength) {
  connectAndCreate();
  insert(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("zehn"));
  const QStringList longKey{QStringLiteral("ABCDEFGHIJKLMN")};
  EXPECT_TRUE(driver_->ExistsByKey(kItems, {QStringLiteral("I_KEY")}, longKey));
  TOrlRecord changed;
  changed.SetValue(QStringLiteral("I_TEXT"), QStringLiteral("geändert"));
  driver_->UpdateRecords(kItems, {QStringLiteral("I_KEY")}, longKey, changed, 0);
  EXPECT_EQ(sql(QStringLiteral("select i_text from items")), QStringLiteral("geändert"));
  driver_->DeleteByKey(kItems, {QStringLiteral("I_KEY")}, longKey);
  EXPECT_EQ(driver_->CountTableRecords(kItems), 0);
}

TEST_F(AdoOdbcTest, ReadsBlobsOnlyFromBinaryColumnsWithContent) {
  connectAndCreate();
  insert(QStringLiteral("A"), QStringLiteral("text"));
  const QStringList key{QStringLiteral("A")};
  QByteArray picture(70000, '\0');
  for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 7);
  QBuffer source(&picture);
  source.open(QIODevice::ReadOnly);
  driver_->WriteBlob(kItems, {QStringLiteral("I_KEY")}, key, QStringLiteral("I_PIC"), source, QString());

  DbQuery* query = driver_->CreateAbfrage(kItems, {QStringLiteral("I_KEY")}, key, {});
  QBuffer read;
  read.open(QIODevice::ReadWrite);
  EXPECT_TRUE(driver_->ReadBlob(query, QStringLiteral("I_PIC"), read));
  EXPECT_EQ(read.pos(), 0);
  EXPECT_EQ(read.data(), picture);
  QBuffer text;
  text.open(QIODevice::ReadWrite);
  EXPECT_FALSE(driver_->ReadBlob(query, QStringLiteral("I_TEXT"), text));
  EXPECT_EQ(text.size(), 0);
  driver_->FreeQuery(query);

  QByteArray empty;
  QBuffer none(&empty);
  none.open(QIODevice::ReadOnly);
  driver_->WriteBlob(kItems, {QStringLiteral("I_KEY")}, key, QStringLiteral("I_PIC"), none, QString());
  EXPECT_EQ(sql(QStringLiteral("select i_pic is null from items")), QStringLiteral("1"));
}

// The column kinds come from the types the ODBC driver reports; dates and numbers with
// decimals are not stored.
TEST_F(AdoOdbcTest, ReadsTheColumnKindsOfATable) {
  connect(*driver_);
  sql(QStringLiteral("create table kinds (k_text varchar(12), k_char char(3), k_int int, k_small smallint, "
                     "k_big bigint, k_tiny tinyint, k_memo longtext, k_blob longblob, k_bin varbinary(8), "
                     "k_date datetime, k_double double, k_dec decimal(8,2)) default charset=utf8mb4"));
  driver_->ReadFieldInfos(QStringLiteral("KINDS"));
  struct Row {
    const char* column;
    int kind;  // -1: not stored
    qint32 length;
  };
  const Row rows[] = {
      {"K_TEXT", dtString, 12}, {"K_CHAR", dtString, 3},     {"K_INT", dtInteger, 0}, {"K_SMALL", dtInteger, 0},
      {"K_BIG", dtInteger, 0},  {"K_TINY", dtInteger, 0},    {"K_MEMO", dtMemo, 1000000000},
      {"K_BLOB", dtBlob, 0},    {"K_BIN", dtBlob, 0},        {"K_DATE", -1, 0},
      {"K_DOUBLE", -1, 0},      {"K_DEC", -1, 0},
  };
  for (const Row& row : rows) {
    const TFieldInfo* info = driver_->FieldInfos().Find(QStringLiteral("KINDS.") + QString::fromLatin1(row.column));
    if (row.kind < 0) {
      EXPECT_EQ(info, nullptr) << row.column;
      continue;
    }
    ASSERT_NE(info, nullptr) << row.column;
    EXPECT_EQ(info->DataType, row.kind) << row.column;
    EXPECT_EQ(info->Length, row.length) << row.column;
  }
}

TEST_F(AdoOdbcTest, ServerErrorsCarryTheServersCodeAndACommandStaysUsable) {
  connectAndCreate();
  insert(QStringLiteral("A"), QStringLiteral("eins"));
  try {
    insert(QStringLiteral("A"), QStringLiteral("doppelt"));
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const VQDBException& e) {
    EXPECT_EQ(e.NativeError(), 1062);
  }
  insert(QStringLiteral("B"), QStringLiteral("zwei"));
  EXPECT_EQ(driver_->CountTableRecords(kItems), 2);
}

}  // namespace
}  // namespace testsupport
