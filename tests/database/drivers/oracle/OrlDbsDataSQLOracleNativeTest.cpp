/*
 * Runs the Oracle native driver against a fake server in memory and checks the SQL it sends:
 * schema-qualified names, byte or character lengths chosen by the server version, NLSSORT indexes,
 * row limits and LIKE escapes, delete-and-insert updates, batched PL/SQL inserts, UTF-8 binds,
 * settings and logon failures. FakeOracle puts the driver type in the table over sessions of one
 * shared OracleFakeServer and installs a scripted login dialog. OracleDriverTest opens a
 * configuration with three table descriptions and connects drivers to that server. Most tests note
 * the size of the server's statement log before an action and then look only at the statements
 * logged from that mark on. The last tests cover what runs without a client: client detection, the
 * Oracle environment variables and the aliases of tnsnames.ora.
 */
#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsExe.h"
#include "database/core/OrlSqlSelect.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/LoginDialogService.h"
#include "foundation/base/VQTypes.h"

#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/database/drivers/oracle/OracleFakeSession.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testsupport {
namespace {

// The registered name of the driver type; FakeOracle looks the type up by it, and the tests pass
// it wherever a driver type is named.
const QString kType = QString::fromUtf16(OracleNativeTypeName);

// Answers the alias login with scott/tiger (at most three times).
class ScriptedAliasLogin final : public ILoginDialogService {
 public:
  // Server logins are never answered; only the alias login is scripted.
  bool ServerLogin(const QString&, const QString&, const QString&, QString&, QString&) override { return false; }
  bool AliasLogin(const QString&, const QString&, QString& user, QString& password) override {
    // A logon that keeps failing would ask forever: the test's user gives up after three tries.
    if (++shown > 3 || cancel) return false;
    user = QStringLiteral("scott");
    password = QStringLiteral("tiger");
    return true;
  }
  // Counts every call to AliasLogin, a cancelled one included; the failed-logon test expects
  // exactly one.
  int shown = 0;
  // When set, the first ask already returns false, as a user pressing cancel would.
  bool cancel = false;
};

// The type in the driver table with drivers over sessions of one fake server, for as long as it
// lives, and the login dialog answered.
struct FakeOracle {
  // Each FakeOracle gets its own server unless one is passed in, so two instances share data only
  // when given the same pointer.
  explicit FakeOracle(std::shared_ptr<OracleFakeServer> shared = std::make_shared<OracleFakeServer>())
      : server(std::move(shared)),
        registration([this] {
          // Copies the type already in the driver table under kType; the dereference needs that
          // type registered before a FakeOracle is built.
          TDatabaseDriverType type = *FindDatabaseDriverType(kType);
          // Captures the shared pointer by value, so every driver the table creates talks to this
          // server and keeps it alive.
          type.Create = [server = server] {
            return std::make_unique<TOrlDbsDatabaseSQLOracleNative>(std::make_unique<OracleFakeSession>(server));
          };
          // Forced true so the type counts as available even where no client library can be
          // loaded.
          type.IsAvailable = [] { return true; };
          return type;
        }()),
        scope({.loginDialogs = &login}) {}
  // Members are built in declaration order, so server exists before the registration lambda copies
  // it, and scope, declared last, is torn down first while login still lives.
  std::shared_ptr<OracleFakeServer> server;
  TDatabaseDriverRegistration registration;
  ScriptedAliasLogin login;
  ContextOverride scope;
};

// Builds one parameter of the driver contract: the alias and table space every run needs, the
// extra settings of that variant, and a fresh fake server for each start.
DbsDriverUnderTest OracleDriver(const char* name, const QByteArray& moreSettings) {
  DbsDriverUnderTest driver;
  driver.name = name;
  driver.typeName = kType;
  // moreSettings lands inside the same settings element, e.g. SpecialUpdateMode for the
  // delete-and-insert variant.
  driver.settings = "<Alias>sorcl</Alias><TableSpace>sCATDATA</TableSpace>" + moreSettings;
  driver.startServer = [] { return std::make_shared<FakeOracle>(); };
  return driver;
}

}  // namespace

// The contract holds for both ways of updating: "update" statements, and delete and insert.
INSTANTIATE_TEST_SUITE_P(OracleNative, DbsDriverContract,
                         ::testing::Values(OracleDriver("OracleNative", {}),
                                           OracleDriver("DeleteInsert", "<SpecialUpdateMode>bTrue</SpecialUpdateMode>")),
                         DbsDriverName);

