// The MySQL driver against plain Connector/C prepared statements and the mariadb client's
// LOAD DATA, in the same run, on a catalogue-like table of 200,000 rows and 7 columns (the
// configuration adds the change stamp to the 6 described fields): bulk insert in one
// transaction, and one full read of every column. Run through bench/mysql_driver_bench.sh, or
// directly: mysql_driver_bench <empty folder> [rows] [rounds].
//
// The server is a throw-away MariaDB on loopback (the tests' own), started once. Each round
// creates the table anew through the driver, so every side writes into the same DDL; the sides
// take turns, and the best round of each counts.
//
// The driver inserts as the XML import does: InsertRecords with lists of 1,000 records, which it
// writes as multi-row statements of 450 / 7 = 64 rows. Plain Connector/C writes the same 64-row
// prepared statement, bound once per block, and reads with a prepared select into preallocated
// buffers.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"

#include "bench/DriverBench.h"
#include "tests/support/MariaDbServer.h"

#include <mysql.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

using driverbench::kColumns;
using driverbench::msSince;
using driverbench::Round;
using driverbench::rowValues;

const QString kDatabase = QStringLiteral("orl_bench");
const QString kTable = QStringLiteral("TEIL");
// With the 7 columns of this table, 450 / 7 = 64 rows per block by integer division; the default
// 200,000 rows split into exactly 3,125 full blocks, while 1,000 rows give 15 full blocks and a
// last one of 40.
constexpr int kBlockRows = 450 / kColumns;

// The %1 in the port element is filled in by the Bench constructor with the server's port; the
// table TEIL has a unique key on TEILNR.
const QByteArray kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sMySQLNative</TYP>"
    "<MySQLNative><Host>s127.0.0.1</Host><Database>sorl_bench</Database><Port>i%1</Port>"
    "<SupportTransactions>bTrue</SupportTransactions></MySQLNative>"
    "<TABLES><TEIL><Felder>"
    "<TEILNR><Size>i20</Size></TEILNR><BENENNUNG><Size>i60</Size></BENENNUNG><MENGE><Typ>i4</Typ></MENGE>"
    "<EINHEIT><Size>i5</Size></EINHEIT><POS><Typ>i4</Typ></POS><BEMERKUNG><Size>i80</Size></BEMERKUNG>"
    "</Felder><UserIndexe><Key><Fields>lsTEILNR</Fields><Unique>bTrue</Unique></Key></UserIndexe></TEIL></TABLES>"
    "</DATABASE></KORVANE>";



