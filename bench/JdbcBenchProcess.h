#pragma once
// The plain-Java side of the H2 benchmarks (JdbcBench.java), started once and given one round at
// a time, so that it and the C++ side take turns under the same load.

#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/system/_4Files.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

// The arguments of an H2 benchmark program: <empty folder> [rows] [rounds].
struct H2BenchArguments {
  QString folder;
  int rows = 0;
  int rounds = 0;
  // False, with the usage printed, without a folder.
  bool read(const QStringList& args, const char* program, int defaultRows, int defaultRounds) {
    if (args.size() < 2) {
      std::fprintf(stderr, "usage: %s <empty folder> [rows] [rounds]\n", program);
      return false;
    }
    folder = args[1];
    rows = args.size() > 2 ? args[2].toInt() : defaultRows;
    rounds = args.size() > 3 ? args[3].toInt() : defaultRounds;
    return true;
  }
};

class JdbcBenchProcess {
 public:
  // `classes`: the folder of JdbcBench.class; `mode`: the program's arguments after the row count.
  JdbcBenchProcess(const QString& folder, const QString& classes, int rows, const QStringList& mode = {}) {
    const QString classPath = JavaClassPathOption(GetExeDir()).section(QLatin1Char('='), 1);
    java_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The engine runs with the settings the program's VM gives it.
    java_.start(GetJavaExePath(), QStringList{QStringLiteral("-Xms16M"), QStringLiteral("-Xmx%1M").arg(GetJavaHeapMB()),
                                              QString::fromLatin1(kH2ObjectCacheOff),
                                              QStringLiteral("-XX:-UsePerfData"), QStringLiteral("-cp"),
                                              classPath + QLatin1Char(':') + classes,
                                              QStringLiteral("JdbcBench"), folder, QString::number(rows)} +
                                      mode);
  }
  ~JdbcBenchProcess() {
    java_.closeWriteChannel();
    java_.waitForFinished(-1);
  }
  JdbcBenchProcess(const JdbcBenchProcess&) = delete;
  JdbcBenchProcess& operator=(const JdbcBenchProcess&) = delete;

  // Runs a round; its figures in milliseconds, in the order the program prints them. False when
  // the program ended or printed another number of figures.
  bool round(int number, int figureCount, QList<double>& figures) {
    java_.write(QByteArray::number(number) + '\n');
    while (!java_.canReadLine())
      if (!java_.waitForReadyRead(-1)) return false;
    const QList<QByteArray> parts = java_.readLine().trimmed().split(' ');
    if (parts.size() != figureCount) return false;
    figures.clear();
    for (const QByteArray& part : parts) figures << part.toDouble();
    return true;
  }

 private:
  QProcess java_;
};
