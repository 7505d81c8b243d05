/*
 * Checks the base database class through a probe driver whose server is a map from table name to
 * columns. The probe counts how often the base asks whether a table exists, reads a table's
 * columns or commits. The free tests cover text encoding for each persist string type, reading
 * field values from a TestQuery, the transaction row limit, the query cache texts, operations that
 * raise until a driver supplies them, and size limits per driver type. A fixture built on a
 * configuration then checks how described field types merge with the server's columns, the cache
 * of table existence and the length checks.
 */
#include "database/core/OrlDbsData.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlSqlSelect.h"
#include "foundation/base/VQTypes.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

using testsupport::TestQuery;

// A driver whose server is a few lists: the tables it has and their columns. It counts what the
// base asks of it.
class ProbeDriver final : public TOrlDbsDataBase {
 public:
  // One column as the probe's server reports it.
  struct Column {
    QString name;
    quint8 dataType;
    qint32 length;
  };

  // The type name appears in the exception messages checked at 526.
  ProbeDriver() { SetTypeName(QStringLiteral("Probe")); }

  void SetBlankForEmpty(bool value) { BlankForEmpty = value; }

  // Each call is counted, so the tests can tell server questions from cached answers.
  bool TableExists(const QString& table) override {
    ++tableExistsCalls;
    return serverColumns.contains(table);
  }
  // Each server column is stored under "TABLE.COLUMN". A table the server lacks adds nothing.
  void ReadFieldInfos(const QString& table) override {
    ++readFieldInfosCalls;
    for (const Column& column : serverColumns.value(table))
      FieldInfos().SetInfo(table + u'.' + column.name, column.dataType, column.length, 0);
  }
  // Does nothing, so DoCreateTable can run without a server.
  void CreateTable(const TOrlDataBaseTable&, QStringList*, bool, QStringList*, const QString&, double) override {}
  bool InTransaction() override { return inTransaction; }
  // Resetting the row count here means a new transaction starts counting from zero.
  void BeginTransaction() override {
    inTransaction = true;
    ResetTransactionRows();
  }
  // The counter lets the test at 487 see the commits the base triggers itself.
  void Commit() override {
    inTransaction = false;
    ResetTransactionRows();
    ++commits;
  }

  // Looked up by exact name, so table existence is case-sensitive.
  QMap<QString, QList<Column>> serverColumns;
  int tableExistsCalls = 0;
  int readFieldInfosCalls = 0;
  int commits = 0;
  bool inTransaction = false;
};

TEST(TOrlDbsDataBase, StoresTextInTheFormOfItsPersistStringType) {
  struct Row {
    const char* name;
    TVQPersistStringType type;
    bool blankForEmpty;
    QString value;
    QString stored;
    QString readBack;
  };
  // A character outside Windows-1252, which the 8-bit form stores as "?".
  const QString cyrillic = QStringLiteral("\u04C4");
  const QString clef = QString::fromUcs4(U"\U0001D11E");
  // The UTF-8 form stores each byte as one character, using Windows-1252. "Ä" is the bytes C3 84,
  // stored as U+00C3 and U+201E. With BlankForEmpty, empty text is stored as " ", and a stored " "
  // reads back empty, so a single blank does not survive a round trip.
  const Row rows[] = {
      {"8-bit keeps Windows-1252", pstString, false, QStringLiteral("Ä €"), QStringLiteral("Ä €"), QStringLiteral("Ä €")},
      {"8-bit loses the rest", pstString, false, cyrillic, QStringLiteral("?"), QStringLiteral("?")},
      {"UTF-8 carries bytes", pstUTF8String, false, QStringLiteral("Ä"), QStringLiteral("\u00C3\u201E"),
       QStringLiteral("Ä")},
      {"UTF-8 of the euro sign", pstUTF8String, false, QStringLiteral("€"), QStringLiteral("\u00E2\u201A\u00AC"),
       QStringLiteral("€")},
      {"UTF-8 beyond the basic plane", pstUTF8String, false, clef, QStringLiteral("\u00F0\u009D\u201E\u017E"), clef},
      {"UTF-16 unchanged", pstWideString, false, cyrillic + clef, cyrillic + clef, cyrillic + clef},
      {"empty as a blank", pstWideString, true, QString(), QStringLiteral(" "), QString()},
      {"a blank reads as empty", pstString, true, QStringLiteral(" "), QStringLiteral(" "), QString()},
      {"empty stays empty without the flag", pstUTF8String, false, QString(), QString(), QString()},
  };
  // A fresh driver per row keeps one row's settings from leaking into the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeDriver driver;
    driver.SetPersistStringType(row.type);
    driver.SetBlankForEmpty(row.blankForEmpty);
    const QString stored = driver.EncodeValue(row.value);
    EXPECT_EQ(stored, row.stored);
    EXPECT_EQ(driver.DecodeValue(stored), row.readBack);
  }
}

