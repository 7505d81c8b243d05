// The XML export and import of a table against H2's own SCRIPT TO and RUNSCRIPT of the same table,
// in the same run, on H2 databases in a work folder: a 7-column table, the same with an index
// besides its key (imports only) and a table with a BLOB per row. Run through
// bench/xml_exchange_bench.sh, or directly:
//   xml_exchange_bench <empty folder> [rows, default 200000] [BLOB rows, default 5000]
//                      [rows imported, default as exported] [rounds, default 3]
//                      [export: the exports only; import: the imports on blocks and RUNSCRIPT only]
// The tables are filled by one SQL statement each (not timed). The XML side runs through the
// program's database object and the H2 driver; the H2 side runs its statements on a plain JDBC
// connection to a database of its own, filled the same way with the same table. The contenders
// take turns within each round (each export into a folder of its own); the best round counts.
// The XML side runs twice per round: with rows crossing the Java bridge in blocks (as the
// program does) and value by value (as where the row block class is missing); the export runs a
// third time with each range query's result built whole before its first row is read (as before
// the range queries streamed), a fourth in key ranges only (as before the export read tables in
// table order), and a table whose last row is out of key order is exported too (a first try in
// table order that gives up at that row, then the key ranges); the import of the 7-column table
// runs a third time with the blocks' rows bound one to an insert statement (as before several rows
// went to one). The export on blocks also runs with each row block read only when needed instead of
// while the one before is written, the two back to back, each first every other round. Each time
// is given on the clock and in processor time.

#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"
#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/exchange/OrlDbsXMLExport.h"
#include "database/exchange/OrlDbsXMLImExportHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

const QByteArray kTables =
    "<TABLES>"
    "<BENCH><Felder><B_NR><Size>i12</Size></B_NR><B_MENGE><Typ>i4</Typ></B_MENGE>"
    "<B_TEXT1><Size>i50</Size></B_TEXT1><B_TEXT2><Size>i50</Size></B_TEXT2><B_TEXT3><Size>i50</Size></B_TEXT3>"
    "<B_TEXT4><Size>i50</Size></B_TEXT4><B_TEXT5><Size>i50</Size></B_TEXT5></Felder>"
    "<UserIndexe><Key><Fields>lsB_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></BENCH>"
    "<BENCHI><Felder><B_NR><Size>i12</Size></B_NR><B_MENGE><Typ>i4</Typ></B_MENGE>"
    "<B_TEXT1><Size>i50</Size></B_TEXT1><B_TEXT2><Size>i50</Size></B_TEXT2><B_TEXT3><Size>i50</Size></B_TEXT3>"
    "<B_TEXT4><Size>i50</Size></B_TEXT4><B_TEXT5><Size>i50</Size></B_TEXT5></Felder>"
    "<UserIndexe><Key><Fields>lsB_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></BENCHI>"
    "<BENCHX><Felder><B_NR><Size>i12</Size></B_NR><B_MENGE><Typ>i4</Typ></B_MENGE>"
    "<B_TEXT1><Size>i50</Size></B_TEXT1><B_TEXT2><Size>i50</Size></B_TEXT2><B_TEXT3><Size>i50</Size></B_TEXT3>"
    "<B_TEXT4><Size>i50</Size></B_TEXT4><B_TEXT5><Size>i50</Size></B_TEXT5></Felder>"
    "<UserIndexe><Key><Fields>lsB_NR</Fields><Unique>bTrue</Unique></Key>"
    "<ByText><Fields>lsB_TEXT1</Fields></ByText></UserIndexe></BENCHX>"
    "<BENCHO><Felder><B_NR><Size>i12</Size></B_NR><B_MENGE><Typ>i4</Typ></B_MENGE>"
    "<B_TEXT1><Size>i50</Size></B_TEXT1><B_TEXT2><Size>i50</Size></B_TEXT2><B_TEXT3><Size>i50</Size></B_TEXT3>"
    "<B_TEXT4><Size>i50</Size></B_TEXT4><B_TEXT5><Size>i50</Size></B_TEXT5></Felder>"
    "<UserIndexe><Key><Fields>lsB_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></BENCHO>"
    "<BLOBT><Felder><BL_ID><Typ>i4</Typ></BL_ID><BL_DATA><Typ>i2</Typ></BL_DATA></Felder>"
    "<UserIndexe><Key><Fields>lsBL_ID</Fields><Unique>bTrue</Unique></Key></UserIndexe></BLOBT>"
    "</TABLES>";

