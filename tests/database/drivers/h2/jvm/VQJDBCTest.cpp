/*
 * Runs the JDBC wrapper against an H2 database in the test's folder. The fixture connects in
 * SetUp, drops the connection before the bridge's TearDown, and gives tests two ways to read a
 * query: rowsOf flattens the rows to text, and query keeps a statement and its result alive
 * together. Query results stand on their first row once executed. Metadata results from GetTables
 * and GetIndexInfo wait before their first row until they are read, and several tests check this
 * difference. Other tests map column types to field types and cover blobs, transactions, Java
 * exceptions, the missing row block class, and closing after the engine shut down.
 */
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"

#include "foundation/base/Classes.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/_4Files.h"

#include "JavaBridgeTest.h"

#include <gtest/gtest.h>

namespace {

using testsupport::JavaBridgeTest;

// A connection to a new H2 database in the test's folder.
class TJDBCConnectionTest : public JavaBridgeTest {
 protected:
  // The bridge is set up first because the connection is made through it, and Connect runs last,
  // once URL, user and password are in place.
  void SetUp() override {
    JavaBridgeTest::SetUp();
    connection = std::make_unique<TJDBCConnection>();
    connection->SetUrl(databaseUrl(QStringLiteral("QXData")));
    connection->SetUser(QStringLiteral("vq"));
    connection->SetPassword(QStringLiteral("pw"));
    connection->Connect(true);
  }
  // Reverse order of SetUp: the connection is dropped while the bridge it was made through is
  // still set up.
  void TearDown() override {
    connection.reset();
    JavaBridgeTest::TearDown();
  }

  // Every row of a query, its columns joined by "|".
  QStringList rowsOf(const QString& sql) {
    // The loop calls IsEof before any Next because a query result already stands on its first row,
    // so an empty result yields an empty list. A NULL column reads as empty text, so a row (2,
    // NULL) becomes "2|".
    const auto statement = connection->PrepareStatement(sql);
    const auto result = statement->ExecuteQuery();
    QStringList rows;
    for (; !result->IsEof(); result->Next()) {
      QStringList columns;
      for (int i = 0; i < result->GetFieldCount(); ++i) columns << result->GetString(i);
      rows << columns.join(QLatin1Char('|'));
    }
    return rows;
  }

  // A query's statement and result; the result lives only as long as its statement.
  struct Query {
    std::unique_ptr<TJDBCPreparedStatement> statement;
    // Declared after the statement, so it is destroyed first and never outlives its statement.
    std::unique_ptr<TJDBCResultSet> result;
    // Lets a Query be used like the result pointer itself, as in query(sql)->GetFieldType(0).
    TJDBCResultSet* operator->() const { return result.get(); }
  };
  Query query(const QString& sql) {
    // The result starts null and is filled afterwards, so the statement is in place before
    // ExecuteQuery runs on it.
    Query q{connection->PrepareStatement(sql), nullptr};
    q.result = q.statement->ExecuteQuery();
    return q;
  }