namespace {

// Three table descriptions: ORDERS with a case-insensitive B_NAME and three user indexes (a unique
// key, a plain index and a unique two-field index), WIDE with four sized fields and no index, and
// SKIZZE whose S_BILD field is the one the BLOB test writes and reads.
const QByteArray kTables =
    "<TABLES><ORDERS><Felder>"
    "<B_NR><Size>i50</Size></B_NR><B_NAME><Size>i50</Size><CaseInsensitive>bTrue</CaseInsensitive></B_NAME>"
    "<B_MENGE><Typ>i4</Typ></B_MENGE><B_TEXT><Typ>i1</Typ></B_TEXT><T_STAMP><Size>i20</Size></T_STAMP>"
    "</Felder><UserIndexe>"
    "<Key><Fields>lsB_NR</Fields><Unique>bTrue</Unique></Key>"
    "<ByName><Fields>lsB_NAME</Fields></ByName>"
    "<NameUnique><Fields>lsB_NAME|sB_NR</Fields><Unique>bTrue</Unique></NameUnique>"
    "</UserIndexe></ORDERS>"
    "<WIDE><Felder><W_A><Size>i10</Size></W_A><W_B><Size>i10</Size></W_B><W_C><Size>i10</Size></W_C>"
    "<W_D><Size>i10</Size></W_D></Felder></WIDE>"
    "<SKIZZE><Felder><S_NR><Size>i10</Size></S_NR><S_TEXT><Size>i50</Size></S_TEXT><S_BILD><Typ>i2</Typ></S_BILD>"
    "</Felder><UserIndexe><Key><Fields>lsS_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></SKIZZE></TABLES>";

class OracleDriverTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The session init list holds an empty and an all-blank entry between its two statements; the
    // init test expects only the two statements to run.
    open("<DATABASE><TYP>sOracleNative</TYP><OracleNative><Alias>sorcl</Alias><TableSpace>sCATDATA</TableSpace>"
         "<SessionInitStatements>lsalter session set A=1|s|s   |salter session set B=2</SessionInitStatements>"
         "</OracleNative>" +
         kTables + "</DATABASE>");
  }

  // A connected driver of the fake server, at the server version given.
  std::unique_ptr<TOrlDbsDatabaseSQLOracleNative> connect(const QString& version = {}) {
    // The banner is set on the shared server before the driver is built, so it holds for this
    // logon and every later one that sets no other.
    if (!version.isEmpty()) fake_.server->versionText = version;
    auto driver = std::make_unique<TOrlDbsDatabaseSQLOracleNative>(std::make_unique<OracleFakeSession>(fake_.server));
    driver->SetConfig(&config_);
    QString user = QStringLiteral("scott");
    QString password = QStringLiteral("tiger");
    driver->SetConnected(true, user, password, false, false, false);
    // EXPECT rather than ASSERT: a failed connect is reported, but the driver is still returned to
    // the test.
    EXPECT_TRUE(driver->IsConnected());
    return driver;
  }
  void create(TOrlDbsDataBase& driver, const QString& table = QStringLiteral("ORDERS"), const QString& prefix = {}) {
    // A prefix creates the table under a prefixed name, as the TMP_ copy in the rename test.
    driver.DoCreateTableEx(*config_.GetDatabaseDescription()->FindTable(table), nullptr, false, nullptr, prefix, 0);
  }
  // Statements in the server log from index from on that contain part; from is a log size taken as
  // a mark before an action.
  QStringList logged(const QString& part, size_t from = 0) const { return fake_.server->statements(part, from); }

  FakeOracle fake_;
};

TEST_F(OracleDriverTest, TablesAndIndexesLiveInTheOwnersSchema) {
  auto driver = connect();
  // The physical name is the table space, a dot and the lower-case table name.
  EXPECT_EQ(driver->GetPhysicalTableName(QStringLiteral("BESTELL")), QStringLiteral("CATDATA.bestell"));
  const TOrlDataBaseTable& bestell = *config_.GetDatabaseDescription()->FindTable(QStringLiteral("BESTELL"));
  // Index names are the lower-case table name followed by the index number, here 0.
  EXPECT_TRUE(driver->BuildCreateIndexSql(bestell, 0, QString()).contains(QStringLiteral("index CATDATA.bestell0 on CATDATA.bestell (")));
  create(*driver);
  // Only the third index of ORDERS appears here: the unique Key index becomes the table's primary
  // key, and ByName is not unique.
  EXPECT_EQ(logged(QStringLiteral("create unique index")),
            QStringList{QStringLiteral("create unique index CATDATA.orders2 on CATDATA.orders (b_name,b_nr)")});
  // Each created table is granted to a writing and a read-only role, in this order.
  EXPECT_EQ(logged(QStringLiteral("grant")),
            QStringList({QStringLiteral("grant all on CATDATA.orders to KORVANE_ORL_USER_WRITE"),
                         QStringLiteral("grant select on CATDATA.orders to KORVANE_ORL_USER_READONLY")}));
  const QStringList created = logged(QStringLiteral("create table"));
  ASSERT_EQ(created.size(), 1);
  // B_MENGE, whose description has Typ i4 and no size, becomes a NUMBER column with default 0 and
  // NOT NULL.
  EXPECT_TRUE(created.at(0).contains(QStringLiteral("B_MENGE NUMBER(11) DEFAULT 0 NOT NULL ")));
  EXPECT_TRUE(created.at(0).contains(QStringLiteral(", primary key(b_nr)")));
  ASSERT_NE(fake_.server->table(QStringLiteral("CATDATA.ORDERS")), nullptr);
  EXPECT_TRUE(driver->TableExists(QStringLiteral("ORDERS")));

  // An empty text is stored as one blank and read back as empty.
  TOrlRecord record;
  record.SetValue(QStringLiteral("B_NR"), QStringLiteral("1"));
  record.SetValue(QStringLiteral("B_NAME"), QString());
  driver->InsertRecord(QStringLiteral("ORDERS"), record, QString());
  // Bind names are the lower-case field names.
  EXPECT_EQ(fake_.server->log.back().binds.value(QStringLiteral("b_name")), QByteArray(" "));
  DbQuery* query = driver->CreateAbfrageAll(QStringLiteral("ORDERS"), {}, 0);
  TOrlRecord read;
  driver->QueryReadRecord(query, read);
  driver->FreeQuery(query);
  EXPECT_EQ(read.FieldByName(QStringLiteral("B_NAME"))->Value(), QString());
}

