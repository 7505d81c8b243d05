// The database description of a large project configuration: the built-in tables of version 6.1
// plus 200 configured tables of 40 fields each, built from the file (cold) and handed out from
// the configuration object's cache (cached). Run: build/bin/database_description_bench

#include "config/store/FastVQKReader.h"
#include "config/store/OrlConfigExe.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kTables = 200;
constexpr int kFields = 40;

// Every field has its size, type and caption; every fifth is a price with its settings, every
// seventh multilingual; each table has a user index and its options.
QByteArray LargeProjectFile() {
  TVQKConnector connector;
  connector.SetAttribute(u"", QStringLiteral("Version"), QStringLiteral("1.1"));
  connector.WriteList(u"VIEWER\\LANGUAGES", {QStringLiteral("DE"), QStringLiteral("EN")});
  for (int table = 0; table < kTables; ++table) {
    const QString tableKey = QStringLiteral("DATABASE\\TABLES\\USERTAB%1").arg(table);
    for (int field = 0; field < kFields; ++field) {
      const QString key = tableKey + QStringLiteral("\\Felder\\F%1").arg(field);
      connector.WriteInteger(key + QStringLiteral("\\Size"), 10 + field);
      connector.WriteInteger(key + QStringLiteral("\\LaengenTyp"), 0);
      connector.WriteInteger(key + QStringLiteral("\\Typ"), field % 5 == 0 ? 6 : 0);
      if (field % 5 == 0) connector.WriteInteger(key + QStringLiteral("\\TypeConfiguration\\PriceDecCount"), 3);
      connector.WriteString(key + QStringLiteral("\\Bezeichnung\\DE"), QStringLiteral("Feld %1").arg(field));
      connector.WriteString(key + QStringLiteral("\\Bezeichnung\\EN"), QStringLiteral("Field %1").arg(field));
      connector.WriteBool(key + QStringLiteral("\\MehrSprachig"), field % 7 == 0);
    }
    connector.WriteList(tableKey + QStringLiteral("\\UserIndexe\\Index0\\Fields"), {QStringLiteral("F1"), QStringLiteral("F2")});
    connector.WriteBool(tableKey + QStringLiteral("\\UserIndexe\\Index0\\Unique"), true);
    connector.WriteBool(tableKey + QStringLiteral("\\UserOptions\\UseInFilter"), table % 2 == 0);
  }
  return connector.SaveToBytes();
}

// A configuration object over the large file in a temporary folder.
struct LargeConfiguration {
  LargeConfiguration() {
    const QString path = folder.filePath(QStringLiteral("Orl.vqk"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(LargeProjectFile());
    file.close();
    opened = config.OpenFile(path, false);
  }
  QTemporaryDir folder;
  TOrlConfigExe config;
  bool opened = false;
};

void BM_DescriptionColdBuild(benchmark::State& state) {
  LargeConfiguration large;
  if (!large.opened) state.SkipWithError("the configuration did not open");
  for (auto _ : state) {
    large.config.ResetCaches();
    benchmark::DoNotOptimize(large.config.GetDatabaseDescription()->TableCount());
  }
  state.counters["tables"] = double(large.config.GetDatabaseDescription()->TableCount());
}

void BM_DescriptionCachedRead(benchmark::State& state) {
  LargeConfiguration large;
  if (!large.opened) state.SkipWithError("the configuration did not open");
  large.config.GetDatabaseDescription();
  for (auto _ : state) benchmark::DoNotOptimize(large.config.GetDatabaseDescription()->TableCount());
}

}  // namespace

BENCHMARK(BM_DescriptionColdBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescriptionCachedRead)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