  // Null between TearDown and the next SetUp; a test may change its URL and connect again.
  std::unique_ptr<TJDBCConnection> connection;
};

TEST_F(TJDBCConnectionTest, PreparedStatementsWriteAndResultSetsReadRowByRow) {
  connection->ExecuteSQL(QStringLiteral("create table ART (ID int primary key, NAME nvarchar(40))"));
  const auto insert = connection->PrepareStatement(QStringLiteral("insert into ART values (?, ?)"));
  EXPECT_EQ(insert->SqlText(), QStringLiteral("insert into ART values (?, ?)"));
  // The second name holds an umlaut and a character outside the basic plane. The third is a null
  // QString, which is stored as NULL and read back equal to QString().
  const QStringList names = {QStringLiteral("Schraube M6"), QStringLiteral("Ölfilter \U0001F527"), QString()};
  for (int i = 0; i < names.size(); ++i) {
    // Parameter indexes are zero-based here, unlike JDBC's one-based ones.
    insert->SetInt(0, i + 1);
    insert->SetString(1, names[i]);
    EXPECT_EQ(insert->ExecuteUpdate(), 1);
  }

  const auto select = connection->PrepareStatement(QStringLiteral("select ID, NAME from ART where ID >= ? order by ID"));
  // With ID >= 2 only rows 2 and 3 come back, so the first row read holds the second name.
  select->SetInt(0, 2);
  const auto result = select->ExecuteQuery();
  // A query's result stands on its first row at once.
  EXPECT_TRUE(result->Fetched());
  ASSERT_FALSE(result->IsEof());
  EXPECT_EQ(result->GetInt(0), 2);
  EXPECT_EQ(result->GetStringByName(QStringLiteral("NAME")), names[1]);
  // Next returns true while it lands on a row and false once it passes the last one, after which
  // IsEof holds.
  ASSERT_TRUE(result->Next());
  EXPECT_EQ(result->GetString(1), QString());
  EXPECT_FALSE(result->Next());
  EXPECT_TRUE(result->IsEof());
  EXPECT_EQ(connection->GetProductVersion().left(4), QStringLiteral("2.1."));
}

TEST_F(TJDBCConnectionTest, IndexInfoWaitsForItsFirstReadAndAnEmptyOneIsEof) {
  connection->ExecuteSQL(QStringLiteral("create table ART (ID int primary key, NAME varchar(20))"));
  connection->ExecuteSQL(QStringLiteral("create index ART_NAME on ART (NAME)"));
  connection->ExecuteSQL(QStringLiteral("create table PLAIN (ID int)"));

  const auto indexes = connection->GetIndexInfo(QStringLiteral("ART"));
  // Fetched stays false before any read, unlike the query result above, yet the IsEof/Next loop
  // reads it the same way.
  EXPECT_FALSE(indexes->Fetched());
  QStringList names;
  for (; !indexes->IsEof(); indexes->Next()) names << indexes->GetStringByName(QStringLiteral("INDEX_NAME"));
  // The order of index rows is not relied on, so the names are sorted: ART_NAME comes first, then
  // the primary key's index, of whose generated name only the prefix is fixed.
  names.sort();
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0], QStringLiteral("ART_NAME"));
  EXPECT_TRUE(names[1].startsWith(QStringLiteral("PRIMARY_KEY"))) << qPrintable(names[1]);

  // A table without any index gives a result that is at its end at once.
  EXPECT_TRUE(connection->GetIndexInfo(QStringLiteral("PLAIN"))->IsEof());
}

TEST_F(TJDBCConnectionTest, TablesAreThoseOfTheDatabaseNotOfTheEnginesOwnSchema) {
  connection->ExecuteSQL(QStringLiteral("create table ART (ID int)"));
  connection->ExecuteSQL(QStringLiteral("create table KEYVALUE (ID int)"));
  const auto tables = connection->GetTables();
  QStringList names;
  for (; !tables->IsEof(); tables->Next()) names << tables->GetStringByName(QStringLiteral("TABLE_NAME"));
  names.sort();
  // Exactly the two created tables are listed, so none of the engine's own schema tables is
  // included.
  EXPECT_EQ(names, (QStringList{QStringLiteral("ART"), QStringLiteral("KEYVALUE")}));
}

TEST_F(TJDBCConnectionTest, FieldNamesAreMadeUniqueAndTheLastFieldIsFound) {
  const Query result = query(QStringLiteral("select 1 as NAME, 2 as NAME, 3 as \"name\", 4 as LAST_ONE"));
  // Duplicate names get _1, _2 suffixes in column order regardless of case, so NAME, NAME and the
  // quoted "name" become NAME, NAME_1 and NAME_2.
  EXPECT_EQ(result->GetFieldNames(), (QStringList{QStringLiteral("NAME"), QStringLiteral("NAME_1"), QStringLiteral("NAME_2"),
                                                  QStringLiteral("LAST_ONE")}));
  EXPECT_TRUE(result->HasField(QStringLiteral("LAST_ONE")));
  // The exact alias "name" is found even though its listed name is NAME_2, while the lower-case
  // form of LAST_ONE is not.
  EXPECT_TRUE(result->HasField(QStringLiteral("name")));
  EXPECT_FALSE(result->HasField(QStringLiteral("last_one")));
}

