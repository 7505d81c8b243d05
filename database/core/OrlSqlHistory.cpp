#include "database/core/OrlSqlHistory.h"

#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"

void TSqlHistory::Add(const QString& sql, qint32 elapsedMs, const QString& result) {
  std::lock_guard lock(mutex_);
  if (!rows_.empty() && rows_.back().Sql == sql) return;
  // Room is made only for a row that is appended: repeating the newest statement loses nothing.
  if (rows_.size() >= size_t(MaxRows)) rows_.pop_front();
  rows_.push_back({sql, elapsedMs, result});
  // A copy: the handler may replace itself.
  const TSqlHistoryAddEvent handler = onAdd_;
  if (handler) handler(sql, elapsedMs, result);
}

void TSqlHistory::AddResult(const QString& sql, qint32 elapsedMs, bool result) {
  Add(sql, elapsedMs, BoolToWideStr(result));
}

QString TSqlHistory::LastSqlText() const {
  std::lock_guard lock(mutex_);
  return rows_.empty() ? QString() : rows_.back().Sql;
}

std::vector<TSqlHistoryRow> TSqlHistory::Rows() const {
  std::lock_guard lock(mutex_);
  return {rows_.begin(), rows_.end()};
}

TSqlHistoryAddEvent TSqlHistory::SetOnAdd(TSqlHistoryAddEvent handler) {
  std::lock_guard lock(mutex_);
  std::swap(onAdd_, handler);
  return handler;
}

TSqlHistory& SqlHistory() {
  // One history for every driver of the process; it lives until the process ends.
  static TSqlHistory history;
  return history;
}

void AddSqlHistory(const QString& sql, qint32 elapsedMs, const QString& result) {
  SqlHistory().Add(sql, elapsedMs, result);
}

void AddSqlHistoryResult(const QString& sql, qint32 elapsedMs, bool result) {
  SqlHistory().AddResult(sql, elapsedMs, result);
}

void GetLastSqlText(QString& sql) { sql = SqlHistory().LastSqlText(); }

TSqlHistoryAddEvent SetOnSqlHistoryAdd(TSqlHistoryAddEvent handler) {
  return SqlHistory().SetOnAdd(std::move(handler));
}

bool MatchDatasetFieldsToSelect(const IOrlDbsQueryRow& row, const TSqlSelect& select) {
  QStringList used;
  select.GetConditionFieldNames(used);
  const bool selectAll = select.IsSelectAll();
  QStringList names;
  QStringList values;
  for (int i = 0; i < row.FieldCount(); ++i) {
    QString name;
    if (selectAll)
      name = select.GetTableName() + u'.' + WideUpperCase(row.FieldName(i));
    else if (i < select.Fields.Count())
      name = select.Fields.Items(i).AsString();
    else
      continue;  // a column the select did not ask for takes no part
    const bool isUsed = std::any_of(used.cbegin(), used.cend(),
                                    [&](const QString& usedName) { return usedName.compare(name, Qt::CaseInsensitive) == 0; });
    if (!isUsed) continue;
    names << name;
    values << row.FieldValue(i);
  }
  return select.Where.Evaluate(names, values);
}
