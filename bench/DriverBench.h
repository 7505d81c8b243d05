#pragma once
// What the driver benchmarks share: the catalogue-like rows they write, the best-of-rounds
// figures, and the driver's side of a round (bulk insert in one transaction as the XML import
// writes, then one full read of every column).

#include "config/model/OrlDbsTypes.h"
#include "database/core/OrlDbsData.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace driverbench {

inline double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

constexpr int kColumns = 7;

// Row i's values, as every side writes them.
inline QStringList rowValues(int i) {
  return {QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("Benennung des Teils ") + QString::number(i),
          QString::number(i % 100), QStringLiteral("ST"), QString::number(i % 1000),
          QStringLiteral("Bemerkung ") + QString::number(i), QStringLiteral("20261212")};
}
inline const QStringList kFields{"TEILNR", "BENENNUNG", "MENGE", "EINHEIT", "POS", "BEMERKUNG", "T_STAMP"};

struct Round {
  double insert = 1e300;
  double read = 1e300;
  void keepBest(const Round& other) {
    insert = std::min(insert, other.insert);
    read = std::min(read, other.read);
  }
};

// The driver (connected, its table empty) inserts the rows with InsertRecords in lists of 1,000
// records inside one transaction, then reads them all back with CreateAbfrageAll.
inline Round driverRound(TOrlDbsDataBase& driver, const QString& table, int rows) {
  Round r;
  QElapsedTimer timer;
  timer.start();
  driver.BeginTransaction();
  TOrlRecords records;
  for (int i = 0; i < rows; ++i) {
    auto record = std::make_unique<TOrlRecord>();
    const QStringList values = rowValues(i);
    for (int c = 0; c < kColumns; ++c) record->SetValue(kFields.at(c), values.at(c));
    records.Add(std::move(record));
    if (records.Count() == 1000 || i == rows - 1) {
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
  return r;
}

}  // namespace driverbench