TEST_F(TJDBCConnectionTest, TheRecordCountLeavesThePositionWhereItWas) {
  connection->ExecuteSQL(QStringLiteral("create table T (ID int)"));
  connection->ExecuteSQL(QStringLiteral("insert into T values (1), (2), (3)"));

  // A query's result stands on its first row.
  const Query onFirst = query(QStringLiteral("select ID from T order by ID"));
  // After Next the result stands on the second row; GetRecordCount must count all three rows and
  // leave it there, as the GetInt after it shows.
  ASSERT_TRUE(onFirst->Next());
  EXPECT_EQ(onFirst->GetRecordCount(), 3);
  EXPECT_EQ(onFirst->GetInt(0), 2);

  // A metadata result stands before its first row until it is read.
  connection->ExecuteSQL(QStringLiteral("create table U (ID int)"));
  const auto tables = connection->GetTables();
  // Counting a metadata result does not fetch it: Fetched stays false, and the loop still sees
  // both T and U.
  EXPECT_EQ(tables->GetRecordCount(), 2);
  EXPECT_FALSE(tables->Fetched());
  QStringList names;
  for (; !tables->IsEof(); tables->Next()) names << tables->GetStringByName(QStringLiteral("TABLE_NAME"));
  EXPECT_EQ(names, (QStringList{QStringLiteral("T"), QStringLiteral("U")}));

  const Query empty = query(QStringLiteral("select ID from T where ID > 5"));
  // An empty query counts zero and is at its end right after ExecuteQuery.
  EXPECT_EQ(empty->GetRecordCount(), 0);
  EXPECT_TRUE(empty->IsEof());
}

// One row of the type table: name labels the test, columnType goes into CREATE TABLE, and
// fieldType is what GetFieldType must answer.
struct TypeCase {
  const char* name;
  const char* columnType;
  TFieldType fieldType;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const TypeCase& row, std::ostream* out) { *out << row.name; }

class TJDBCResultSetTypeTest : public TJDBCConnectionTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TJDBCResultSetTypeTest, ColumnsReportTheirFieldTypes) {
  const TypeCase& row = GetParam();
  // Every case creates its own table T, which works because each test gets a new database.
  connection->ExecuteSQL(QStringLiteral("create table T (C %1)").arg(QString::fromLatin1(row.columnType)));
  EXPECT_EQ(query(QStringLiteral("select C from T"))->GetFieldType(0), row.fieldType);
}

// The lambda names each instance after its case, as in
// Columns/TJDBCResultSetTypeTest.ColumnsReportTheirFieldTypes/Decimal. numeric(10), which has no
// scale, maps to ftInteger, while decimal(10,2) maps to ftCurrency.
INSTANTIATE_TEST_SUITE_P(
    Columns, TJDBCResultSetTypeTest,
    ::testing::Values(TypeCase{"Nvarchar", "nvarchar(20)", ftWideString}, TypeCase{"Char", "char(3)", ftWideString},
                      // ntext is a long VARCHAR in this engine, no longer a CLOB.
                      TypeCase{"Ntext", "ntext", ftWideString}, TypeCase{"Clob", "clob", ftMemo},
                      TypeCase{"Int", "int", ftInteger}, TypeCase{"Bigint", "bigint", ftInteger},
                      TypeCase{"Numeric", "numeric(10)", ftInteger}, TypeCase{"Decimal", "decimal(10,2)", ftCurrency},
                      TypeCase{"Smallint", "smallint", ftSmallint}, TypeCase{"Tinyint", "tinyint", ftSmallint},
                      TypeCase{"Double", "double", ftFloat}, TypeCase{"Real", "real", ftFloat},
                      TypeCase{"Boolean", "boolean", ftBoolean}, TypeCase{"Date", "date", ftDate},
                      TypeCase{"Time", "time", ftTime}, TypeCase{"Timestamp", "timestamp", ftTimeStamp},
                      TypeCase{"Image", "image", ftBlob}, TypeCase{"Varbinary", "varbinary(8)", ftVarBytes},
                      TypeCase{"Binary", "binary(8)", ftBytes}, TypeCase{"Array", "int array", ftArray},
                      TypeCase{"Uuid", "uuid", ftBytes}, TypeCase{"Interval", "interval day", ftUnknown}),
    [](const ::testing::TestParamInfo<TypeCase>& row) { return std::string(row.param.name); });

