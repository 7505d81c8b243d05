// The driver contract on the SQL Server driver, its statements run by the stand-in server over
// SQLite (no SQL Server can run here).

#include "database/drivers/mssql/OrlDbsDataADOMSSQL.h"

#include "tests/database/drivers/contract/DbsDriverContract.h"
#include "tests/database/drivers/mssql/SqlServerOnSqlite.h"

namespace testsupport {
namespace {

// The type in the driver table with drivers of one stand-in server, for as long as it lives.
struct StandInSqlServer {
  std::shared_ptr<TSqlServerOnSqlite> server = std::make_shared<TSqlServerOnSqlite>();
  TDatabaseDriverRegistration registration{[this] {
    InitializeOrlDbsDataADOMSSQL();
    TDatabaseDriverType type = *FindDatabaseDriverType(QString::fromUtf16(ADOMSSQLTypeName));
    type.Create = [server = server] { return std::make_unique<TOrlDbsDatabaseADOMSSQL>(server->Factory()); };
    type.IsAvailable = [] { return true; };
    return type;
  }()};
};

DbsDriverUnderTest SqlServerDriver() {
  DbsDriverUnderTest driver;
  driver.name = "SqlServerOnSqlite";
  driver.typeName = QString::fromUtf16(ADOMSSQLTypeName);
  driver.settings = "<DataSource>sdb1</DataSource><InitialCatalog>scatalogue</InitialCatalog>"
                    "<UseNVarcharMax>bTrue</UseNVarcharMax><UseNTSecurity>bTrue</UseNTSecurity>";
  driver.startServer = [] { return std::make_shared<StandInSqlServer>(); };
  return driver;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(SqlServer, DbsDriverContract, ::testing::Values(SqlServerDriver()), DbsDriverName);

}  // namespace testsupport
