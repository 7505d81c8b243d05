// Rendering a select of 20 conditions into a dialect's executed text and re-checking a row
// against it, as a driver does for every query it opens from the query model.
// Run: build/bin/sql_statement_bench

#include "database/core/OrlSqlStatement.h"

#include <benchmark/benchmark.h>

namespace {

// Indexed by the benchmark's argument, 0 to 3 through DenseRange.
const char* const kDialects[] = {"MySQLNative", "ADOMSSQL", "H2Database", "OracleNative"};

// ART joined with PREIS; 20 comparisons ("=", "like", "<>", upper() on both sides), the last
// five in a nested "or" group.
void BuildSelect(TSqlSelect& select) {
  select.Joins.SetTableName(QStringLiteral("ART"));
  auto join = std::make_unique<TSqlJoin>();
  join->SetJoinType(jtLeft);
  join->SetTableName(QStringLiteral("PREIS"));
  join->SetAlias(QStringLiteral("P"));
  // The join condition P.NR = ART.NR; its right side is set to a field after the condition is
  // added.
  TSqlSimpleCondition& on = join->OnCondition.AddSimpleCondition(
      QString(), QString(), QStringLiteral("P"), QStringLiteral("NR"), QStringLiteral("="), QString(), QString());
  on.Right.SetField(TSqlField(QStringLiteral("ART"), QStringLiteral("NR")));
  select.Joins.Add(std::move(join));
  // Selects ART.F0 to ART.F3, ordered by F0 and limited to 100 rows.
  for (int i = 0; i < 4; ++i)
    select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("ART"), QStringLiteral("F%1").arg(i)));
  select.OrderBy.AddOrderBy(QStringLiteral("ART"), QStringLiteral("F0"), omAscending, false);
  select.RowLimit = 100;

  const QString ops[] = {QStringLiteral("="), QStringLiteral("like"), QStringLiteral("<>")};
  auto group = std::make_unique<TSqlCondition>();
  // Conditions 0 to 14 are joined to Where with "and", and 15 to 19 with "or" inside the group.
  // Every fourth one (i % 4 == 0) wraps both sides in upper(). The operator is chosen by i % 3,
  // and "like" gets a value with '*': for i = 4, upper(ART.F4) like upper('Wert*4').
  for (int i = 0; i < 20; ++i) {
    TSqlCondition& target = i < 15 ? select.Where : *group;
    const QString function = i % 4 == 0 ? QStringLiteral("upper") : QString();
    target.AddSimpleCondition(i < 15 ? QStringLiteral("and") : QStringLiteral("or"), function, QStringLiteral("ART"),
                              QStringLiteral("F%1").arg(i), ops[i % 3], function,
                              i % 3 == 1 ? QStringLiteral("Wert*%1").arg(i) : QStringLiteral("Wert%1").arg(i));
  }
  // The "or" group becomes a single item of Where only once all five of its conditions are in it.
  select.Where.AddItem(QStringLiteral("and"), std::move(group));
}

void ConnectCallbacks(TOrlSqlStatement& statement) {
  // Names are lowercased, values are passed through unchanged, and the like wildcards * and ?
  // become % and _.
  statement.OnTableName = [](const QString& name) { return name.toLower(); };
  statement.OnFieldName = [](const QString& name) { return name.toLower(); };
  statement.OnEncodeValue = [](const QString& value) { return value; };
  statement.OnEscapeLike = [](QString pattern) { return pattern.replace(u'*', u'%').replace(u'?', u'_'); };
}

void BM_RenderAndEvaluate(benchmark::State& state) {
  const QString dialect = QString::fromLatin1(kDialects[state.range(0)]);
  state.SetLabel(kDialects[state.range(0)]);
  TSqlSelect select;
  BuildSelect(select);
  QStringList names;
  QStringList values;
  for (int i = 0; i < 20; ++i) {
    names << QStringLiteral("ART.F%1").arg(i);
    values << QStringLiteral("WERT%1X").arg(i);
  }
  // Each iteration makes a fresh statement from the dialect's factory, so its construction is
  // timed together with the rendering and with the evaluation of the where clause against the 20
  // values "WERTnX".
  for (auto _ : state) {
    std::unique_ptr<TOrlSqlStatement> statement = GetSqlStatementClass(dialect)();
    ConnectCallbacks(*statement);
    benchmark::DoNotOptimize(statement->GetSqlEx(nullptr, dialect, select, true, false));
    benchmark::DoNotOptimize(select.Where.Evaluate(names, values));
  }
}
// A fixed 100,000 iterations for each of the four dialects.
BENCHMARK(BM_RenderAndEvaluate)->DenseRange(0, 3)->Iterations(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