TEST(JdbcTypeToFieldType, CodesTheEngineNoLongerReportsStillMap) {
  EXPECT_EQ(JdbcTypeToFieldType(-7), ftUnknown);  // BIT
  EXPECT_EQ(JdbcTypeToFieldType(3), ftCurrency);  // DECIMAL
  EXPECT_EQ(JdbcTypeToFieldType(-1), ftWideString);  // LONGVARCHAR
  EXPECT_EQ(JdbcTypeToFieldType(-4), ftVarBytes);  // LONGVARBINARY
}

TEST_F(TJDBCConnectionTest, BlobsGoInFromAnyStreamAndComeBackWhole) {
  connection->ExecuteSQL(QStringLiteral("create table PIC (ID int, DATA image)"));
  // The 70000 bytes are filled with i*7 wrapped to a char, so byte 37 is 259, which wraps to 3,
  // and a truncated or reordered read shows up.
  QByteArray bytes(70000, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  TMemoryStream memory;
  memory.WriteBuffer(bytes.constData(), bytes.size());
  // The file holds only the first five bytes, so its row reads back shorter than the memory
  // stream's.
  const QString fileName = writeFile(QStringLiteral("picture.bin"), bytes.left(5));
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);

  const auto insert = connection->PrepareStatement(QStringLiteral("insert into PIC values (?, ?)"));
  insert->SetInt(0, 1);
  // The same statement is reused, with its parameters set anew before each ExecuteUpdate.
  insert->SetBlob(1, memory);
  insert->ExecuteUpdate();
  insert->SetInt(0, 2);
  insert->SetBlob(1, file);
  insert->ExecuteUpdate();
  // Row 3 stores NULL through plain SQL rather than through SetBlob.
  connection->ExecuteSQL(QStringLiteral("insert into PIC values (3, null)"));

  const Query result = query(QStringLiteral("select DATA from PIC order by ID"));
  // A stream that held more before keeps nothing of it; a NULL leaves it alone.
  const QList<QByteArray> expected = {bytes, bytes.left(5), QByteArray("untouched")};
  for (const QByteArray& want : expected) {
    TMemoryStream read;
    read.WriteBuffer("untouched", 9);
    result->ReadBlob(QStringLiteral("DATA"), read);
    EXPECT_EQ(QByteArray(read.Memory(), int(read.Size())), want);
    // The result already stood on row 1, so the first ReadBlob needs no Next; each Next moves on
    // to the following ID.
    result->Next();
  }
}

