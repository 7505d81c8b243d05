#pragma once
// The history of the SQL statements the drivers run when they open queries, with the time each
// took and a short result, for diagnosis: the newest statement goes into error reports, and a
// host may watch the statements as they come. One history serves the whole process.
//
// Also the re-check of a fetched row against the condition of its select, for drivers whose
// server compares without regard to case where the select asks for case.

#include "database/core/OrlSqlSelect.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// One statement of the history.
struct TSqlHistoryRow {
  QString Sql;
  qint32 ElapsedMs = 0;
  QString Result;  // "1" or "0" for a Boolean result, empty after an error
};

// Called with each statement appended: its text, elapsed milliseconds and result.
using TSqlHistoryAddEvent = std::function<void(const QString& sql, qint32 elapsedMs, const QString& result)>;

class TSqlHistory {
 public:
  static constexpr int MaxRows = 100;

  // Appends the statement unless it equals the newest one (exactly); the oldest row makes room
  // when the history is full. The handler hears of every row appended.
  void Add(const QString& sql, qint32 elapsedMs, const QString& result);
  // Add with "1" or "0".
  void AddResult(const QString& sql, qint32 elapsedMs, bool result);
  // The text of the newest statement; empty when there is none.
  QString LastSqlText() const;
  // The rows, oldest first.
  std::vector<TSqlHistoryRow> Rows() const;
  // Installs the handler (an empty one removes it); returns the one it replaces.
  TSqlHistoryAddEvent SetOnAdd(TSqlHistoryAddEvent handler);

 private:
  // The drivers of this system run on the user-interface thread, but the history is shared by
  // every driver of the process and may be read from anywhere (error reports, a watching host):
  // one lock guards the rows and the handler. The handler is called under the lock, so that it
  // hears the statements one at a time and in the order of the rows; the lock is recursive, so
  // the handler may read the history itself (it must not wait for another thread that uses it).
  mutable std::recursive_mutex mutex_;
  std::deque<TSqlHistoryRow> rows_;
  TSqlHistoryAddEvent onAdd_;
};

// The process-wide history.
TSqlHistory& SqlHistory();
void AddSqlHistory(const QString& sql, qint32 elapsedMs, const QString& result);
void AddSqlHistoryResult(const QString& sql, qint32 elapsedMs, bool result);
void GetLastSqlText(QString& sql);
// Installs the process-wide handler; returns the one it replaces. Nothing in this system installs
// one; it is there for hosts that want to watch the statements.
TSqlHistoryAddEvent SetOnSqlHistoryAdd(TSqlHistoryAddEvent handler);

// The current row of an open query, as the re-check reads it.
class IOrlDbsQueryRow {
 public:
  virtual ~IOrlDbsQueryRow() = default;
  virtual int FieldCount() const = 0;
  virtual QString FieldName(int index) const = 0;
  // The value's text as the driver reads it (its GetFieldValue).
  virtual QString FieldValue(int index) const = 0;
};

// Whether the current row meets the WHERE condition of the select. A column is named after the
// main table and its field name in upper case when the select fetches every field, else after
// the select's field at its position; only the columns the condition names are read.
bool MatchDatasetFieldsToSelect(const IOrlDbsQueryRow& row, const TSqlSelect& select);
