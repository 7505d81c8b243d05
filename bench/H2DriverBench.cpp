// The H2 driver against plain JDBC in Java and H2's own SCRIPT/RUNSCRIPT, in the same run, on a
// catalogue-like table of 200,000 rows and 7 columns (the configuration adds the change stamp to
// the 6 described fields): bulk insert in one outer transaction, 1,000 rows per call as the
// exchange hands them over (plain JDBC runs the same statement in JDBC batches of 1,000 rows), and
// one full read of every column. Each insert is compared with plain JDBC doing the same commits:
// the driver with its default "MaxTransactionRows" of 10,000, which commits every 10,000 rows,
// against plain JDBC committing every 10,000 rows; with 0 against plain JDBC's single
// transaction. The driver's last commit gives the write access back and so closes the database,
// which writes what is left and compacts: plain JDBC closes its connection after its insert, and
// that close counts in its figure too (its figures without the close are printed as well). Both
// run with rows crossing the Java bridge in blocks (as the program does) and value by value (as
// where the row block class is missing); the blocks' rows run once more bound one to an insert
// statement (as before several went to one). Run through bench/h2_driver_bench.sh, or directly:
// h2_driver_bench <empty folder> [rows] [rounds].
//
// The driver runs as the program runs it: h2Serialized mode, its lock files, the user tables of
// QXLocal linked. The plain Java program is JdbcBench.java (its catalogue mode), compiled by the
// build. Each side runs its rounds in one VM, each round on new databases, the sides taking
// turns; the best round counts.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/system/_4Files.h"

#include "H2BenchCatalogue.h"
#include "JdbcBenchProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

const QByteArray kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sH2Database</TYP>"
    "<H2Database><MaxTransactionRows>i%1</MaxTransactionRows></H2Database>"
    "<TABLES><TEIL><Felder>"
    "<TEILNR><Size>i20</Size></TEILNR><BENENNUNG><Size>i60</Size></BENENNUNG><MENGE><Typ>i4</Typ></MENGE>"
    "<EINHEIT><Size>i5</Size></EINHEIT><POS><Typ>i4</Typ></POS><BEMERKUNG><Size>i80</Size></BEMERKUNG>"
    "</Felder><UserIndexe><Key><Fields>lsTEILNR</Fields><Unique>bTrue</Unique></Key></UserIndexe></TEIL></TABLES>"
    "</DATABASE></KORVANE>";

struct Round {
  double insert = 0;
  double read = 0;
  double script = 0;
  double runScript = 0;
  double insertInOne = 0;  // plain JDBC's insert in one transaction
  // Plain JDBC's inserts without the close of the database.
  double insertOpen = 0;
  double insertInOneOpen = 0;
};

struct Best {
  Round r{1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300};
  void add(const Round& x) {
    r.insert = std::min(r.insert, x.insert);
    r.insertInOne = std::min(r.insertInOne, x.insertInOne);
    r.read = std::min(r.read, x.read);
    r.script = std::min(r.script, x.script);
    r.runScript = std::min(r.runScript, x.runScript);
    r.insertOpen = std::min(r.insertOpen, x.insertOpen);
    r.insertInOneOpen = std::min(r.insertInOneOpen, x.insertInOneOpen);
  }
};

constexpr int kRowsPerCall = 1000;