// The Ansi variants return the stored bytes: C3 84 for "Ä" in UTF-8 and the single byte C4 in the
// 8-bit form. Like patterns turn "*" into "%" and "?" into "_".
TEST(TOrlDbsDataBase, EightBitFormsAreTheStoredBytes) {
  ProbeDriver driver;
  driver.SetPersistStringType(pstUTF8String);
  EXPECT_EQ(driver.EncodeValueAnsi(QStringLiteral("Ä")), QByteArray("\xC3\x84"));
  EXPECT_EQ(driver.DecodeValueAnsi(QByteArray("\xC3\x84")), QStringLiteral("Ä"));
  EXPECT_EQ(driver.EscapeLikePatternAnsi(QStringLiteral("Ä*")), QByteArray("\xC3\x84%"));
  driver.SetPersistStringType(pstString);
  EXPECT_EQ(driver.EncodeValueAnsi(QStringLiteral("Ä")), QByteArray("\xC4"));
  EXPECT_EQ(driver.EscapeLikePattern(QStringLiteral("A*B?")), QStringLiteral("A%B_"));
  EXPECT_EQ(driver.TableNameToSqlAnsi(QStringLiteral("MAT")), QByteArray("mat"));
}

TEST(TOrlDbsDataBase, ReadsValuesAsItsPersistStringTypeStoresThem) {
  struct Row {
    const char* name;
    TVQPersistStringType type;
    QVariant value;
    QString expected;
  };
  const Row rows[] = {
      {"8-bit bytes", pstString, QByteArray("\xC4rger"), QStringLiteral("Ärger")},
      {"UTF-8 bytes", pstUTF8String, QByteArray("\xC3\x84rger"), QStringLiteral("Ärger")},
      {"UTF-16 text", pstWideString, QStringLiteral("\u04C4"), QStringLiteral("\u04C4")},
      // A UTF-16 driver reads typed values itself; the base reads text only.
      {"UTF-16 number", pstWideString, QVariant(5), QString()},
      {"NULL", pstWideString, QVariant(), QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeDriver driver;
    driver.SetPersistStringType(row.type);
    TestQuery query({QStringLiteral("M_TEXT")}, {row.value});
    QString text = QStringLiteral("untouched");
    // The name is given in lower case; TestQuery's fieldIndex compares names without case.
    driver.GetFieldValueByName(&query, QStringLiteral("m_text"), text);
    EXPECT_EQ(text, row.expected);
  }
  // An unknown name, an index past the last field and a null query all leave the output text as it
  // was.
  ProbeDriver driver;
  TestQuery query({QStringLiteral("M_TEXT")}, {QStringLiteral("x")});
  QString text = QStringLiteral("untouched");
  driver.GetFieldValueByName(&query, QStringLiteral("M_OTHER"), text);
  driver.GetFieldValueByIndex(&query, 1, text);
  driver.GetFieldValueByName(nullptr, QStringLiteral("M_TEXT"), text);
  EXPECT_EQ(text, QStringLiteral("untouched"));
}

TEST(TOrlDbsDataBase, CommitsAndBeginsAgainWhenATransactionGrowsPastItsLimit) {
  struct Row {
    const char* name;
    qint32 limit;
    bool inTransaction;
    QList<qint32> writes;
    int commits;
    qint32 counted;
  };
  // The limit is checked before the rows are added. In the first row, 6000 + 6000 exceeds 10000,
  // so the base commits and begins again, and the second 6000 is counted in the new transaction. A
  // single write of 10001 therefore commits even the empty transaction it starts in.
  const Row rows[] = {
      {"two writes of 6000 under 10000", 10000, true, {6000, 6000}, 1, 6000},
      {"up to the limit", 10000, true, {4000, 6000}, 0, 10000},
      {"one write past the limit", 10000, true, {10001}, 1, 10001},
      {"no limit", 0, true, {6000, 6000}, 0, 12000},
      {"outside a transaction", 10000, false, {6000, 6000}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeDriver driver;
    driver.SetMaxTransactionRows(row.limit);
    if (row.inTransaction) driver.BeginTransaction();
    for (qint32 count : row.writes) driver.AddTransactionRows(count);
    EXPECT_EQ(driver.commits, row.commits);
    EXPECT_EQ(driver.TransactionRows(), row.counted);
    // After a commit the driver is still in a transaction, because the base begins a new one.
    EXPECT_EQ(driver.InTransaction(), row.inTransaction);
  }
}

TEST(TOrlDbsDataBase, CachedQueryTextsFillEveryPositionOfTheCache) {
  ProbeDriver driver;
  // Line breaks are dropped without a blank in their place, so "*\r\nfrom" becomes "*from".
  driver.QueryCache().Add(std::make_unique<TestQuery>(), QStringLiteral("select *\r\nfrom mat"));
  driver.QueryCache().Add(std::make_unique<TestQuery>(), QStringLiteral("select * from pool"));
  QStringList texts{QStringLiteral("old line")};
  // Whatever the list held before is replaced by sixteen entries: the two cached texts, then empty
  // strings.
  driver.GetCachedQueryTexts(texts);
  QStringList expected{QStringLiteral("select *from mat"), QStringLiteral("select * from pool")};
  for (int i = 0; i < 14; ++i) expected << QString();
  EXPECT_EQ(texts, expected);
}

TEST(TOrlDbsDataBase, OperationsLeftToTheDriversRaise) {
  ProbeDriver driver;
  TSqlSelect select;
  ExpectExceptionMessage([&] { driver.CreateAbfrageSql(QStringLiteral("Probe"), select, {}); },
                         QStringLiteral("CreateAbfrageSql in Probe nicht implememtiert"));
  ExpectExceptionMessage([&] { driver.CreateAbfrageSqlString(QStringLiteral("select 1"), {}, {}); },
                         QStringLiteral("CreateAbfrageSqlString in Probe nicht implememtiert"));
  ExpectExceptionMessage([&] { driver.QueryEof(nullptr); },
                         QStringLiteral("Abstract Error: TOrlDbsDataBase.QueryEof in Probe"));
  ExpectExceptionMessage([&] { driver.InsertRecord(QStringLiteral("MAT"), TOrlRecord(), QString()); },
                         QStringLiteral("Abstract Error: TOrlDbsDataBase.InsertRecord in Probe"));
  // The configuration must be set with SetConfig before GetConfig can be called.
  ExpectExceptionMessage([&] { driver.GetConfig(); },
                         QStringLiteral("TOrlDbsDataBase wurde kein Konfigurationsobjekt zugewiesen"));
  EXPECT_THROW(driver.QueryFieldCount(nullptr), Exception);
}

TEST(TOrlDbsDataBase, SizeLimitsComeFromTheDriverTable) {
  struct Row {
    const char* type;
    qint32 kind0;
    qint32 kind1;
  };
  const Row rows[] = {{"ADOMSSQL", 450, 1000}, {"OracleNative", 749, 2000}, {"MySQLNative", 1024, 450},
                      {"H2Database", 600, 2000}};
  for (const Row& row : rows) {
    ProbeDriver driver;
    driver.SetTypeName(QString::fromLatin1(row.type));
    EXPECT_EQ(driver.GetSizeLimit(0), row.kind0) << row.type;
    EXPECT_EQ(driver.GetSizeLimit(1), row.kind1) << row.type;
    // A kind missing from the table gives -1.
    EXPECT_EQ(driver.GetSizeLimit(2), -1) << row.type;
  }
}

// The configuration describes a table whose columns the probe's server keeps in other types.
class TOrlDbsDataBaseDescribedTest : public testsupport::ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The description names P_NOTE, which the server lacks. The server has P_LONG, which the
    // description does not name.
    open("<DATABASE><TABLES><PROBE><Felder>"
         "<P_FLAG><Typ>i3</Typ></P_FLAG><P_WIDE><Typ>i3</Typ></P_WIDE>"
         "<P_PIC><Typ>i9</Typ><Size>i200</Size></P_PIC><P_TEXT><Size>i20</Size></P_TEXT>"
         "<P_NOTE><Typ>i1</Typ><Size>i900</Size></P_NOTE>"
         "</Felder></PROBE></TABLES></DATABASE>");
    // The description is used only once the configuration is set on the driver.
    driver_.SetConfig(&config_);
    driver_.serverColumns[QStringLiteral("PROBE")] = {{QStringLiteral("P_FLAG"), dtString, 1},
                                                       {QStringLiteral("P_WIDE"), dtString, 2},
                                                       {QStringLiteral("P_PIC"), dtMemo, 4000},
                                                       {QStringLiteral("P_TEXT"), dtString, 20},
                                                       {QStringLiteral("P_LONG"), dtMemo, 0}};
  }

  ProbeDriver driver_;
};