// Each round method begins with freshTable, so every side writes into the same DDL; the config
// file is written and opened once, in the constructor.
class Bench {
 public:
  // Writes kConfig, with the server's port filled in, to Data/Orl.vqk below the folder, closes it
  // so the content is on disk, then opens it as the config; a short write or a failed open throws.
  Bench(testsupport::MariaDbServer& server, const QString& folder) : server_(server), folder_(folder) {
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QFile file(folder + QStringLiteral("/Data/Orl.vqk"));
    const QByteArray content = QString::fromUtf8(kConfig).arg(server.port()).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) throw std::runtime_error("config");
    file.close();
    if (!config_.OpenFile(file.fileName(), true)) throw std::runtime_error("config does not open");
  }

  // An empty table made by the driver; the driver stays connected for the caller.
  std::unique_ptr<TOrlDbsDataBaseMySQLDAC> freshTable() {
    // Drops whatever the previous round or side left in the database.
    server_.recreateDatabase(kDatabase);
    auto driver = std::make_unique<TOrlDbsDataBaseMySQLDAC>();
    driver->SetConfig(&config_);
    driver->SetTypeName(QString::fromUtf16(MySQLDatabaseTypeName));
    QString user = server_.user();
    QString password = server_.password();
    driver->SetConnected(true, user, password, false, true, false);
    if (!driver->IsConnected()) throw std::runtime_error("the driver does not connect");
    // Creates TEIL from the description in config_.
    driver->DoCreateTable(*config_.GetDatabaseDescription()->FindTable(kTable), nullptr, false, nullptr);
    return driver;
  }

  Round driverRound(int rows) {
    auto driver = freshTable();
    return driverbench::driverRound(*driver, kTable, rows);
  }

  // The driver is destroyed as soon as it has made the table; only the table is kept, and the rest
  // runs on a Connector/C connection of its own.
  Round plainRound(int rows) {
    freshTable().reset();
    MYSQL* connection = mysql_init(nullptr);
    // The bound values are UTF-8 bytes from toUtf8, so the connection is told to expect that
    // character set.
    mysql_optionsv(connection, MYSQL_SET_CHARSET_NAME, "utf8");
    const QByteArray user = server_.user().toUtf8();
    const QByteArray password = server_.password().toUtf8();
    const QByteArray database = kDatabase.toUtf8();
    if (mysql_real_connect(connection, "127.0.0.1", user.constData(), password.constData(), database.constData(),
                           static_cast<unsigned int>(server_.port()), nullptr, 0) == nullptr)
      throw std::runtime_error(mysql_error(connection));
    Round r;
    QElapsedTimer timer;
    timer.start();
    // All blocks go into one transaction; the COMMIT is inside the timed part, so the insert time
    // covers prepare, bind, execute and commit.
    mysql_query(connection, "START TRANSACTION");
    // Builds one statement for blockRows rows, for example "(?,?,?,?,?,?,?),(?,?,?,?,?,?,?)" for
    // 2, and throws with the server's error when the prepare fails.
    const auto prepare = [&](int blockRows) {
      QByteArray sql = "insert into teil (teilnr, benennung, menge, einheit, pos, bemerkung, t_stamp) values ";
      for (int b = 0; b < blockRows; ++b) sql += b == 0 ? "(?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?)";
      MYSQL_STMT* statement = mysql_stmt_init(connection);
      if (mysql_stmt_prepare(statement, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(mysql_stmt_error(statement));
      return statement;
    };
    // Prepared once and reused for every full block; only a shorter last block gets a statement of
    // its own, which is closed right after it runs.
    MYSQL_STMT* full = prepare(kBlockRows);
    // Sized for a full block of 64 × 7 = 448 parameters; a short last block fills only its first
    // blockRows × 7 entries, and mysql_stmt_bind_param reads only as many binds as that statement
    // has parameters.
    std::vector<QByteArray> values(size_t(kBlockRows * kColumns));
    std::vector<unsigned long> lengths(values.size());
    std::vector<MYSQL_BIND> binds(values.size());
    for (int first = 0; first < rows; first += kBlockRows) {
      const int blockRows = std::min(kBlockRows, rows - first);
      MYSQL_STMT* statement = blockRows == kBlockRows ? full : prepare(blockRows);
      for (int b = 0; b < blockRows; ++b) {
        const QStringList row = rowValues(first + b);
        for (int c = 0; c < kColumns; ++c) {
          // Row b, column c sits at b × 7 + c, so b = 2, c = 3 is entry 17.
          const size_t at = size_t(b * kColumns + c);
          // Assigning to values[at] can reallocate its bytes, so the bind's buffer pointer is set
          // again after every assignment, never before.
          values[at] = row.at(c).toUtf8();
          lengths[at] = static_cast<unsigned long>(values[at].size());
          // Zeroing leaves every bind field not set below at zero; each column, numbers included,
          // is sent as a string.
          std::memset(&binds[at], 0, sizeof(MYSQL_BIND));
          binds[at].buffer_type = MYSQL_TYPE_STRING;
          binds[at].buffer = values[at].data();
          binds[at].buffer_length = lengths[at];
          binds[at].length = &lengths[at];
        }
      }
      // Binding again for each block picks up the new buffer addresses.
      if (mysql_stmt_bind_param(statement, binds.data()) != 0 || mysql_stmt_execute(statement) != 0)
        throw std::runtime_error(mysql_stmt_error(statement));
      if (statement != full) mysql_stmt_close(statement);
    }
    mysql_stmt_close(full);
    mysql_query(connection, "COMMIT");
    r.insert = msSince(timer);

    timer.restart();
    // The read is timed apart from the insert; mysql_stmt_store_result pulls the whole result to
    // the client before the first fetch.
    MYSQL_STMT* select = mysql_stmt_init(connection);
    const char* sql = "select * from teil";
    if (mysql_stmt_prepare(select, sql, static_cast<unsigned long>(std::strlen(sql))) != 0 ||
        mysql_stmt_execute(select) != 0 || mysql_stmt_store_result(select) != 0)
      throw std::runtime_error(mysql_stmt_error(select));
    // Each column is fetched into a 256-byte buffer; read[c] receives the value's length, and
    // nulls[c] receives its null flag.
    std::vector<QByteArray> buffers(kColumns, QByteArray(256, Qt::Uninitialized));
    std::vector<unsigned long> read(kColumns);
    std::vector<my_bool> nulls(kColumns);
    std::vector<MYSQL_BIND> results(kColumns);
    for (int c = 0; c < kColumns; ++c) {
      std::memset(&results[size_t(c)], 0, sizeof(MYSQL_BIND));
      results[size_t(c)].buffer_type = MYSQL_TYPE_STRING;
      results[size_t(c)].buffer = buffers[size_t(c)].data();
      results[size_t(c)].buffer_length = 256;
      results[size_t(c)].length = &read[size_t(c)];
      results[size_t(c)].is_null = &nulls[size_t(c)];
    }
    mysql_stmt_bind_result(select, results.data());
    qint64 length = 0;
    int count = 0;
    // The loop stops at the first fetch that does not return 0, whether at the end of the rows or
    // on an error; the row count checked below catches a stop before the end.
    while (mysql_stmt_fetch(select) == 0) {
      // The same work a reader does with a row: every value as text.
      for (int c = 0; c < kColumns; ++c)
        length += QString::fromUtf8(buffers[size_t(c)].constData(), qsizetype(read[size_t(c)])).size();
      ++count;
    }
    mysql_stmt_close(select);
    r.read = msSince(timer);
    mysql_close(connection);
    // A short read or nothing decoded ends the whole run through the exception.
    if (count != rows || length == 0) throw std::runtime_error("plain Connector/C read too few rows");
    return r;
  }

  // LOAD DATA LOCAL through the mariadb client, and the client's batch read of the whole table.
  Round clientRound(int rows) {
    // The data file is written before the timer starts, so only the client's load is timed.
    freshTable().reset();
    const QString data = folder_ + QStringLiteral("/teil.tsv");
    {
      QFile file(data);
      if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("data file");
      QByteArray text;
      // One line per row, fields separated by tabs, which are LOAD DATA's default field and line
      // terminators.
      for (int i = 0; i < rows; ++i) text += rowValues(i).join(u'\t').toUtf8() + '\n';
      file.write(text);
    }
    // Runs the mariadb client with --no-defaults, so no option file changes the connection. It
    // waits up to 600,000 ms (ten minutes) and throws with the client's error output when the
    // client times out or exits with a non-zero code.
    const auto client = [&](const QStringList& extra, QByteArray* output) {
      QProcess process;
      process.start(QStringLiteral("mariadb"),
                    QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                                QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=%1").arg(server_.port()),
                                QStringLiteral("--user=") + server_.user(), QStringLiteral("--password=") + server_.password(),
                                QStringLiteral("--default-character-set=utf8"), QStringLiteral("--database=") + kDatabase} +
                        extra);
      if (!process.waitForFinished(600000) || process.exitCode() != 0)
        throw std::runtime_error("mariadb client: " + process.readAllStandardError().toStdString());
      if (output != nullptr) *output = process.readAllStandardOutput();
    };
    Round r;
    QElapsedTimer timer;
    timer.start();
    // --local-infile=1 lets the client send the file from this machine; the column list gives the
    // table's columns in the order of the file's fields.
    client({QStringLiteral("--local-infile=1"),
            QStringLiteral("--execute=LOAD DATA LOCAL INFILE '%1' INTO TABLE teil CHARACTER SET utf8 (teilnr, benennung, "
                           "menge, einheit, pos, bemerkung, t_stamp)")
                .arg(data)},
           nullptr);
    r.insert = msSince(timer);
    timer.restart();
    QByteArray output;
    // --batch prints one tab-separated line per row, and --skip-column-names leaves out the header
    // line, so the newline count below equals the number of rows read.
    client({QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), QStringLiteral("--execute=select * from teil")},
           &output);
    r.read = msSince(timer);
    if (output.count('\n') != rows) throw std::runtime_error("the client read too few rows");
    return r;
  }

 private:
  // A reference: the server must outlive the Bench, and main declares it first for that reason.
  testsupport::MariaDbServer& server_;
  QString folder_;
  // Kept for the Bench's lifetime because each driver is given a pointer to it.
  TOrlConfigExe config_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "usage: mysql_driver_bench <empty folder> [rows] [rounds]\n");
    return 2;
  }
  const QString folder = arguments.at(1);
  // Defaults: 200,000 rows and 3 rounds.
  const int rows = arguments.size() > 2 ? arguments.at(2).toInt() : 200000;
  const int rounds = arguments.size() > 3 ? arguments.at(3).toInt() : 3;
  try {
    // Started once for all rounds.
    testsupport::MariaDbServer server;
    Bench bench(server, folder);
    Round driver;
    Round plain;
    Round client;
    // The three sides take turns within each round, and keepBest folds each round into that side's
    // Round.
    for (int round = 1; round <= rounds; ++round) {
      driver.keepBest(bench.driverRound(rows));
      plain.keepBest(bench.plainRound(rows));
      client.keepBest(bench.clientRound(rows));
    }
    // Milliseconds to microseconds per row: 2,000 ms over 200,000 rows gives 10 µs/row.
    const auto perRow = [rows](double ms) { return ms * 1000.0 / rows; };
    std::printf("%d rows x %d columns, best of %d rounds, Connector/C %s, MariaDB on loopback\n", rows, kColumns, rounds,
                mysql_get_client_info());
    // A ratio above 1 means the driver took longer than plain Connector/C.
    std::printf("bulk insert:  driver %9.1f ms = %6.2f us/row   plain Connector/C %9.1f ms = %6.2f us/row   ratio %.2f\n",
                driver.insert, perRow(driver.insert), plain.insert, perRow(plain.insert), driver.insert / plain.insert);
    std::printf("full read:    driver %9.1f ms = %6.2f us/row   plain Connector/C %9.1f ms = %6.2f us/row   ratio %.2f\n",
                driver.read, perRow(driver.read), plain.read, perRow(plain.read), driver.read / plain.read);
    std::printf("client:       LOAD DATA %9.1f ms = %6.2f us/row   batch select %9.1f ms = %6.2f us/row\n", client.insert,
                perRow(client.insert), client.read, perRow(client.read));
  } catch (const std::exception& e) {
    // Any exception from the setup or from a round ends the run with exit code 1; a usage error
    // gives 2.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