Round driverRound(const QString& folder, int rows, int round, int transactionRows, bool blocks) {
  SetRowBlocksEnabled(blocks);
  // A folder per contender: the rows per insert statement name it too.
  const QString work = folder + QStringLiteral("/driver%1-%2-%3-%4/Data")
                                    .arg(round)
                                    .arg(transactionRows)
                                    .arg(blocks)
                                    .arg(RowBlockGroupRows(7));
  h2bench::Catalogue catalogue(work, QString::fromUtf8(kConfig).arg(transactionRows).toUtf8(), QStringLiteral("TEIL"));
  TOrlDbsDataBaseH2& driver = catalogue.driver;
  const QString table = QStringLiteral("TEIL");

  Round r;
  QElapsedTimer timer;
  timer.start();
  driver.BeginTransaction();
  TOrlRecords records;
  for (int i = 0; i < rows; ++i) {
    auto record = std::make_unique<TOrlRecord>();
    record->SetValue(QStringLiteral("TEILNR"), QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')));
    record->SetValue(QStringLiteral("BENENNUNG"), QStringLiteral("Benennung des Teils ") + QString::number(i));
    record->SetValue(QStringLiteral("MENGE"), QString::number(i % 100));
    record->SetValue(QStringLiteral("EINHEIT"), QStringLiteral("ST"));
    record->SetValue(QStringLiteral("POS"), QString::number(i % 1000));
    record->SetValue(QStringLiteral("BEMERKUNG"), QStringLiteral("Bemerkung ") + QString::number(i));
    record->SetValue(QStringLiteral("T_STAMP"), QStringLiteral("20261212"));
    records.Add(std::move(record));
    if (records.Count() == kRowsPerCall || i == rows - 1) {
      driver.InsertRecords(table, records, QString());
      records.Clear();
    }
  }
  driver.Commit();
  r.insert = msSince(timer);

  timer.restart();
  qint64 length = 0;
  int count = 0;
  DbQuery* query = driver.CreateAbfrageAll(table, {}, 0);
  TOrlRecord read;
  for (; !driver.QueryEof(query); driver.QueryNext(query)) {
    driver.QueryReadRecord(query, read);
    for (int c = 0; c < read.FieldCount(); ++c) length += read.GetField(c)->Value().size();
    ++count;
  }
  driver.FreeQuery(query);
  r.read = msSince(timer);
  if (count != rows || length == 0) throw std::runtime_error("the driver read too few rows");
  catalogue.connect(false);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  H2BenchArguments arguments;
  if (!arguments.read(application.arguments(), "h2_driver_bench", 200000, 3)) return 2;
  const QString& folder = arguments.folder;
  const int rows = arguments.rows;
  const int rounds = arguments.rounds;
  StartH2DriverStack();
  EnsureJavaVM();

  JdbcBenchProcess javaSide(folder, QStringLiteral(ORL_JDBC_BENCH_CLASSES), rows, {QStringLiteral("catalogue")});
  // Without the row block class the driver's figures would silently be value-by-value ones.
  if (!RowBlocksAvailable()) {
    std::fprintf(stderr, "the row block class is missing (%s beside the program): build it first\n",
                 qPrintable(QString::fromUtf16(kRowBlocksJarPath)));
    return 1;
  }
  Best driver;
  Best oneTransaction;
  Best perValue;
  Best perValueOne;
  Best oneRowStatements;
  Best java;
  try {
    for (int round = 1; round <= rounds; ++round) {
      driver.add(driverRound(folder, rows, round, 10000, true));
      oneTransaction.add(driverRound(folder, rows, round, 0, true));
      // The blocks' rows one to an insert statement, as before several rows went to one.
      SetRowBlockGroupRows(1);
      oneRowStatements.add(driverRound(folder, rows, round, 10000, true));
      SetRowBlockGroupRows(0);
      perValue.add(driverRound(folder, rows, round, 10000, false));
      perValueOne.add(driverRound(folder, rows, round, 0, false));
      QList<double> figures;
      if (!javaSide.round(round, 7, figures)) {
        std::fprintf(stderr, "the plain Java program failed\n");
        return 1;
      }
      java.add(Round{figures[0], figures[1], figures[2], figures[3], figures[4], figures[5], figures[6]});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  const auto perRow = [rows](double ms) { return ms * 1000.0 / rows; };
  std::printf("%d rows x 7 columns, best of %d rounds\n", rows, rounds);
  std::printf("bulk insert:  driver %9.1f ms = %6.2f us/row   plain JDBC %9.1f ms = %6.2f us/row   ratio %.2f\n",
              driver.r.insert, perRow(driver.r.insert), java.r.insert, perRow(java.r.insert),
              driver.r.insert / java.r.insert);
  std::printf("  in one:     driver %9.1f ms = %6.2f us/row   plain JDBC %9.1f ms = %6.2f us/row   ratio %.2f\n",
              oneTransaction.r.insert, perRow(oneTransaction.r.insert), java.r.insertInOne,
              perRow(java.r.insertInOne), oneTransaction.r.insert / java.r.insertInOne);
  std::printf("  plain JDBC without closing the database: %9.1f ms (ratio %.2f), in one %9.1f ms (ratio %.2f)\n",
              java.r.insertOpen, driver.r.insert / java.r.insertOpen, java.r.insertInOneOpen,
              oneTransaction.r.insert / java.r.insertInOneOpen);
  std::printf("full read:    driver %9.1f ms = %6.2f us/row   plain JDBC %9.1f ms = %6.2f us/row   ratio %.2f\n",
              driver.r.read, perRow(driver.r.read), java.r.read, perRow(java.r.read), driver.r.read / java.r.read);
  std::printf("one insert statement per row: %9.1f ms = %6.2f us/row (ratio %.2f, without the close %.2f)\n",
              oneRowStatements.r.insert, perRow(oneRowStatements.r.insert), oneRowStatements.r.insert / java.r.insert,
              oneRowStatements.r.insert / java.r.insertOpen);
  std::printf("value by value (no row blocks):\n");
  std::printf("bulk insert:  driver %9.1f ms = %6.2f us/row                                          ratio %.2f\n",
              perValue.r.insert, perRow(perValue.r.insert), perValue.r.insert / java.r.insert);
  std::printf("  in one:     driver %9.1f ms = %6.2f us/row                                          ratio %.2f\n",
              perValueOne.r.insert, perRow(perValueOne.r.insert), perValueOne.r.insert / java.r.insertInOne);
  std::printf("full read:    driver %9.1f ms = %6.2f us/row                                          ratio %.2f\n",
              perValue.r.read, perRow(perValue.r.read), perValue.r.read / java.r.read);
  std::printf("SCRIPT TO:    %9.1f ms = %6.2f us/row\n", java.r.script, perRow(java.r.script));
  std::printf("RUNSCRIPT:    %9.1f ms = %6.2f us/row\n", java.r.runScript, perRow(java.r.runScript));
  return 0;
}