TEST_F(TOrlDbsDataBaseDescribedTest, TheDescriptionsTypeCountsWhereTheServerCannotShowIt) {
  struct Row {
    const char* field;
    bool known;
    quint8 dataType;
    qint32 length;
  };
  // P_PIC is a memo of 4000 on the server, but takes the described type dtZusatzgrafik and the
  // described size of 200.
  const Row rows[] = {
      {"P_FLAG", true, dtBoolean, 1},    // a Boolean kept as a text of one character
      {"P_WIDE", true, dtString, 2},     // two characters are no Boolean
      {"P_PIC", true, dtZusatzgrafik, 200},
      {"p_text", true, dtString, 20},    // keys compare without case
      {"P_NOTE", false, 99, 99},         // described, but not on the server
  };
  for (const Row& row : rows) {
    // The value 99 shows which outputs a lookup that fails leaves untouched.
    quint8 dataType = 99;
    qint32 length = 99;
    quint8 caseFlag = 0;
    EXPECT_EQ(driver_.GetFieldInfo(QStringLiteral("PROBE"), S(row.field), dataType, length, caseFlag, true), row.known)
        << row.field;
    EXPECT_EQ(dataType, row.dataType) << row.field;
    EXPECT_EQ(length, row.length) << row.field;
  }
  // The table's columns were read once, however many were asked for.
  EXPECT_EQ(driver_.readFieldInfosCalls, 1);
  // A long text the server keeps, and the description does not name, still counts as large.
  EXPECT_TRUE(driver_.HasLargeFields(QStringLiteral("probe")));
  // A table that is neither described nor on the server has no large fields.
  EXPECT_FALSE(driver_.HasLargeFields(QStringLiteral("PROBE2")));
}