TEST_F(TJDBCConnectionTest, WithoutAutoCommitRollbackUndoesAndCommitKeeps) {
  connection->ExecuteSQL(QStringLiteral("create table ART (ID int primary key)"));
  // Auto-commit is on right after Connect.
  EXPECT_TRUE(connection->AutoCommit());
  connection->SetAutoCommit(false);
  EXPECT_FALSE(connection->AutoCommit());
  connection->ExecuteSQL(QStringLiteral("insert into ART values (1)"));
  // Without auto-commit the insert of 1 was still pending, so this rollback removes it.
  connection->Rollback();
  EXPECT_EQ(rowsOf(QStringLiteral("select ID from ART")), QStringList());
  connection->ExecuteSQL(QStringLiteral("insert into ART values (2)"));
  connection->Commit();
  connection->ExecuteSQL(QStringLiteral("insert into ART values (3)"));
  // Switching auto-commit on again commits what is pending.
  connection->SetAutoCommit(true);
  // Nothing is pending by now, so the final list holds 2 and 3 and never 1.
  connection->Rollback();
  EXPECT_EQ(rowsOf(QStringLiteral("select ID from ART order by ID")), QStringList({QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(TJDBCConnectionTest, AnSqlErrorIsAJavaExceptionWithItsCodeAndTheConnectionGoesOn) {
  // The error surfaces as soon as the statement is prepared, before any execute.
  const EVQJNIException e = javaExceptionOf([&] { connection->PrepareStatement(QStringLiteral("select * from MISSING")); });
  EXPECT_EQ(e.JavaClassName(), QStringLiteral("java/sql/SQLException"));
  EXPECT_EQ(e.ErrorCode(), 42104);
  EXPECT_TRUE(e.Message().startsWith(QStringLiteral("JNI-Exception: org.h2.jdbc.JdbcSQLSyntaxErrorException: Table \"MISSING\" not found")))
      << qPrintable(e.Message());
  // The failed prepare leaves the connection usable for the next query.
  EXPECT_EQ(rowsOf(QStringLiteral("select 40 + 2")), QStringList{QStringLiteral("42")});
}

TEST_F(TJDBCConnectionTest, AUrlNoEngineTakesNamesTheClassPathFilesThatWereNotFound) {
  // The open connection gets a URL of a scheme that no driver serves, so Connect fails in the
  // driver lookup.
  connection->SetUrl(QStringLiteral("jdbc:none:") + root());
  const EVQJNIException e = javaExceptionOf([&] { connection->Connect(true); });
  EXPECT_TRUE(e.Message().startsWith(QStringLiteral("JNI-Exception: java.sql.SQLException: No suitable driver found for jdbc:none:")))
      << qPrintable(e.Message());
  // The message ends with a CRLF line that names the class-path entry the test support marks as
  // absent, joined to the program's folder.
  EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nClass path files not found: ") + GetExeDir() + QLatin1Char('/') +
                                   QString::fromUtf16(testsupport::kAbsentClassPathEntry)))
      << qPrintable(e.Message());
  EXPECT_EQ(e.JavaClassName(), QStringLiteral("java/sql/SQLException"));
  // Connected is false after the failed connect, even though SetUp had connected.
  EXPECT_FALSE(connection->Connected());
}

// This program has no row block class beside it: its results are read value by value, and the
// missing class is no missing class-path file (the test above sees only the absent entry).
TEST_F(TJDBCConnectionTest, WithoutTheRowBlockClassResultsAreReadValueByValue) {
  EXPECT_FALSE(RowBlocksAvailable());
  connection->ExecuteSQL(QStringLiteral("create table T (ID int, NAME varchar(10))"));
  connection->ExecuteSQL(QStringLiteral("insert into T values (1, 'one'), (2, null)"));
  auto statement = connection->PrepareStatement(QStringLiteral("select * from T order by ID"));
  auto result = statement->ExecuteQuery();
  // Asking for row blocks does no harm without the class: ReadsRowBlocks stays false and reading
  // goes on value by value.
  result->UseRowBlocks();
  EXPECT_FALSE(result->ReadsRowBlocks());
  // The result already stands on row 1, so its NAME is read without a Next.
  EXPECT_EQ(result->GetString(1), QStringLiteral("one"));
  EXPECT_TRUE(result->Next());
  EXPECT_EQ(result->GetInt(0), 2);
  EXPECT_TRUE(result->GetString(1).isEmpty());
  EXPECT_FALSE(result->Next());
}

TEST_F(TJDBCConnectionTest, ClosingTwiceOrAfterTheEngineClosedIsSilent) {
  connection->ExecuteSQL(QStringLiteral("create table T (ID int)"));
  // The engine is shut down from SQL, so the first Disconnect finds its Java connection already
  // closed.
  connection->ExecuteSQL(QStringLiteral("shutdown"));
  EXPECT_NO_THROW(connection->Disconnect());
  EXPECT_NO_THROW(connection->Disconnect());
  EXPECT_FALSE(connection->Connected());
  // Open again, the database is still there.
  connection->Connect(true);
  // A count of 0 shows that table T, created but never filled, survived the shutdown.
  EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from T")), QStringList{QStringLiteral("0")});
}

}  // namespace
