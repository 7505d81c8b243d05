// The ADO driver base (its MariaDB dialect of the tests) over the ODBC layer against plain ODBC
// calls, in the same run, through the MariaDB ODBC driver on a catalogue-like table of 200,000
// rows and 7 columns (the configuration adds the change stamp to the 6 described fields): bulk insert in one transaction, and one full read of every column. Run
// through bench/ado_driver_bench.sh, or directly: ado_driver_bench <empty folder> [rows] [rounds].
//
// The server is a throw-away MariaDB on loopback (the tests' own), started once. Each round
// creates the table anew through the driver, so both sides write into the same DDL; the sides take
// turns, and the best round of each counts.
//
// The driver inserts as the XML import does: InsertRecords with lists of 1,000 records, which it
// writes as commands of 1000 / 7 = 142 insert statements. Plain ODBC prepares the same batch of
// 142 statements once and binds each block's values (as UTF-16 texts) before executing it; it
// reads with SQLFetch and SQLGetData of every column as UTF-16 text.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/drivers/ado/OrlDbsDataADO.h"

#include "tests/database/drivers/ado/AdoMariaDbDriver.h"
#include "bench/DriverBench.h"
#include "tests/support/MariaDbServer.h"

#include <sql.h>
#include <sqlext.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using driverbench::kColumns;
using driverbench::msSince;
using driverbench::Round;
using driverbench::rowValues;

const QString kDatabase = QStringLiteral("orl_bench");
const QString kTable = QStringLiteral("TEIL");
constexpr int kBlockRows = 1000 / kColumns;

const QByteArray kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sADOMariaDB</TYP>"
    "<ADOMariaDB><Host>s127.0.0.1</Host><Database>sorl_bench</Database><Port>i%1</Port></ADOMariaDB>"
    "<TABLES><TEIL><Felder>"
    "<TEILNR><Size>i20</Size></TEILNR><BENENNUNG><Size>i60</Size></BENENNUNG><MENGE><Typ>i4</Typ></MENGE>"
    "<EINHEIT><Size>i5</Size></EINHEIT><POS><Typ>i4</Typ></POS><BEMERKUNG><Size>i80</Size></BEMERKUNG>"
    "</Felder><UserIndexe><Key><Fields>lsTEILNR</Fields><Unique>bTrue</Unique></Key></UserIndexe></TEIL></TABLES>"
    "</DATABASE></KORVANE>";



void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return;
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
  throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<const char*>(message));
}

const SQLWCHAR* wide(const QString& text) { return reinterpret_cast<const SQLWCHAR*>(text.utf16()); }