TEST_F(OracleDriverTest, TheServerVersionDecidesTheLengthSemantics) {
  struct Row {
    const char* name;
    const char* banner;
    const char* version;
    const char* column;
    bool unicode;
  };
  // 8i banners, with or without 64bit, keep byte lengths; a 10g banner makes the columns
  // CHAR-length and the table Unicode.
  const Row rows[] = {
      {"8i", "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production", "8.1.7.0.0", "B_NR varchar(50) ", false},
      {"8i on 64 bit", "Oracle8i Enterprise Edition Release 8.1.7.4.0 - 64bit Production", "8.1.7.4.0",
       "B_NR varchar(50) ", false},
      {"10g", "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - 64bit Production", "10.2.0.1.0",
       "B_NR varchar(50 CHAR) ", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto driver = connect(QString::fromLatin1(row.banner));
    // ServerVersion keeps only the release number of the banner, e.g. 10.2.0.1.0 from the 10g
    // line.
    EXPECT_EQ(driver->ServerVersion(), QString::fromLatin1(row.version));
    // The mark keeps the create table statements of earlier rows out of this row's check.
    const size_t mark = fake_.server->log.size();
    create(*driver);
    const QStringList created = logged(QStringLiteral("create table"), mark);
    ASSERT_EQ(created.size(), 1);
    EXPECT_TRUE(created.at(0).contains(QString::fromLatin1(row.column))) << created.at(0).toStdString();
    EXPECT_EQ(driver->IsUnicodeTable(QStringLiteral("ORDERS")), row.unicode);
  }
}

TEST_F(OracleDriverTest, ATableOfByteLengthColumnsIsNotUnicodeUntilATableIsCreated) {
  // The table is created through an 8i driver, with byte lengths, and then examined through a 10g
  // driver.
  create(*connect(QStringLiteral("Oracle8i Release 8.1.7.0.0 - Production")));
  auto driver = connect(QStringLiteral("Oracle Database 10g Release 10.2.0.1.0 - Production"));
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  ASSERT_TRUE(driver->GetFieldInfo(QStringLiteral("ORDERS"), QStringLiteral("B_NR"), dataType, length, caseFlag, true));
  EXPECT_EQ(length, 50);
  EXPECT_FALSE(driver->IsUnicodeTable(QStringLiteral("ORDERS")));
  // While the table on the server has byte-length columns, the Unicode-tables capability stays off
  // for the 10g driver.
  EXPECT_EQ(driver->GetCapabilities() & dcUnicodeTables, 0);
  EXPECT_NE(driver->GetCapabilities() & 0x40, 0);
  // Creating the table again through the 10g driver gives CHAR lengths and turns the capability
  // on.
  create(*driver);
  EXPECT_TRUE(driver->IsUnicodeTable(QStringLiteral("ORDERS")));
  EXPECT_NE(driver->GetCapabilities() & dcUnicodeTables, 0);
}

TEST_F(OracleDriverTest, CaseInsensitiveFieldsAreSortedByNlssortInNonUniqueIndexesOnly) {
  auto driver = connect();
  create(*driver);
  // Only the plain ByName index wraps the case-insensitive B_NAME in NLSSORT; the unique
  // NameUnique index keeps b_name bare, as the first test shows.
  EXPECT_EQ(logged(QStringLiteral("create index")),
            QStringList{QStringLiteral("create index CATDATA.orders1 on CATDATA.orders (NLSSORT(b_name, "
                                       "'NLS_SORT=BINARY_CI'))")});
  QStringList indexes;
  // GetIndexFields gives back field names rather than the NLSSORT expression, and a two-field
  // index as its fields joined by a comma.
  ASSERT_TRUE(driver->GetIndexFields(QStringLiteral("ORDERS"), indexes));
  EXPECT_TRUE(indexes.contains(QStringLiteral("B_NAME"))) << indexes.join(u';').toStdString();
  EXPECT_TRUE(indexes.contains(QStringLiteral("B_NAME,B_NR"))) << indexes.join(u';').toStdString();
  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  ASSERT_TRUE(driver->GetFieldInfo(QStringLiteral("ORDERS"), QStringLiteral("B_NAME"), dataType, length, caseFlag, true));
  // caseFlag is 1 for the case-insensitive field and 0 for the others.
  EXPECT_EQ(caseFlag, 1);
  ASSERT_TRUE(driver->GetFieldInfo(QStringLiteral("ORDERS"), QStringLiteral("B_NR"), dataType, length, caseFlag, true));
  EXPECT_EQ(caseFlag, 0);
}

TEST_F(OracleDriverTest, RowLimitsWrapTheSelectAndLikePatternsEscapeTheirWildcards) {
  auto driver = connect();
  create(*driver);
  // Keys chosen so that unescaped wildcards would match more than one: as a pattern, "a_b%c" also
  // matches "axbyc".
  for (const char* key : {"a_b%c", "axbyc", "a_b%cd"}) {
    TOrlRecord record;
    record.SetValue(QStringLiteral("B_NR"), QString::fromLatin1(key));
    driver->InsertRecord(QStringLiteral("ORDERS"), record, QString());
  }
  const size_t mark = fake_.server->log.size();
  DbQuery* query = driver->CreateAbfrageLike(QStringLiteral("ORDERS"), {QStringLiteral("B_NR")}, {QStringLiteral("a_b%c")}, 10);
  // With _ and % escaped, only "a_b%c" itself matches; "a_b%cd" has a letter more.
  EXPECT_EQ(driver->QueryRecordCount(query), 1);
  driver->FreeQuery(query);
  const OracleFakeServer::Statement& select = fake_.server->log.at(mark);
  // A row limit wraps the whole select and filters it on rownum; the ESCAPE clause names the
  // backslash.
  EXPECT_EQ(select.sql, QStringLiteral("select * from (select * from CATDATA.orders where (b_nr like :Param0 ESCAPE "
                                       "'\\') ) where rownum <= 10"));
  // Each _ and % of the user's value gets a backslash before it.
  EXPECT_EQ(select.binds.value(QStringLiteral("Param0")), QByteArray("a\\_b\\%c"));
  // "*" and "?" stay the user's wildcards.
  query = driver->CreateAbfrageLike(QStringLiteral("ORDERS"), {QStringLiteral("B_NR")}, {QStringLiteral("a?b*")}, 0);
  // With ? as one character and * as any run, "a?b*" matches all three keys: a_b%c, axbyc and
  // a_b%cd.
  EXPECT_EQ(driver->QueryRecordCount(query), 3);
  driver->FreeQuery(query);
}

TEST_F(OracleDriverTest, DeleteAndInsertUpdatesLeaveARowWhoseOnlyChangeIsTheStamp) {
  auto driver = connect();
  // Settings is a public member; changing it after connect switches this driver to delete and
  // insert.
  driver->Settings.SpecialUpdateMode = true;
  create(*driver, QStringLiteral("WIDE"));
  TOrlRecord record;
  record.SetValue(QStringLiteral("W_A"), QStringLiteral("1"));
  record.SetValue(QStringLiteral("W_B"), QStringLiteral("alt"));
  driver->InsertRecord(QStringLiteral("WIDE"), record, QString());
  struct Row {
    const char* name;
    const char* field;
    const char* value;
    bool rewritten;
  };
  // WIDE has no T_STAMP column: the stamp of a record is not compared, whatever it holds.
  const Row rows[] = {{"stamp only", "T_STAMP", "20260101", false},
                      {"same value", "W_B", "alt", false},
                      {"changed value", "W_B", "neu", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t mark = fake_.server->log.size();
    TOrlRecord change;
    change.SetValue(QStringLiteral("W_B"), QStringLiteral("alt"));
    change.SetValue(QString::fromLatin1(row.field), QString::fromLatin1(row.value));
    // In the stamp row the change carries only T_STAMP, so no field besides the stamp is left to
    // compare.
    if (QString::fromLatin1(row.field) == QStringLiteral("T_STAMP")) change.RemoveField(QStringLiteral("W_B"));
    try {
      // Key W_A = 1 selects the one row inserted above.
      driver->UpdateRecords(QStringLiteral("WIDE"), {QStringLiteral("W_A")}, {QStringLiteral("1")}, change, 0);
    } catch (const VQDBException&) {
      // The stamp is no column of WIDE: a re-insert would fail; it must not be tried.
    }
    // A rewrite is one delete and one insert; a change that leaves every compared value as it was
    // writes nothing.
    EXPECT_EQ(logged(QStringLiteral("delete from"), mark).size(), row.rewritten ? 1 : 0);
    EXPECT_EQ(logged(QStringLiteral("insert into"), mark).size(), row.rewritten ? 1 : 0);
    // In this mode no update statement is ever sent.
    EXPECT_TRUE(logged(QStringLiteral("update "), mark).isEmpty());
  }
  // After the three rows only the changed value is stored.
  EXPECT_EQ(driver->CountByKey(QStringLiteral("WIDE"), {QStringLiteral("W_B")}, {QStringLiteral("neu")}), 1);
}

// Where the driver cannot tell a BLOB column from the columns it read (a server before 9.0.1
// gives only the names; a dictionary may show a user none of a table's columns), an update in
// delete and insert mode puts every row back with its BLOBs.
TEST_F(OracleDriverTest, RowsDeletedAndInsertedAgainKeepTheirBlobs) {
  const QString table = QStringLiteral("SKIZZE");
  // The explicit length keeps the bytes after the embedded NUL in the array.
  const QByteArray picture("\x89PNG\0\x01\xFF bild", 13);
  struct Row {
    const char* name;
    const char* version;
    bool dictionaryShowsNoColumns;
  };
  const Row rows[] = {
      {"before 9.0.1", "Oracle8i Enterprise Edition Release 8.1.7.4.0 - Production", false},
      {"no columns in the dictionary", "Oracle Database 10g Release 10.2.0.1.0 - 64bit Production", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The scripted answer makes every ALL_TAB_COLUMNS query return the four dictionary columns and
    // no rows.
    if (row.dictionaryShowsNoColumns) {
      TOracleResult none;
      none.columns = QStringList{QStringLiteral("COLUMN_NAME"), QStringLiteral("CHAR_USED"),
                                 QStringLiteral("CHAR_LENGTH"), QStringLiteral("DATA_TYPE")};
      // One flag per answered column: none of the four is a BLOB.
      none.blobColumns.assign(4, false);
      fake_.server->answers.push_back({QRegularExpression(QStringLiteral("from ALL_TAB_COLUMNS")), none, 0});
    }
    {
      // The writer lives in its own block, so it is destroyed before the updating driver connects.
      auto writer = connect(QString::fromLatin1(row.version));
      create(*writer, table);
      for (const char* number : {"1", "2"}) {
        TOrlRecord record;
        record.SetValue(QStringLiteral("S_NR"), QString::fromLatin1(number));
        record.SetValue(QStringLiteral("S_TEXT"), QStringLiteral("alt"));
        writer->InsertRecord(table, record, QString());
      }
      QByteArray content = picture;
      QBuffer stream(&content);
      stream.open(QIODevice::ReadOnly);
      // Only row 1 gets a picture, so row 2 must read back without a BLOB.
      writer->WriteBlob(table, {QStringLiteral("S_NR")}, {QStringLiteral("1")}, QStringLiteral("S_BILD"), stream, QString());
    }
    auto driver = connect(QString::fromLatin1(row.version));
    driver->Settings.SpecialUpdateMode = true;
    const size_t mark = fake_.server->log.size();
    TOrlRecord change;
    change.SetValue(QStringLiteral("S_TEXT"), QStringLiteral("neu"));
    // With key value "*" the log then shows one delete and an insert for each of the two rows.
    driver->UpdateRecords(table, {QStringLiteral("S_NR")}, {QStringLiteral("*")}, change, 1);
    EXPECT_EQ(logged(QStringLiteral("delete from"), mark).size(), 1);
    EXPECT_EQ(logged(QStringLiteral("insert into"), mark).size(), 2);

    DbQuery* query = driver->CreateAbfrageAll(table, {QStringLiteral("S_NR")}, 0);
    QStringList read;
    // Rows are read in S_NR order, each as its key, its text and its BLOB in hex, or "<absent>"
    // when ReadBlob finds none.
    while (!driver->QueryEof(query)) {
      TOrlRecord record;
      driver->QueryReadRecord(query, record);
      QBuffer blob;
      blob.open(QIODevice::ReadWrite);
      const bool present = driver->ReadBlob(query, QStringLiteral("S_BILD"), blob);
      read << record.FieldByName(QStringLiteral("S_NR"))->Value() + u'|' + record.FieldByName(QStringLiteral("S_TEXT"))->Value() +
                  u'|' + (present ? QString::fromLatin1(blob.data().toHex()) : QStringLiteral("<absent>"));
      driver->QueryNext(query);
    }
    driver->FreeQuery(query);
    // Both rows carry the new text, and only row 1 its picture, byte for byte.
    EXPECT_EQ(read, QStringList({QStringLiteral("1|neu|") + QString::fromLatin1(picture.toHex()),
                                 QStringLiteral("2|neu|<absent>")}));
  }
}

TEST_F(OracleDriverTest, ManyRecordsGoAsPlsqlBlocksOfAtMostTwoThousandBinds) {
  auto driver = connect();
  create(*driver, QStringLiteral("WIDE"));
  // Builds count records of fields values each and returns the log size before the insert; four
  // fields use WIDE's names W_A to W_D, other counts the names X_0, X_1 and so on.
  const auto insertMany = [&](int count, int fields) {
    TOrlRecords records;
    for (int r = 0; r < count; ++r) {
      auto record = std::make_unique<TOrlRecord>();
      for (int f = 0; f < fields; ++f)
        record->SetValue(fields == 4 ? QStringLiteral("W_") + QChar(u'A' + f) : QStringLiteral("X_%1").arg(f),
                         QString::number(r));
      records.Add(std::move(record));
    }
    const size_t mark = fake_.server->log.size();
    driver->InsertRecords(QStringLiteral("WIDE"), records, QString());
    return mark;
  };
  // 1000 records of 4 fields need 4000 binds; at 2000 per block that is 500 records each, hence
  // two blocks.
  const size_t mark = insertMany(1000, 4);
  const QStringList blocks = logged(QStringLiteral("begin"), mark);
  ASSERT_EQ(blocks.size(), 2);
  // Each block numbers its binds from 0 again: field name, underscore and the record's place in
  // the block, e.g. w_d_499 for the last of 500.
  for (size_t i = mark; i < fake_.server->log.size(); ++i) {
    const TOracleBinds& binds = fake_.server->log.at(i).binds;
    EXPECT_EQ(binds.size(), 2000);
    EXPECT_TRUE(binds.contains(QStringLiteral("w_a_0")));
    EXPECT_TRUE(binds.contains(QStringLiteral("w_d_499")));
    EXPECT_FALSE(binds.contains(QStringLiteral("w_a_500")));
  }
  // A block starts with begin and a blank line, and holds one insert per record, each ended by a
  // semicolon, before end.
  EXPECT_TRUE(blocks.at(0).startsWith(QStringLiteral("begin\r\n\r\ninsert into CATDATA.wide (w_a,w_b,w_c,w_d) values "
                                                      "(:w_a_0,:w_b_0,:w_c_0,:w_d_0);")));
  EXPECT_TRUE(blocks.at(0).endsWith(QStringLiteral(");\r\nend;")));
  // All 1000 rows arrived, across both blocks.
  EXPECT_EQ(driver->CountTableRecords(QStringLiteral("WIDE")), 1000);

  // More fields than one block may bind: one record per block, never a batch of none (the
  // server is told to take the blocks whatever they name).
  fake_.server->answers.push_back({QRegularExpression(QStringLiteral("^begin")), {}, 0});
  const size_t wide = insertMany(2, 2001);
  EXPECT_EQ(logged(QStringLiteral("begin"), wide).size(), 2);
  // Records without fields: a clear error, no division by zero.
  EXPECT_THROW(insertMany(3, 0), VQDBException);
}

TEST_F(OracleDriverTest, SessionInitStatementsRunAfterLogonWithoutTheBlankLines) {
  auto driver = connect();
  EXPECT_EQ(logged(QStringLiteral("alter session")),
            QStringList({QStringLiteral("alter session set A=1"), QStringLiteral("alter session set B=2")}));
  // Besides these two statements nothing else reaches the server log during connect.
  EXPECT_EQ(fake_.server->log.size(), 2u);
}

TEST_F(OracleDriverTest, RenamedIndexesAreAddressedInTheOwnersSchema) {
  // The user who logs on (scott) is not the owner of the tables (CATDATA).
  auto driver = connect();
  create(*driver);
  // A second ORDERS under the TMP_ prefix, with its own indexes tmp_orders1 and tmp_orders2.
  create(*driver, QStringLiteral("ORDERS"), QStringLiteral("TMP_"));
  const size_t mark = fake_.server->log.size();
  // Replacing ORDERS by its TMP_ copy renames the copy's indexes: the old name carries the owner's
  // schema, the new name none.
  EXPECT_TRUE(driver->DoReplaceTable(QStringLiteral("ORDERS"), QStringLiteral("TMP_")));
  EXPECT_EQ(logged(QStringLiteral("alter index"), mark),
            QStringList({QStringLiteral("alter index CATDATA.tmp_orders1 rename to orders1"),
                         QStringLiteral("alter index CATDATA.tmp_orders2 rename to orders2")}));
  QStringList names;
  driver->GetIndexNames(QStringLiteral("ORDERS"), names);
  // Dictionary names come back in upper case.
  EXPECT_TRUE(names.contains(QStringLiteral("ORDERS1")));
  EXPECT_FALSE(driver->TableExists(QStringLiteral("TMP_ORDERS")));
}

TEST_F(OracleDriverTest, FaultsOfTheCallerAndOfNamesAreRefusedOrQuoted) {
  auto driver = connect();
  create(*driver);
  // A key lookup with no fields and no values is refused with an exception.
  EXPECT_THROW(driver->ExistsByKey(QStringLiteral("ORDERS"), {}, {}), VQDBException);
  // A quote in the owner stays inside the dictionary literal.
  driver->SetTableSpace(QStringLiteral("O'HARA"));
  const size_t mark = fake_.server->log.size();
  QStringList names;
  EXPECT_NO_THROW(driver->GetIndexNames(QStringLiteral("ORDERS"), names));
  EXPECT_TRUE(fake_.server->log.at(mark).sql.contains(QStringLiteral("TABLE_OWNER = 'O''HARA'")));
}

TEST_F(OracleDriverTest, TextOutsideLatin1IsBoundAsUtf8Everywhere) {
  auto driver = connect();
  create(*driver);
  const QString text = QStringLiteral("Ä€\u04C4");
  TOrlRecord record;
  record.SetValue(QStringLiteral("B_NR"), text);
  driver->InsertRecord(QStringLiteral("ORDERS"), record, QString());
  // Insert binds carry the UTF-8 bytes of the text.
  EXPECT_EQ(fake_.server->log.back().binds.value(QStringLiteral("b_nr")), text.toUtf8());

  TSqlSelect select;
  select.Joins.SetTableName(QStringLiteral("ORDERS"));
  select.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("ORDERS"), QStringLiteral("B_NR"),
                                  QStringLiteral("="), QString(), text);
  // A select built from a condition binds the value under a name of its own, so only the bound
  // values are searched.
  DbQuery* query = driver->CreateAbfrageSql(kType, select, {});
  EXPECT_EQ(driver->QueryRecordCount(query), 1);
  driver->FreeQuery(query);
  EXPECT_TRUE(fake_.server->log.back().binds.values().contains(text.toUtf8()));

  // A hand-written statement binds the value under the name it gives, here wert.
  query = driver->CreateAbfrageSqlString(QStringLiteral("select * from CATDATA.orders where B_NR = :wert"),
                                         {QStringLiteral("wert")}, {text});
  EXPECT_EQ(driver->QueryRecordCount(query), 1);
  driver->FreeQuery(query);
  EXPECT_EQ(fake_.server->log.back().binds.value(QStringLiteral("wert")), text.toUtf8());
}

TEST_F(OracleDriverTest, SettingsRoundTripAndReachAReconnect) {
  auto driver = connect();
  // Alias and table space come from the settings SetUp opened, without their kind letters.
  EXPECT_EQ(driver->GetAlias(), QStringLiteral("orcl"));
  EXPECT_EQ(driver->TableSpace(), QStringLiteral("CATDATA"));
  driver->SetAlias(QStringLiteral("prod"));
  driver->SetTableSpace(QStringLiteral("OWNER2"));
  driver->Settings.UseCLob = true;
  // SaveConfig writes to the shared config_, which the next connect reads.
  driver->SaveConfig();
  auto second = connect();
  EXPECT_EQ(second->GetAlias(), QStringLiteral("prod"));
  EXPECT_EQ(second->TableSpace(), QStringLiteral("OWNER2"));
  EXPECT_TRUE(second->Settings.UseCLob);
  // After the save both drivers name the same database.
  EXPECT_TRUE(driver->IsSameDatabase(second.get()));
  QStringList info;
  second->GetDatabaseInfo(info);
  // The first three info lines are the server version, the client version and the Oracle home, in
  // this order.
  EXPECT_EQ(info.mid(0, 3), QStringList({QStringLiteral("VERSION=") + fake_.server->versionText,
                                          QStringLiteral("OCI-VERSION=") + fake_.server->clientVersion,
                                          QStringLiteral("OracleHome=") + GetOracleHome()}));
  EXPECT_TRUE(info.contains(QStringLiteral("SESSIONS_PER_USER=UNLIMITED")));
}

TEST_F(OracleDriverTest, AFailedLogonIsShownAndTheDialogAskedAgainUntilCancelled) {
  // The server now accepts only the password right, so scott with wrong is refused with ORA-01017.
  fake_.server->requiredPassword = QStringLiteral("right");
  // The scripted dialog cancels at once, ending the retries after one ask.
  fake_.login.cancel = true;
  ScriptedDialogService dialogs;
  auto driver = std::make_unique<TOrlDbsDatabaseSQLOracleNative>(std::make_unique<OracleFakeSession>(fake_.server));
  driver->SetConfig(&config_);
  QString user = QStringLiteral("scott");
  QString password = QStringLiteral("wrong");
  driver->SetConnected(true, user, password, false, false, false);
  EXPECT_FALSE(driver->IsConnected());
  // The refusal is shown once, with the server's error text in parentheses.
  ASSERT_EQ(dialogs.messageTexts().size(), 1);
  EXPECT_TRUE(dialogs.messageTexts().at(0).contains(QStringLiteral("(ORA-01017: invalid username/password; logon denied)")));
  EXPECT_EQ(fake_.login.shown, 1);
  // Silent: no message, not connected.
  driver->SetConnected(true, user, password, false, true, false);
  EXPECT_FALSE(driver->IsConnected());
  EXPECT_EQ(dialogs.messageTexts().size(), 1);
}

// ---- Without a client ------------------------------------------------------------------------------

TEST(OracleClient, WithoutAClientLibraryTheDriverIsNotAvailableAndSaysWhy) {
  // The test expects no client library to be loadable, so the driver must call itself unavailable
  // and name the missing library.
  EXPECT_FALSE(IsOracleClientAvailable());
  EXPECT_TRUE(OracleClientUnavailableReason().contains(QStringLiteral("libclntsh.so")))
      << OracleClientUnavailableReason().toStdString();
  EXPECT_EQ(CreateOracleClientSession(), nullptr);
  // Registering the driver without a client does not make its type available.
  InitializeOrlDbsDataSQLOracleNative();
  EXPECT_FALSE(IsDatabaseDriverAvailable(kType));
}

class OracleWithoutClientTest : public ConfigObjectTest {};

TEST_F(OracleWithoutClientTest, TheDatabaseObjectRefusesTheDriverCleanly) {
  InitializeOrlDbsDataSQLOracleNative();
  open("<DATABASE><TYP>sOracleNative</TYP><OracleNative><Alias>sorcl</Alias></OracleNative></DATABASE>");
  ScriptedAliasLogin login;
  ContextOverride scope({.loginDialogs = &login});
  TOrlDbsExe dbs;
  dbs.SetConfig(&config_);
  try {
    // The exception must carry the message about the missing client, and the object must stay
    // inactive afterwards.
    dbs.SetActive(true);
    ADD_FAILURE() << "connected without a client";
  } catch (const VQDBException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Net8 Client nicht installiert"))) << e.Message().toStdString();
  }
  EXPECT_FALSE(dbs.GetActive());
}

// ---- The client environment --------------------------------------------------------------------------

class OracleEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves each variable's value and whether it was set at all, as an empty value and an unset
    // variable differ.
    for (const char* name : {"VQ_ORACLE_HOME", "VQ_TNS_NAMES", "TNS_ADMIN", "ORACLE_HOME", "NLS_LANG"})
      saved_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
  }
  void TearDown() override {
    // A variable set before gets its old value back; one unset before is removed again.
    for (const auto& [name, value, set] : saved_) {
      if (set)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }
  // A null value unsets the variable, so a row can leave an override out.
  static void set(const char* name, const char* value) {
    if (value == nullptr)
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  std::vector<std::tuple<const char*, QByteArray, bool>> saved_;
};

TEST_F(OracleEnvironmentTest, TheNameFolderOverrideBeatsTheHomeAndValuesAreTrimmed) {
  struct Row {
    const char* name;
    const char* home;
    const char* tns;
    const char* tnsAdmin;
    const char* oracleHome;
  };
  // Rows: both overrides given, only the home, only the names folder, and neither; TNS_ADMIN and
  // ORACLE_HOME start as /kept and /usr/ora in each row.
  const Row rows[] = {
      {"both", "/opt/ora", "/etc/tns", "/etc/tns", "/opt/ora"},
      {"home only", "  /opt/ora ", nullptr, "/opt/ora/network/admin", "/opt/ora"},
      {"names only", nullptr, " /etc/tns\t", "/etc/tns", "/usr/ora"},
      {"none", nullptr, nullptr, "/kept", "/usr/ora"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set("VQ_ORACLE_HOME", row.home);
    set("VQ_TNS_NAMES", row.tns);
    set("TNS_ADMIN", "/kept");
    set("ORACLE_HOME", "/usr/ora");
    const TOracleEnvironment read = ApplyOracleEnvironment();
    // The names folder wins; without it the home's network/admin folder is used, e.g.
    // /opt/ora/network/admin from "  /opt/ora "; with neither override TNS_ADMIN stays /kept.
    EXPECT_EQ(qgetenv("TNS_ADMIN"), QByteArray(row.tnsAdmin));
    // NLS_LANG is set to the same UTF8 value in every row.
    EXPECT_EQ(qgetenv("NLS_LANG"), QByteArray("AMERICAN_AMERICA.UTF8"));
    // The effective home is the trimmed override where one is given, else ORACLE_HOME as it was.
    EXPECT_EQ(read.homeOverride.isEmpty() ? qEnvironmentVariable("ORACLE_HOME") : read.homeOverride,
              QString::fromLatin1(row.oracleHome));
  }
}

TEST(OracleTnsNames, TheAliasesOfTheFileAreListedInItsOrder) {
  const QByteArray file =
      "# the sites\n"
      "ORCL =\n"
      "  (DESCRIPTION =\n"
      "    (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))\n"
      "    (CONNECT_DATA = (SERVICE_NAME = orcl))\n"
      "  )\n"
      "\n"
      "PROD.WORLD, PROD = (DESCRIPTION = (ADDRESS = (HOST = db2)) # trailing\n"
      "   (CONNECT_DATA = (SID = prod)))\n"
      "test=(DESCRIPTION=(ADDRESS=(HOST=x)))\n";
  // Aliases are the names before each =, in file order, every name of a comma list included;
  // comments and bodies are skipped and case is kept.
  EXPECT_EQ(ParseTnsNames(file),
            QStringList({QStringLiteral("ORCL"), QStringLiteral("PROD.WORLD"), QStringLiteral("PROD"),
                         QStringLiteral("test")}));
  // An empty file gives no aliases.
  EXPECT_TRUE(ParseTnsNames(QByteArray()).isEmpty());

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile names(QDir(folder.path()).filePath(QStringLiteral("tnsnames.ora")));
  ASSERT_TRUE(names.open(QIODevice::WriteOnly));
  names.write(file);
  names.close();
  const QByteArray saved = qgetenv("TNS_ADMIN");
  // ReadTnsAliases finds tnsnames.ora in the folder that TNS_ADMIN names.
  qputenv("TNS_ADMIN", QFile::encodeName(folder.path()));
  EXPECT_EQ(ReadTnsAliases().size(), 4);
  // TNS_ADMIN gets its earlier value back.
  qputenv("TNS_ADMIN", saved);
}

}  // namespace
}  // namespace testsupport
