// The user tables' file under many small writes: the H2 driver in h2Serialized mode edits one note
// of a small user table (NOTIZ, in QXLocal) and commits, 1,000 times; each outermost commit gives
// the write access back and so closes the file, as when a user edits notes one after the other.
// Once with the driver's closing without compaction (MAX_COMPACT_TIME=0) and once with the
// engine's own compaction time at closing. Printed per run: the file's size after filling it,
// after the edits (with the live share the engine reports), the time per edit, and the file's
// size and the time of the disconnect, which compacts the file when that pays. Run through
// bench/h2_compaction_bench.sh, or directly: h2_compaction_bench <empty folder> [edits] [notes].

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQJDBC.h"

#include "DriverBench.h"
#include "H2BenchCatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

const QByteArray kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"><DATABASE><TYP>sH2Database</TYP>"
    "<H2Database></H2Database></DATABASE></KORVANE>";

using driverbench::msSince;

struct Run {
  qint64 filled = 0;
  qint64 edited = 0;
  int livePercent = 0;
  double msPerEdit = 0;
  double disconnectMs = 0;
  qint64 disconnected = 0;
};

Run run(const QString& folder, int closeCompactMs, int edits, int notes) {
  h2bench::Catalogue catalogue(folder + QStringLiteral("/compact%1/Data").arg(closeCompactMs), kConfig, QStringLiteral("NOTIZ"),
                               [&](TOrlDbsDataBaseH2& driver) { driver.SetCloseCompactTime(closeCompactMs); });
  TOrlDbsDataBaseH2& driver = catalogue.driver;
  const QString table = QStringLiteral("NOTIZ");
  TOrlRecords records;
  for (int i = 0; i < notes; ++i) {
    auto record = std::make_unique<TOrlRecord>();
    record->SetValue(QStringLiteral("N_SPRACH"), QStringLiteral("de"));
    record->SetValue(QStringLiteral("N_KVARI"), QStringLiteral("K-%1").arg(i));
    record->SetValue(QStringLiteral("N_LFDNR"), QStringLiteral("1"));
    record->SetValue(QStringLiteral("N_TITEL"), QStringLiteral("Notiz %1").arg(i));
    record->SetValue(QStringLiteral("N_TEXT"), QStringLiteral("Text der Notiz %1. ").arg(i).repeated(10));
    records.Add(std::move(record));
  }
  driver.BeginTransaction();
  driver.InsertRecords(table, records, QString());
  driver.Commit();
  const QString local = driver.GetLocalFolder() + QStringLiteral("/QXLocal.mv.db");

  Run r;
  r.filled = QFileInfo(local).size();
  QElapsedTimer timer;
  timer.start();
  TOrlRecord edit;
  for (int i = 0; i < edits; ++i) {
    edit.SetValue(QStringLiteral("N_TITEL"), QStringLiteral("Bearbeitung %1").arg(i));
    driver.UpdateRecords(table, {QStringLiteral("N_KVARI")}, {QStringLiteral("K-%1").arg(i % notes)}, edit, 0);
  }
  r.msPerEdit = msSince(timer) / edits;
  r.edited = QFileInfo(local).size();
  {
    // Read-only, while the driver holds nothing of the file.
    driver.CloseAll(false);
    std::unique_ptr<TJDBCConnection> connection = driver.ConnectLocal(false);
    r.livePercent = LiveFilePercent(*connection);
    connection->Disconnect();
  }
  if (driver.CountTableRecords(table) != notes) throw std::runtime_error("notes lost");
  // The count linked the user tables for reading only: the edits mark the file as written.
  timer.restart();
  catalogue.connect(false);
  r.disconnectMs = msSince(timer);
  r.disconnected = QFileInfo(local).size();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: h2_compaction_bench <empty folder> [edits] [notes]\n");
    return 2;
  }
  const int edits = args.size() > 2 ? args[2].toInt() : 1000;
  const int notes = args.size() > 3 ? args[3].toInt() : 200;
  StartH2DriverStack();
  std::printf("%d notes, %d edits of one note each committed (the file closes after each)\n", notes, edits);
  std::printf("%-28s %10s %12s %6s %10s %12s %14s\n", "closing", "filled KB", "edited KB", "live", "ms/edit",
              "disconnect ms", "after it KB");
  try {
    for (const auto& [name, ms] : {std::pair{"MAX_COMPACT_TIME=0", 0}, std::pair{"engine's default (200 ms)", -1}}) {
      const Run r = run(args[1], ms, edits, notes);
      std::printf("%-28s %10.1f %12.1f %5d%% %10.2f %12.1f %14.1f\n", name, double(r.filled) / 1024,
                  double(r.edited) / 1024, r.livePercent, r.msPerEdit, r.disconnectMs, double(r.disconnected) / 1024);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
