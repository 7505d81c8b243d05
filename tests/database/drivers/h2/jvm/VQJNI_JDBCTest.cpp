/*
 * Checks the bridge's counters of open JDBC connections, statements, prepared statements and
 * result sets as the wrapper opens and closes them. It also checks that a failed connect carries
 * the engine's error code and leaves no connection counted. SetUp binds the JDBC methods once the
 * bridge has started.
 */
#include "database/drivers/h2/VQJNI_JDBC.h"

#include "database/drivers/h2/VQJDBC.h"

#include "JavaBridgeTest.h"

#include <gtest/gtest.h>

namespace {

using testsupport::JavaBridgeTest;

class VQJNI_JDBCTest : public JavaBridgeTest {
 protected:
  void SetUp() override {
    JavaBridgeTest::SetUp();
    BindJdbcMethods();
  }
  // The four counters come in the order connection, statement, prepared statement and result set,
  // so a test compares them in one expectation.
  static std::array<int, 4> openObjects() {
    return {OpenJdbcConnections(), OpenJdbcStatements(), OpenJdbcPreparedStatements(), OpenJdbcResultSets()};
  }
};

TEST_F(VQJNI_JDBCTest, TheCountsFollowEveryOpenAndCloseAndEndAtZero) {
  const std::array<int, 4> none = {0, 0, 0, 0};
  {
    TJDBCConnection connection;
    connection.SetUrl(databaseUrl(QStringLiteral("counts")));
    connection.Connect(true);
    connection.ExecuteSQL(QStringLiteral("create table T (ID int primary key)"));
    EXPECT_THROW(connection.ExecuteSQL(QStringLiteral("insert into MISSING values (1)")), EVQJNIException);
    EXPECT_THROW(connection.PrepareStatement(QStringLiteral("select * from MISSING")), EVQJNIException);
    // Neither failed call left anything open; only the connection counts.
    EXPECT_EQ(openObjects(), (std::array<int, 4>{1, 0, 0, 0}));

    const auto statement = connection.PrepareStatement(QStringLiteral("select ID from T"));
    auto result = statement->ExecuteQuery();
    const auto tables = connection.GetTables();
    const auto indexes = connection.GetIndexInfo(QStringLiteral("T"));
    // The query result and both metadata results count as three result sets. There is one prepared
    // statement, and the metadata calls open no statement.
    EXPECT_EQ(openObjects(), (std::array<int, 4>{1, 0, 1, 3}));
    result->Close();
    // The second Close changes nothing: the count drops by one, not two.
    result->Close();
    EXPECT_EQ(openObjects(), (std::array<int, 4>{1, 0, 1, 2}));
  }
  // Leaving the block destroys the results, the statement and the connection, and every counter is
  // back at zero.
  EXPECT_EQ(openObjects(), none);
}

struct ConnectCase {
  const char* name;
  const char* url;  // %1: the test's folder
  int errorCode;
};

void PrintTo(const ConnectCase& row, std::ostream* out) { *out << row.name; }

class VQJNI_JDBCConnectTest : public VQJNI_JDBCTest, public ::testing::WithParamInterface<ConnectCase> {};

// The engine's SQLException reaches the caller with its class and error code, whichever call
// raised it.
TEST_P(VQJNI_JDBCConnectTest, AFailedConnectCarriesTheEnginesErrorCode) {
  const ConnectCase& row = GetParam();
  // Calls jdbc::GetConnection directly, without TJDBCConnection, with the test's folder in place
  // of %1.
  const EVQJNIException e = javaExceptionOf([&] { jdbc::GetConnection(QString::fromLatin1(row.url).arg(root()), {}, {}); });
  EXPECT_EQ(e.JavaClassName(), QStringLiteral("java/sql/SQLException"));
  EXPECT_EQ(e.ErrorCode(), row.errorCode) << qPrintable(e.Message());
  // A failed connect leaves no connection counted.
  EXPECT_EQ(OpenJdbcConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, VQJNI_JDBCConnectTest,
    ::testing::Values(ConnectCase{"MissingDatabaseWithIfExists", "jdbc:h2:%1/absent;IFEXISTS=TRUE", 90146},
                      ConnectCase{"ImplicitlyRelativePath", "jdbc:h2:relative/db", 90011},
                      ConnectCase{"SettingOfTheOldEngine", "jdbc:h2:%1/db;MULTI_THREADED=1", 90113},
                      // No engine registered for the URL: a plain SQLException without a code.
                      ConnectCase{"NoDriverForTheUrl", "jdbc:none:%1/db", 0}),
    [](const ::testing::TestParamInfo<ConnectCase>& row) { return std::string(row.param.name); });

}  // namespace