// The same rows on both sides: seven columns, a key, a number and five texts.
QString FillSql(const QString& table, int rows) {
  return QStringLiteral(
             "insert into %1 (b_nr, b_menge, b_text1, b_text2, b_text3, b_text4, b_text5) select 'K' || lpad(x, 9, "
             "'0'), x, 'Benennung ' || x, 'Werkstoff & Norm ' || mod(x, 97), 'Bemerkung <' || mod(x, 13) || '>', "
             "'Hersteller ' || mod(x, 31), 'Zeile \"' || x || '\"' from system_range(0, %2)")
      .arg(table)
      .arg(rows - 1);
}
// The same with the first text in no order of the key's, as a name that a second index sorts.
QString FillUnorderedSql(const QString& table, int rows) {
  return FillSql(table, rows).replace(QStringLiteral("'Benennung ' || x,"),
                                      QStringLiteral("'Benennung ' || mod(x * 7919, %1),").arg(rows));
}
// 2,000 bytes per BLOB.
QString FillBlobSql(int rows) {
  return QStringLiteral("insert into blobt (bl_id, bl_data) select x, stringtoutf8(repeat('BLOB' || mod(x, 10), 400)) "
                        "from system_range(1, %1)")
      .arg(rows);
}

// The processor time of the whole process (every thread, the VM's too): on a busy machine it
// varies far less than the time on the clock.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
  double seconds = 0;
  double cpuSeconds = 0;
};

Timing Seconds(const std::function<void()>& body) {
  QElapsedTimer timer;
  const double cpu = ProcessCpuSeconds();
  timer.start();
  body();
  return {double(timer.nsecsElapsed()) / 1e9, ProcessCpuSeconds() - cpu};
}

