/*
 * Tests TSqlHistory, a list of executed statements capped at MaxRows, with a handler told of each
 * row appended. Also tests the process-wide history functions and MatchDatasetFieldsToSelect,
 * which re-checks a fetched row against a select's where condition. The fixture collects each
 * handler call in heard_, and FakeQueryRow records which column values are read.
 */
#include "database/core/OrlSqlHistory.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <thread>

namespace {

struct Heard {
  QString sql;
  qint32 elapsedMs;
  QString result;
};

class TSqlHistoryTest : public ::testing::Test {
 protected:
  TSqlHistoryTest() {
    // The handler is told of a row only when it is appended; a repeat of the newest statement is
    // neither kept nor told.
    history_.SetOnAdd([this](const QString& sql, qint32 elapsedMs, const QString& result) {
      heard_.push_back({sql, elapsedMs, result});
    });
  }
  QStringList Texts() const {
    QStringList texts;
    for (const TSqlHistoryRow& row : history_.Rows()) texts << row.Sql;
    return texts;
  }
  static QString Statement(int n) { return QStringLiteral("select %1").arg(n); }

  TSqlHistory history_;
  std::vector<Heard> heard_;
};

// AddResult stores success as "1". The repeat is dropped, so the first elapsed time and result
// stay.
TEST_F(TSqlHistoryTest, RepeatedNewestStatementIsKeptOnceAndHeardOnce) {
  history_.AddResult(QStringLiteral("A"), 12, true);
  history_.AddResult(QStringLiteral("A"), 30, false);
  ASSERT_EQ(history_.Rows().size(), 1u);
  EXPECT_EQ(history_.Rows()[0].ElapsedMs, 12);
  EXPECT_EQ(history_.Rows()[0].Result, QStringLiteral("1"));
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].sql, QStringLiteral("A"));
  EXPECT_EQ(heard_[0].elapsedMs, 12);
  EXPECT_EQ(heard_[0].result, QStringLiteral("1"));

  history_.Add(QStringLiteral("a"), 1, QString());  // compared with case
  history_.Add(QStringLiteral("A"), 2, QString());  // A, a, A: not the newest
  EXPECT_EQ(Texts(), (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("A")}));
  EXPECT_EQ(heard_.size(), 3u);
  EXPECT_EQ(history_.LastSqlText(), QStringLiteral("A"));
}

// After 101 adds the oldest statement is gone and the newest 100 remain, in the order they were
// added.
TEST_F(TSqlHistoryTest, KeepsTheNewestHundred) {
  EXPECT_EQ(history_.LastSqlText(), QString());
  for (int n = 1; n <= 101; ++n) history_.Add(Statement(n), n, QStringLiteral("0"));
  QStringList expected;
  for (int n = 2; n <= 101; ++n) expected << Statement(n);
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(history_.LastSqlText(), Statement(101));

  // Repeating the newest statement of a full history loses no row.
  history_.Add(Statement(101), 5, QString());
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(heard_.size(), 101u);
}

// Four threads add 2000 different statements each, reading the last text between adds.
TEST_F(TSqlHistoryTest, ThreadsAddingAtOnceLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int n = 0; n < kPerThread; ++n) {
        history_.Add(QStringLiteral("T%1 %2").arg(t).arg(n), n, QString());
        (void)history_.LastSqlText();
      }
    });
  for (std::thread& thread : threads) thread.join();
  // Every statement differs from every other, so each one was appended and heard.
  EXPECT_EQ(heard_.size(), size_t(kThreads * kPerThread));
  const std::vector<TSqlHistoryRow> rows = history_.Rows();
  // Far more than MaxRows statements were added, so the list is exactly full.
  ASSERT_EQ(rows.size(), size_t(TSqlHistory::MaxRows));
  for (const TSqlHistoryRow& row : rows) EXPECT_TRUE(row.Sql.startsWith(u'T')) << row.Sql.toStdString();
}

// SetOnSqlHistoryAdd returns the handler it replaces, which is set back at the end.
// AddSqlHistoryResult with the same statement repeats the newest row, so it is not heard and the
// stored result stays empty rather than "1".
TEST(SqlHistoryTest, ProcessWideHistoryAndHandler) {
  std::vector<QString> heard;
  const TSqlHistoryAddEvent previous =
      SetOnSqlHistoryAdd([&](const QString& sql, qint32, const QString&) { heard.push_back(sql); });
  // The text is unique to this test, so it differs from whatever the shared history held last.
  const QString statement = QStringLiteral("select * from ProcessWideHistoryAndHandler");
  AddSqlHistory(statement, 3, QString());
  AddSqlHistoryResult(statement, 4, true);
  QString last;
  GetLastSqlText(last);
  EXPECT_EQ(last, statement);
  EXPECT_EQ(heard, std::vector<QString>{statement});
  EXPECT_EQ(SqlHistory().Rows().back().Result, QString());
  SetOnSqlHistoryAdd(previous);
}

// ---- The row re-check -------------------------------------------------------------------------

class FakeQueryRow final : public IOrlDbsQueryRow {
 public:
  FakeQueryRow(QStringList names, QStringList values) : names_(std::move(names)), values_(std::move(values)) {}
  int FieldCount() const override { return int(names_.size()); }
  QString FieldName(int index) const override { return names_.at(index); }
  QString FieldValue(int index) const override {
    // Every read is logged, so a test can check that only the condition's columns were fetched.
    reads << index;
    return values_.at(index);
  }
  mutable QList<int> reads;

 private:
  QStringList names_;
  QStringList values_;
};

TEST(MatchDatasetFieldsToSelectTest, ReadsOnlyTheColumnsOfTheCondition) {
  TSqlSelect select;
  select.Joins.SetTableName(QStringLiteral("ART"));
  select.Where.AddSimpleCondition(QString(), QString(), QStringLiteral("ART"), QStringLiteral("NAME"),
                                  QStringLiteral("="), QString(), QStringLiteral("AB"));

  // Every field: the columns are named after the main table and their names in upper case.
  FakeQueryRow match({QStringLiteral("nr"), QStringLiteral("name")}, {QStringLiteral("AB"), QStringLiteral("ABC")});
  // "ABC" meets = AB because an unquoted value is met by a longer one, and only column 1,
  // ART.NAME, was read.
  EXPECT_TRUE(MatchDatasetFieldsToSelect(match, select));
  EXPECT_EQ(match.reads, QList<int>{1});
  FakeQueryRow wrongCase({QStringLiteral("nr"), QStringLiteral("name")}, {QStringLiteral("AB"), QStringLiteral("ab")});
  // "ab" fails because the compare keeps case.
  EXPECT_FALSE(MatchDatasetFieldsToSelect(wrongCase, select));

  // A field list: the columns are the select's fields by position.
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("ART"), QStringLiteral("NAME")));
  select.Fields.Add(std::make_unique<TSqlField>(QStringLiteral("ART"), QStringLiteral("NR")));
  FakeQueryRow byPosition({QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("ab"), QStringLiteral("AB")});
  // By position, column 0 is ART.NAME. Its "ab" fails, and only column 0 is read.
  EXPECT_FALSE(MatchDatasetFieldsToSelect(byPosition, select));
  EXPECT_EQ(byPosition.reads, QList<int>{0});
}

}  // namespace