TEST_F(TOrlDbsDataBaseDescribedTest, TableExistenceIsAskedOncePerNameUntilATableIsCreated) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(driver_.TableExistsCached(QStringLiteral("PROBE")));
    EXPECT_FALSE(driver_.TableExistsCached(QStringLiteral("MISSING")));
  }
  // Three rounds over two names ask the server twice, so a negative answer is cached as well.
  EXPECT_EQ(driver_.tableExistsCalls, 2);
  EXPECT_FALSE(driver_.TableExistsCached(QStringLiteral("probe")));  // names compare with case
  EXPECT_EQ(driver_.tableExistsCalls, 3);

  quint8 dataType = 0;
  qint32 length = 0;
  quint8 caseFlag = 0;
  // This fills the field infos first, so 625 can show that DoCreateTable clears them.
  driver_.GetFieldInfo(QStringLiteral("PROBE"), QStringLiteral("P_FLAG"), dataType, length, caseFlag, true);
  const TSharedDataBaseDescription description = config_.GetDatabaseDescription();
  // Creating the table also drops its cached existence, so the next check at 626 asks the server
  // again.
  driver_.DoCreateTable(*description->FindTable(QStringLiteral("PROBE")), nullptr, false, nullptr);
  EXPECT_EQ(driver_.FieldInfos().Count(), 0);
  EXPECT_TRUE(driver_.TableExistsCached(QStringLiteral("PROBE")));
  EXPECT_EQ(driver_.tableExistsCalls, 4);
}

TEST_F(TOrlDbsDataBaseDescribedTest, LengthChecksTellWhatIsTooLong) {
  const TSharedDataBaseDescription description = config_.GetDatabaseDescription();
  const TOrlDataBaseTable& table = *description->FindTable(QStringLiteral("PROBE"));
  // Without a list nothing is checked.
  driver_.CheckVariableLengthSum(table, 1, nullptr);
  driver_.CheckFieldLengths(table, 1, 1, 1, nullptr);

  // The lengths of every column but the memo: 1 + 1 + 200 + 20 and the time stamp's 8, twice that
  // for UTF-16.
  QStringList messages;
  driver_.SetPersistStringType(pstWideString);
  // Only the UTF-16 sum of 460 exceeds 300. The 8-bit sum of 230 adds no message.
  driver_.CheckVariableLengthSum(table, 300, &messages);
  driver_.SetPersistStringType(pstString);
  driver_.CheckVariableLengthSum(table, 300, &messages);
  // Only P_PIC exceeds the field maximum of 100. The messages come in the order of the calls.
  driver_.CheckFieldLengths(table, 100, 221, 65535, &messages);
  EXPECT_EQ(messages, QStringList({QStringLiteral("PROBE: Summe variable Feldlängen, übersteigt 300 Bytes (460)"),
                                   QStringLiteral("PROBE.P_PIC: Definierte Feldlänge 200 übersteigt maximal zulässige "
                                                  "Länge 100"),
                                   QStringLiteral("Die maximale Länge einer Datenbankzeile von 65535 wird für die "
                                                  "Tabelle PROBE überschritten")}));
}

}  // namespace
