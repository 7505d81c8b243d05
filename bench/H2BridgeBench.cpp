// The Java bridge against plain Java on the same H2 jar, in the same run: the VM start, the first
// connection to a new database, and single-row inserts and reads by prepared statements (each row
// its own statement execution, as the H2 driver writes and reads rows). Run through
// bench/h2_bridge_bench.sh, or directly: h2_bridge_bench <empty folder> [rows, default 100000]
// [rounds, default 5]. The plain Java program is JdbcBench.java, compiled by the build.
//
// Each side runs its rounds in one VM (a process can start one VM only), each round on a new
// database, the sides taking turns; the first round includes the VMs' warm-up, the best round
// counts.

#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/system/_4Files.h"

#include "JdbcBenchProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// One round's figures in milliseconds.
struct Round {
  double connect = 0;
  double insert = 0;
  double read = 0;
};

// The best of the rounds; the connection to a new database from the first round, the VM's first.
struct Figures {
  double connect = 0;
  double insert = 1e300;
  double read = 1e300;
  void add(int round, const Round& r) {
    if (round == 1) connect = r.connect;
    insert = std::min(insert, r.insert);
    read = std::min(read, r.read);
  }
};

Round bridgeRound(const QString& folder, int rows, int round) {
  Round r;
  QElapsedTimer timer;
  timer.start();
  TJDBCConnection connection;
  connection.SetUrl(QStringLiteral("jdbc:h2:%1/bridge%2").arg(folder).arg(round));
  connection.SetUser(QStringLiteral("vq"));
  connection.SetPassword(QStringLiteral("pw"));
  connection.Connect(true);
  r.connect = msSince(timer);
  connection.ExecuteSQL(QStringLiteral("create table T (ID int primary key, NAME varchar(40))"));

  timer.restart();
  {
    const auto insert = connection.PrepareStatement(QStringLiteral("insert into T values (?, ?)"));
    for (int i = 0; i < rows; ++i) {
      insert->SetInt(0, i);
      insert->SetString(1, QStringLiteral("Teil ") + QString::number(i));
      insert->ExecuteUpdate();
    }
  }
  r.insert = msSince(timer);

  timer.restart();
  qint64 length = 0;
  {
    const auto select = connection.PrepareStatement(QStringLiteral("select NAME from T where ID = ?"));
    for (int i = 0; i < rows; ++i) {
      select->SetInt(0, i);
      length += select->ExecuteQuery()->GetString(0).size();
    }
  }
  r.read = msSince(timer);
  if (length == 0) std::fprintf(stderr, "nothing read\n");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  H2BenchArguments arguments;
  if (!arguments.read(application.arguments(), "h2_bridge_bench", 100000, 5)) return 2;
  const QString& folder = arguments.folder;
  const int rows = arguments.rows;
  const int rounds = arguments.rounds;
  InitializeVQJavaHelper();
  InitializeVQH2DatabaseHelper();
  InitializeVQJNI_JDBC();

  QElapsedTimer timer;
  timer.start();
  EnsureJavaVM();
  const double vmStart = msSince(timer);

  // The two sides take turns, round by round, so that both meet the machine's load alike.
  JdbcBenchProcess javaSide(folder, QStringLiteral(ORL_JDBC_BENCH_CLASSES), rows);
  Figures bridge;
  Figures java;
  for (int round = 1; round <= rounds; ++round) {
    bridge.add(round, bridgeRound(folder, rows, round));
    QList<double> figures;
    if (!javaSide.round(round, 3, figures)) {
      std::fprintf(stderr, "the plain Java program failed\n");
      return 1;
    }
    java.add(round, Round{figures[0], figures[1], figures[2]});
  }

  const auto perRow = [rows](double ms) { return ms * 1000.0 / rows; };
  std::printf("runtime: %s\n", qPrintable(GetJvmDllPath()));
  std::printf("VM start (JNI_CreateJavaVM):            %8.1f ms\n", vmStart);
  std::printf("first connection, new database:  bridge %8.1f ms   plain Java %8.1f ms\n", bridge.connect, java.connect);
  std::printf("%d single-row inserts (best of %d): bridge %8.1f ms = %6.2f us/row   plain Java %8.1f ms = %6.2f us/row   ratio %.2f\n",
              rows, rounds, bridge.insert, perRow(bridge.insert), java.insert, perRow(java.insert), bridge.insert / java.insert);
  std::printf("%d single-row reads (best of %d):   bridge %8.1f ms = %6.2f us/row   plain Java %8.1f ms = %6.2f us/row   ratio %.2f\n",
              rows, rounds, bridge.read, perRow(bridge.read), java.read, perRow(java.read), bridge.read / java.read);
  return 0;
}