class Bench {
 public:
  Bench(testsupport::MariaDbServer& server, const QString& folder) : server_(server) {
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QFile file(folder + QStringLiteral("/Data/Orl.vqk"));
    const QByteArray content = QString::fromUtf8(kConfig).arg(server.port()).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) throw std::runtime_error("config");
    file.close();
    if (!config_.OpenFile(file.fileName(), true)) throw std::runtime_error("config does not open");
  }

  // An empty table made by the driver; the driver stays connected for the caller.
  std::unique_ptr<testsupport::TAdoMariaDbDriver> freshTable() {
    server_.recreateDatabase(kDatabase);
    auto driver = std::make_unique<testsupport::TAdoMariaDbDriver>();
    driver->SetConfig(&config_);
    QString user = server_.user();
    QString password = server_.password();
    driver->SetConnected(true, user, password, false, true, false);
    if (!driver->IsConnected()) throw std::runtime_error("the driver does not connect");
    driver->DoCreateTable(*config_.GetDatabaseDescription()->FindTable(kTable), nullptr, false, nullptr);
    return driver;
  }

  Round driverRound(int rows) {
    auto driver = freshTable();
    return driverbench::driverRound(*driver, kTable, rows);
  }

  Round plainRound(int rows) {
    QString connectionString = freshTable()->EffectiveConnectionString;
    AppendOdbcAttribute(connectionString, QStringLiteral("UID"), server_.user());
    AppendOdbcAttribute(connectionString, QStringLiteral("PWD"), server_.password());
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    check(SQLDriverConnectW(connection, nullptr, const_cast<SQLWCHAR*>(wide(connectionString)),
                            SQLSMALLINT(connectionString.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, connection, "SQLDriverConnect");
    Round r;
    QElapsedTimer timer;
    timer.start();
    SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    const auto prepare = [&](int blockRows) {
      QStringList statements;
      for (int b = 0; b < blockRows; ++b)
        statements << QStringLiteral(
            "insert into teil (teilnr,benennung,menge,einheit,pos,bemerkung,t_stamp) values (?,?,?,?,?,?,?)");
      const QString sql = statements.join(QStringLiteral(";\r\n"));
      SQLHSTMT statement = SQL_NULL_HSTMT;
      SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
      check(SQLPrepareW(statement, const_cast<SQLWCHAR*>(wide(sql)), SQLINTEGER(sql.size())), SQL_HANDLE_STMT,
            statement, "SQLPrepare");
      return statement;
    };
    SQLHSTMT full = prepare(kBlockRows);
    std::vector<QString> values(size_t(kBlockRows * kColumns));
    std::vector<SQLLEN> lengths(values.size());
    for (int first = 0; first < rows; first += kBlockRows) {
      const int blockRows = std::min(kBlockRows, rows - first);
      SQLHSTMT statement = blockRows == kBlockRows ? full : prepare(blockRows);
      for (int b = 0; b < blockRows; ++b) {
        const QStringList row = rowValues(first + b);
        for (int c = 0; c < kColumns; ++c) {
          const size_t at = size_t(b * kColumns + c);
          values[at] = row.at(c);
          lengths[at] = SQLLEN(values[at].size() * 2);
          check(SQLBindParameter(statement, SQLUSMALLINT(at + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                 SQLULEN(std::max<qsizetype>(values[at].size(), 1)), 0,
                                 const_cast<ushort*>(values[at].utf16()), lengths[at], &lengths[at]),
                SQL_HANDLE_STMT, statement, "SQLBindParameter");
        }
      }
      check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "SQLExecute");
      while (SQLMoreResults(statement) == SQL_SUCCESS) {
      }
      SQLFreeStmt(statement, SQL_CLOSE);
      if (statement != full) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, full);
    check(SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT), SQL_HANDLE_DBC, connection, "SQLEndTran");
    r.insert = msSince(timer);

    timer.restart();
    SQLHSTMT select = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &select);
    const QString sql = QStringLiteral("select * from teil");
    check(SQLExecDirectW(select, const_cast<SQLWCHAR*>(wide(sql)), SQLINTEGER(sql.size())), SQL_HANDLE_STMT, select,
          "SQLExecDirect");
    std::vector<char16_t> buffer(512);
    qint64 length = 0;
    int count = 0;
    while (SQLFetch(select) == SQL_SUCCESS) {
      // The same work a reader does with a row: every value as text.
      for (int c = 0; c < kColumns; ++c) {
        SQLLEN indicator = 0;
        SQLGetData(select, SQLUSMALLINT(c + 1), SQL_C_WCHAR, buffer.data(), SQLLEN(buffer.size() * 2), &indicator);
        if (indicator > 0) length += QString::fromUtf16(buffer.data(), qsizetype(indicator / 2)).size();
      }
      ++count;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, select);
    r.read = msSince(timer);
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    if (count != rows || length == 0) throw std::runtime_error("plain ODBC read too few rows");
    return r;
  }

 private:
  testsupport::MariaDbServer& server_;
  TOrlConfigExe config_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "usage: ado_driver_bench <empty folder> [rows] [rounds]\n");
    return 2;
  }
  const QString folder = arguments.at(1);
  const int rows = arguments.size() > 2 ? arguments.at(2).toInt() : 200000;
  const int rounds = arguments.size() > 3 ? arguments.at(3).toInt() : 3;
  try {
    testsupport::MariaDbServer server;
    TDatabaseDriverRegistration registration(testsupport::AdoMariaDbDriverType());
    Bench bench(server, folder);
    Round driver;
    Round plain;
    for (int round = 1; round <= rounds; ++round) {
      driver.keepBest(bench.driverRound(rows));
      plain.keepBest(bench.plainRound(rows));
    }
    const auto perRow = [rows](double ms) { return ms * 1000.0 / rows; };
    std::printf("%d rows x %d columns, best of %d rounds, MariaDB ODBC driver, MariaDB on loopback\n", rows, kColumns,
                rounds);
    std::printf("bulk insert:  ADO layer %9.1f ms = %6.2f us/row   plain ODBC %9.1f ms = %6.2f us/row   ratio %.2f\n",
                driver.insert, perRow(driver.insert), plain.insert, perRow(plain.insert), driver.insert / plain.insert);
    std::printf("full read:    ADO layer %9.1f ms = %6.2f us/row   plain ODBC %9.1f ms = %6.2f us/row   ratio %.2f\n",
                driver.read, perRow(driver.read), plain.read, perRow(plain.read), driver.read / plain.read);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