// The best time of each contender over the rounds, in the order they first ran; on the clock and
// in processor time, each the best of its own.
struct BestTimes {
  std::vector<std::string> order;
  std::map<std::string, std::pair<int, Timing>> best;
  void add(const std::string& what, int rows, Timing timing) {
    auto [it, added] = best.try_emplace(what, rows, timing);
    if (added) order.push_back(what);
    it->second.second.seconds = std::min(it->second.second.seconds, timing.seconds);
    it->second.second.cpuSeconds = std::min(it->second.second.cpuSeconds, timing.cpuSeconds);
  }
  void print() const {
    for (const std::string& what : order) {
      const auto& [rows, timing] = best.at(what);
      std::printf("%-48s %8d rows %9.3f s %10.0f rows/s   cpu %8.3f s %10.0f rows/s\n", what.c_str(), rows,
                  timing.seconds, rows / timing.seconds, timing.cpuSeconds, rows / timing.cpuSeconds);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: xml_exchange_bench <empty folder> [rows] [BLOB rows] [rows imported]\n");
    return 2;
  }
  const QString folder = QDir(args[1]).absolutePath();
  const int rows = args.size() > 2 ? args[2].toInt() : 200000;
  const int blobRows = args.size() > 3 ? args[3].toInt() : 5000;
  const int importRows = args.size() > 4 ? args[4].toInt() : rows;
  const int rounds = args.size() > 5 ? std::max(1, args[5].toInt()) : 3;
  // For a profile of the export: neither the import nor RUNSCRIPT runs.
  const bool exportOnly = args.size() > 6 && args[6] == QStringLiteral("export");
  // For a profile of the import: the imports on blocks against RUNSCRIPT, nothing else.
  const bool importOnly = args.size() > 6 && args[6] == QStringLiteral("import");
  StartH2DriverStack();

  try {
    // The XML side: the program's database object over the H2 driver.
    QDir().mkpath(folder + QStringLiteral("/xml/Data"));
    const QString project = folder + QStringLiteral("/xml/Data/Orl.vqk");
    {
      QFile file(project);
      if (!file.open(QIODevice::WriteOnly)) return 1;
      file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sH2Database"
                 "</TYP><H2Database></H2Database>" + kTables + "</DATABASE></KORVANE>");
    }
    TOrlConfigExe config;
    config.OpenFile(project, true);
    TOrlDbsExe database;
    database.SetConfig(&config);
    if (!database.CreateDatabase(true, nullptr, 0, nullptr, QString())) return 1;
    database.SetActive(true);
    // The driver holds write access from a write to the end of the transaction around it.
    database.BeginTransaction();
    for (const char* table : {"BENCH", "BENCHI", "BENCHX", "BLOBT"}) {
      TOrlRecord row;
      row.SetValue(QString::fromLatin1(table == QByteArrayView("BLOBT") ? "BL_ID" : "B_NR"), QStringLiteral("-1"));
      database.InsertRecord(QString::fromLatin1(table), row, nullptr, QString());
    }
    auto& connection = dynamic_cast<TOrlDbsDataBaseH2&>(*database.GetDriver()).GetConnection();
    connection.ExecuteSQL(QStringLiteral("delete from bench"));
    connection.ExecuteSQL(QStringLiteral("delete from benchi"));
    connection.ExecuteSQL(QStringLiteral("delete from benchx"));
    connection.ExecuteSQL(QStringLiteral("delete from blobt"));
    connection.ExecuteSQL(QStringLiteral("delete from bencho"));
    connection.ExecuteSQL(FillSql(QStringLiteral("bench"), rows));
    connection.ExecuteSQL(FillSql(QStringLiteral("benchi"), importRows));
    connection.ExecuteSQL(FillUnorderedSql(QStringLiteral("benchx"), importRows));
    connection.ExecuteSQL(FillBlobSql(blobRows));
    // BENCH's rows with its first key inserted last: the export's worst case, in table order up
    // to the last row and then again in key ranges.
    connection.ExecuteSQL(QStringLiteral("insert into bencho select * from bench where b_nr <> 'K000000000'"));
    connection.ExecuteSQL(QStringLiteral("insert into bencho select * from bench where b_nr = 'K000000000'"));
    database.Commit();

    const auto exportTable = [&](const char* table, const QString& exchange) {
      ExportTableToXML(database, QString::fromLatin1(table), exchange, {}, nullptr, nullptr, false, false, true, {});
    };
    // As the export before it streamed its range queries: each block's result built whole first.
    const auto exportInRanges = [&](const char* table, const QString& exchange) {
      TExportTableToXMLClass exporter(database, exchange);
      exporter.BlobFolders = true;
      exporter.StreamRanges = false;
      exporter.TableOrder = false;
      exporter.ExportTable(QString::fromLatin1(table), nullptr);
    };
    // As the export before it read tables in table order: streamed key ranges only.
    const auto exportInKeyRanges = [&](const char* table, const QString& exchange) {
      TExportTableToXMLClass exporter(database, exchange);
      exporter.BlobFolders = true;
      exporter.TableOrder = false;
      exporter.ExportTable(QString::fromLatin1(table), nullptr);
    };
    const auto importTable = [&](const char* table, const QString& exchange) {
      ImportTableFromXMLUnchecked(database, QString::fromLatin1(table), QString(), exchange, false, {}, {}, 0, nullptr,
                                  {});
    };
    // H2's own: a plain JDBC connection to a database of its own with the same tables.
    TJDBCConnection h2;
    h2.SetUrl(QStringLiteral("jdbc:h2:%1/script/bench").arg(folder));
    h2.SetUser(QStringLiteral("vq"));
    h2.SetPassword(QStringLiteral("pw"));
    h2.Connect(true);
    const QString columns = QStringLiteral(
        "(b_nr varchar(12) not null primary key, b_menge int, b_text1 varchar(50), b_text2 varchar(50), "
        "b_text3 varchar(50), b_text4 varchar(50), b_text5 varchar(50))");
    h2.ExecuteSQL(QStringLiteral("create table bench ") + columns);
    h2.ExecuteSQL(FillSql(QStringLiteral("bench"), rows));
    // The same rows with an index besides the key, on a column in no order of the key's.
    h2.ExecuteSQL(QStringLiteral("create table benchx ") + columns);
    h2.ExecuteSQL(QStringLiteral("create index benchx1 on benchx (b_text1)"));
    h2.ExecuteSQL(FillUnorderedSql(QStringLiteral("benchx"), importRows));
    h2.ExecuteSQL(QStringLiteral("create table blobt (bl_id int not null primary key, bl_data blob)"));
    h2.ExecuteSQL(FillBlobSql(blobRows));
    const QString script = folder + QStringLiteral("/script/bench.sql");
    const QString blobScript = folder + QStringLiteral("/script/blobt.sql");
    const QString indexedScript = folder + QStringLiteral("/script/benchx.sql");

    // Without the row block class every "blocks" figure would silently be a value-by-value one.
    if (!RowBlocksAvailable()) {
      std::fprintf(stderr, "the row block class is missing (%s beside the program): build it first\n",
                   qPrintable(QString::fromUtf16(kRowBlocksJarPath)));
      return 1;
    }
    std::printf("runtime: %s\n", qPrintable(GetJvmDllPath()));
    BestTimes best;
    int exchangeNumber = 0;
    const auto newExchange = [&] { return folder + QStringLiteral("/exchange%1").arg(++exchangeNumber); };
    // The import's files, exported once (not timed).
    const QString importFolder = newExchange();
    if (!exportOnly) {
      exportTable("BENCHI", importFolder);
      exportTable("BENCHX", importFolder);
      exportTable("BLOBT", importFolder);
    }
    for (int round = 1; round <= rounds; ++round) {
      const int firstExchange = exchangeNumber + 1;
      for (const bool blocks : {true, false}) {
        if (importOnly) {
          if (!blocks) continue;
          best.add("XML import, 7 columns", importRows, Seconds([&] { importTable("BENCHI", importFolder); }));
          best.add("XML import, 7 columns, second index", importRows,
                   Seconds([&] { importTable("BENCHX", importFolder); }));
          continue;
        }
        SetRowBlocksEnabled(blocks);
        const std::string side = blocks ? "XML " : "XML, value by value, ";
        const QString exchange = newExchange();
        if (blocks) {
          // Beside it, each row block read only when the export needs it instead of while it writes
          // the one before; the two back to back, each first every other round.
          for (const bool ahead : {round % 2 == 0, round % 2 != 0}) {
            SetReadAheadEnabled(ahead);
            const QString into = ahead ? exchange : newExchange();
            best.add(ahead ? side + "export, 7 columns" : "XML export, no read ahead, 7 columns", rows,
                     Seconds([&] { exportTable("BENCH", into); }));
          }
          SetReadAheadEnabled(true);
        } else {
          best.add(side + "export, 7 columns", rows, Seconds([&] { exportTable("BENCH", exchange); }));
        }
        best.add(side + "export, BLOB per row", blobRows, Seconds([&] { exportTable("BLOBT", exchange); }));
        if (exportOnly) continue;
        best.add(side + "import, 7 columns", importRows, Seconds([&] { importTable("BENCHI", importFolder); }));
        best.add(side + "import, BLOB per row", blobRows, Seconds([&] { importTable("BLOBT", importFolder); }));
        best.add(side + "import, 7 columns, second index", importRows,
                 Seconds([&] { importTable("BENCHX", importFolder); }));
        if (!blocks) continue;
        // The blocks' rows bound one to a statement, as before several rows went to one.
        SetRowBlockGroupRows(1);
        best.add("XML import, one statement per row, 7 columns", importRows,
                 Seconds([&] { importTable("BENCHI", importFolder); }));
        SetRowBlockGroupRows(0);
      }
      SetRowBlocksEnabled(true);
      if (!importOnly) {
        {
          const QString exchange = newExchange();
          best.add("XML export, ranges built whole, 7 columns", rows,
                   Seconds([&] { exportInRanges("BENCH", exchange); }));
        }
        {
          const QString exchange = newExchange();
          best.add("XML export, key ranges only, 7 columns", rows,
                   Seconds([&] { exportInKeyRanges("BENCH", exchange); }));
        }
        {
          const QString exchange = newExchange();
          best.add("XML export, last row out of key order, 7 columns", rows,
                   Seconds([&] { exportTable("BENCHO", exchange); }));
        }
      }
      best.add("H2 SCRIPT TO, 7 columns", rows,
               Seconds([&] { h2.ExecuteSQL(QStringLiteral("script to '%1' table bench").arg(script)); }));
      best.add("H2 SCRIPT TO, BLOB per row", blobRows,
               Seconds([&] { h2.ExecuteSQL(QStringLiteral("script to '%1' table blobt").arg(blobScript)); }));
      if (!exportOnly) {
        h2.ExecuteSQL(QStringLiteral("drop table bench"));
      best.add("H2 RUNSCRIPT, 7 columns", rows,
               Seconds([&] { h2.ExecuteSQL(QStringLiteral("runscript from '%1'").arg(script)); }));
      h2.ExecuteSQL(QStringLiteral("drop table blobt"));
      best.add("H2 RUNSCRIPT, BLOB per row", blobRows,
               Seconds([&] { h2.ExecuteSQL(QStringLiteral("runscript from '%1'").arg(blobScript)); }));
      h2.ExecuteSQL(QStringLiteral("script to '%1' table benchx").arg(indexedScript));
      h2.ExecuteSQL(QStringLiteral("drop table benchx"));
      best.add("H2 RUNSCRIPT, 7 columns, second index", importRows,
               Seconds([&] { h2.ExecuteSQL(QStringLiteral("runscript from '%1'").arg(indexedScript)); }));
      }
      // The exports of the round are not needed again.
      for (int n = firstExchange; n <= exchangeNumber; ++n)
        QDir(folder + QStringLiteral("/exchange%1").arg(n)).removeRecursively();
    }
    std::printf("best of %d rounds, the contenders taking turns\n", rounds);
    best.print();
    if (!exportOnly && (database.CountTableRecords(QStringLiteral("BENCHI")) != importRows ||
                        database.CountTableRecords(QStringLiteral("BENCHX")) != importRows ||
                        database.CountTableRecords(QStringLiteral("BLOBT")) != blobRows)) {
      std::fprintf(stderr, "the imported tables do not hold every row\n");
      return 1;
    }
    h2.Disconnect();
    database.SetActive(false);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
