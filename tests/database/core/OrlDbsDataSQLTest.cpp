/*
 * Checks how TOrlDbsDataBaseSQL builds SQL text, through a probe subclass that supplies the
 * like-escape clause and records each delete and select it is handed instead of running it. The
 * earlier tests compare the text of key conditions, order and field lists, row statements, index
 * statements and range selects with expected strings. The last test runs range selects on an
 * in-memory SQLite database and checks the rows they return against std::lexicographical_compare,
 * over every key of two and of three columns.
 */
#include "database/core/OrlDbsDataSQL.h"

#include "config/model/ORLDataBaseDescription.h"

#include "tests/config/model/ModelTestSupport.h"

#include "tests/database/core/DbsTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

// The SQL layer with the two operations every driver implements recording their calls.
class SqlProbe final : public TOrlDbsDataBaseSQL {
 public:
  // Only the operator "like" gets the escape clause, so the tests can see where the base puts it.
  // The clause is empty until a test sets likeEscape.
  QString GetLikeEscapeClause(const QString& op) override { return op == QStringLiteral("like") ? likeEscape : QString(); }
  void DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                     const QStringList& values) override {
    // Records table, key fields, values and mode as one line. The test at 138 expects mode 0 from
    // DeleteByKey and DeleteAll and mode 1 from DeleteByKeyLike.
    calls << QStringLiteral("delete %1 [%2] [%3] mode %4").arg(table, keyFields.join(u','), values.join(u',')).arg(mode);
  }
  DbQuery* SelectRecords(const QString& table, const QStringList& keyFields, const QStringList& values,
                         const QStringList& orderFields, qint32 rowLimit, bool likeMode) override {
    // likeMode is written as an int so that the expected lines read "like 0" or "like 1".
    calls << QStringLiteral("select %1 [%2] [%3] [%4] limit %5 like %6")
                 .arg(table, keyFields.join(u','), values.join(u','), orderFields.join(u','))
                 .arg(rowLimit)
                 .arg(int(likeMode));
    // No handle is built; the tests ignore what CreateAbfrage and its variants return.
    return nullptr;
  }

  // Set only at 109; everywhere else a like condition gets no escape clause.
  QString likeEscape;
  // In call order, so one list comparison also checks the order in which the base calls the
  // driver.
  QStringList calls;
};

// Field names come out lower-cased, and parameters are numbered from 0 in the order of the key
// fields. An empty key list gives a single blank, which keeps the text that follows separated.
TEST(TOrlDbsDataBaseSQL, KeyConditionsNameOneParameterPerKeyField) {
  SqlProbe sql;
  // The placeholder ends in a blank. That is why the range select pieces below show doubled blanks
  // after each parameter.
  EXPECT_EQ(sql.GetParamPlaceholder(QStringLiteral("FROMWERTE"), 3), QStringLiteral(":FROMWERTE3 "));
  EXPECT_EQ(sql.BuildKeyWhereClause({QStringLiteral("K_VARI"), QStringLiteral("K_POS")}, QStringLiteral("=")),
            QStringLiteral(" where (k_vari = :Param0) and (k_pos = :Param1)"));
  // The escape clause goes inside the parentheses, right after the placeholder it applies to.
  sql.likeEscape = QStringLiteral(" escape '!'");
  EXPECT_EQ(sql.BuildKeyWhereClause({QStringLiteral("K_VARI")}, QStringLiteral("like")),
            QStringLiteral(" where (k_vari like :Param0 escape '!')"));
  EXPECT_EQ(sql.BuildKeyWhereClause({}, QStringLiteral("=")), QStringLiteral(" "));
  EXPECT_EQ(sql.OrderByToSql({QStringLiteral("K_VARI"), QStringLiteral("K_POS")}),
            QStringLiteral(" order by k_vari, k_pos"));
  EXPECT_EQ(sql.OrderByToSql({}), QStringLiteral(" "));
  EXPECT_EQ(sql.FieldListToSql({QStringLiteral("K_VARI"), QStringLiteral("K_POS")}), QStringLiteral("k_vari,k_pos"));
  // Unlike the clauses, an empty field list yields an empty string and not a blank.
  EXPECT_EQ(sql.FieldListToSql({}), QString());
}

// The statements lower-case the table name and join columns with commas and no blanks. They take
// the driver's markers verbatim.
TEST(TOrlDbsDataBaseSQL, RowStatementsNameTheTablePhysicallyAndTakeTheDriversColumnsAndMarkers) {
  SqlProbe sql;
  const QStringList columns{QStringLiteral("k_vari"), QStringLiteral("k_text")};
  const QString where = sql.BuildKeyWhereClause({QStringLiteral("K_VARI")}, QStringLiteral("="));
  EXPECT_EQ(sql.BuildInsertSql(QStringLiteral("KATALOG"), columns, {QStringLiteral("?"), QStringLiteral(":k_text")}),
            QStringLiteral("insert into katalog (k_vari,k_text) values (?,:k_text)"));
  EXPECT_EQ(sql.BuildInsertHeadSql(QStringLiteral("KATALOG"), columns),
            QStringLiteral("insert into katalog (k_vari,k_text) values"));
  // Columns and markers pair by position, so a marker such as "NULL" goes in as literal SQL.
  EXPECT_EQ(sql.BuildUpdateSql(QStringLiteral("KATALOG"), columns, {QStringLiteral("?"), QStringLiteral("NULL")},
                               where),
            QStringLiteral("update katalog set k_vari = ?,k_text = NULL where (k_vari = :Param0)"));
  EXPECT_EQ(sql.BuildDeleteSql(QStringLiteral("KATALOG"), where),
            QStringLiteral("delete from katalog where (k_vari = :Param0)"));
  // Without key fields the condition is a blank: every row.
  EXPECT_EQ(sql.BuildDeleteSql(QStringLiteral("KATALOG"), sql.BuildKeyWhereClause({}, QStringLiteral("="))),
            QStringLiteral("delete from katalog "));
}

TEST(TOrlDbsDataBaseSQL, KeyedReadsAndDeletesGoToTheTwoDriverOperations) {
  SqlProbe sql;
  const QStringList keys{QStringLiteral("K")};
  const QStringList values{QStringLiteral("v")};
  const QStringList order{QStringLiteral("O")};
  sql.DeleteByKey(QStringLiteral("T"), keys, values);
  sql.DeleteByKeyLike(QStringLiteral("T"), keys, values);
  sql.DeleteAll(QStringLiteral("T"));
  // CreateAbfrage passes limit 0 and no like mode. CreateAbfrageLike passes no order fields, and
  // CreateAbfrageAll passes no keys or values.
  sql.CreateAbfrage(QStringLiteral("T"), keys, values, order);
  sql.CreateAbfrageLike(QStringLiteral("T"), keys, values, 5);
  sql.CreateAbfrageAll(QStringLiteral("T"), order, 7);
  EXPECT_EQ(sql.calls, QStringList({QStringLiteral("delete T [K] [v] mode 0"), QStringLiteral("delete T [K] [v] mode 1"),
                                    QStringLiteral("delete T [] [] mode 0"),
                                    QStringLiteral("select T [K] [v] [O] limit 0 like 0"),
                                    QStringLiteral("select T [K] [v] [] limit 5 like 1"),
                                    QStringLiteral("select T [] [] [O] limit 7 like 0")}));
}

// The description's indexes are numbered 0 and 1 in the order added, and the user index is
// appended as 2.
TEST(TOrlDbsDataBaseSQL, TableStatementsFollowTheIndexesOfTheDescription) {
  TOrlDataBaseDescription description;
  description.AddTable(QStringLiteral("ORDERS"), QString(), 0, 0);
  for (const char* field : {"O_NR", "O_POS", "O_TEXT"})
    description.AddField(QStringLiteral("ORDERS"), S(field), QString(), 10, dtString, 0, ltUserDefined, false);
  description.AddIndex(QStringLiteral("ORDERS"), {QStringLiteral("O_TEXT")}, false);
  description.AddIndex(QStringLiteral("ORDERS"), {QStringLiteral("O_NR"), QStringLiteral("O_POS")}, true);
  TOrlDataBaseTable& table = *description.FindTable(QStringLiteral("ORDERS"));
  auto userIndex = std::make_unique<TOrlDataBaseIndex>();
  userIndex->FieldNames = {QStringLiteral("O_POS")};
  table.AddUserIndex(std::move(userIndex));

  SqlProbe sql;
  // The prefix is applied to both the index name and the table name, and the result is
  // lower-cased. Each index name is the table name followed by the index's position.
  EXPECT_EQ(sql.BuildCreateIndexSql(table, 0, QStringLiteral("TMP_")),
            QStringLiteral("create index tmp_orders0 on tmp_orders (o_text)"));
  EXPECT_EQ(sql.BuildCreateIndexSql(table, 1, QString()),
            QStringLiteral("create unique index orders1 on orders (o_nr,o_pos)"));
  EXPECT_EQ(sql.BuildCreateIndexSql(table, 2, QString()), QStringLiteral("create index orders2 on orders (o_pos)"));
  QString clause = QStringLiteral("kept");
  // The clause is overwritten with the unique index's fields. The call at 183 shows that a table
  // without a unique index leaves the clause as it was.
  sql.PrimaryKeyClause(table, clause);
  EXPECT_EQ(clause, QStringLiteral(", primary key(o_nr,o_pos)"));

  description.AddTable(QStringLiteral("NOTES"), QString(), 0, 0);
  description.AddField(QStringLiteral("NOTES"), QStringLiteral("N_TEXT"), QString(), 10, dtString, 0, ltUserDefined,
                       false);
  description.AddIndex(QStringLiteral("NOTES"), {QStringLiteral("N_TEXT")}, false);
  clause = QStringLiteral("kept");
  sql.PrimaryKeyClause(*description.FindTable(QStringLiteral("NOTES")), clause);
  EXPECT_EQ(clause, QStringLiteral("kept"));
}

// Leading columns whose lower and upper values are equal become plain equalities, and the full
// range form starts at the first column where they differ. For example, from (1,2,3) to (1,4,5)
// gives a = :FROMWERTE0 followed by the range on b and c. When all columns are equal, every column
// is an equality.
TEST(TOrlDbsDataBaseSQL, RangeSelectsStateTheBoundsLexicographically) {
  struct Row {
    const char* name;
    QStringList keys;
    QStringList from;
    QStringList to;
    QStringList order;
    QStringList pieces;  // joined by single blanks
  };
  const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
  const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  // In "both bounds", from (1,5) to (2,7), the lower part a >= f0 and not (a = f0 and b < f1)
  // means (a,b) >= (1,5), and the upper part means (a,b) <= (2,7). A lower bound alone adds one
  // "and not" term for each further column.
  const Row rows[] = {
      {"both bounds",
       ab,
       {"1", "5"},
       {"2", "7"},
       {},
       {"select * from t", "where ", "(", "a >= :FROMWERTE0 ", " and not ( a = :FROMWERTE0  and  b < :FROMWERTE1 )", ")",
        "and", "( a < :TOWERTE0  ", " or ( a = :TOWERTE0  and ", "( b <= :TOWERTE1  )", ")", ")"}},
      {"equal bounds",
       ab,
       {"1", "5"},
       {"1", "5"},
       {},
       {"select * from t", "where ", "( a = :FROMWERTE0  )", "and", "( b = :FROMWERTE1  )"}},
      {"equal second values only",
       ab,
       {"A", "5"},
       {"B", "5"},
       {},
       {"select * from t", "where ", "(", "a >= :FROMWERTE0 ", " and not ( a = :FROMWERTE0  and  b < :FROMWERTE1 )", ")",
        "and", "( a < :TOWERTE0  ", " or ( a = :TOWERTE0  and ", "( b <= :TOWERTE1  )", ")", ")"}},
      {"a common prefix",
       abc,
       {"1", "2", "3"},
       {"1", "4", "5"},
       {},
       {"select * from t", "where ", "( a = :FROMWERTE0  )", "and", "(", "b >= :FROMWERTE1 ",
        " and not ( b = :FROMWERTE1  and  c < :FROMWERTE2 )", ")", "and", "( b < :TOWERTE1  ",
        " or ( b = :TOWERTE1  and ", "( c <= :TOWERTE2  )", ")", ")"}},
      {"only a lower bound",
       abc,
       {"1", "2", "3"},
       {},
       {},
       {"select * from t", "where ", "(", "a >= :FROMWERTE0 ", " and not ( a = :FROMWERTE0  and  b < :FROMWERTE1 )",
        " and not ( a = :FROMWERTE0  and  b = :FROMWERTE1  and  c < :FROMWERTE2 )", ")"}},
      {"only an upper bound",
       ab,
       {},
       {"2", "7"},
       {},
       {"select * from t", "where ", "( a < :TOWERTE0  ", " or ( a = :TOWERTE0  and ", "( b <= :TOWERTE1  )", ")", ")"}},
      {"no bound has no condition", ab, {}, {}, ab, {"select * from t", "order by ", "a,", "b"}},
  };
  // One probe serves every row, since BuildRangeSelectSql is given everything it needs per call.
  SqlProbe sql;
  for (const Row& row : rows)
    EXPECT_EQ(sql.BuildRangeSelectSql(QStringLiteral("T"), row.keys, row.from, row.to, row.order,
                                      QStringLiteral("FROMWERTE"), QStringLiteral("TOWERTE")),
              row.pieces.join(u' '))
        << row.name;
}

// ---- The range on a SQL engine ----------------------------------------------------------------

class SqliteDatabase {
 public:
  // Each instance opens its own empty in-memory database, and the destructor closes it. Copying is
  // deleted because two copies would close the same handle.
  SqliteDatabase() { sqlite3_open(":memory:", &db_); }
  ~SqliteDatabase() { sqlite3_close(db_); }
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void exec(const QString& sql) {
    char* error = nullptr;
    // A failing statement is a non-fatal test failure that shows the SQL. The message that
    // sqlite3_exec allocated is then released with sqlite3_free.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql.toStdString() << ": " << (error != nullptr ? error : "");
      sqlite3_free(error);
    }
  }

  // The rows of the select, each as its values joined by "|", with the parameters bound by name.
  QStringList select(const QString& sql, const QMap<QString, QString>& parameters) {
    sqlite3_stmt* statement = nullptr;
    // A statement that does not prepare is reported, and the call returns no rows.
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db_);
      return {};
    }
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
      // Names are looked up with their ":" prefix. A name the statement does not use gets index 0
      // and is skipped, as with the upper-bound parameters of a select that has only a lower
      // bound.
      const int index = sqlite3_bind_parameter_index(statement, it.key().toUtf8().constData());
      // SQLITE_TRANSIENT makes SQLite copy the text, because the temporary UTF-8 buffer ends with
      // this statement.
      if (index > 0) sqlite3_bind_text(statement, index, it.value().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    QStringList rows;
    // Stepping stops at the first result other than SQLITE_ROW, so an error simply ends the row
    // list.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      QStringList values;
      for (int i = 0; i < sqlite3_column_count(statement); ++i)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
      rows << values.join(u'|');
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Every key of n columns over three values.
QList<QStringList> AllKeys(int n) {
  // Three values ordered A < B < C compare the same way in SQLite text comparison and in QString
  // comparison.
  const QStringList values{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  // The list starts with one empty key, so each pass extends every key by each value. After n
  // passes there are 3^n keys, which is 9 for two columns and 27 for three.
  QList<QStringList> keys{{}};
  for (int column = 0; column < n; ++column) {
    QList<QStringList> longer;
    for (const QStringList& key : keys)
      for (const QString& value : values) longer << (QStringList(key) << value);
    keys = longer;
  }
  return keys;
}

TEST(TOrlDbsDataBaseSQL, RangeSelectsMeetTheLexicographicOrderOnASqlEngine) {
  SqlProbe sql;
  // A fixed seed makes every run draw the same bounds.
  QRandomGenerator random(20240611);
  for (const int n : {2, 3}) {
    const QStringList keyFields = QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}).mid(0, n);
    const QList<QStringList> keys = AllKeys(n);
    SqliteDatabase db;
    // Joining with " text, " and the template's final " text" gives, for two columns, "create
    // table t (a text, b text)".
    db.exec(QStringLiteral("create table t (%1 text)").arg(keyFields.join(QStringLiteral(" text, ")).toLower()));
    for (const QStringList& key : keys) db.exec(QStringLiteral("insert into t values ('%1')").arg(key.join(QStringLiteral("', '"))));

    for (int trial = 0; trial < 300; ++trial) {
      const auto randomBound = [&]() -> QStringList {
        // One bound in five is empty, which means unbounded on that side, so the one-sided and
        // unbounded forms are drawn too.
        if (random.bounded(5) == 0) return {};
        // Bounds are always existing keys, so rows equal to a bound test that both ends are
        // inclusive.
        return keys.at(random.bounded(int(keys.size())));
      };
      const QStringList from = randomBound();
      const QStringList to = randomBound();
      QMap<QString, QString> parameters;
      for (int i = 0; i < n; ++i) {
        if (!from.isEmpty()) parameters.insert(QStringLiteral(":FROMWERTE%1").arg(i), from.at(i));
        if (!to.isEmpty()) parameters.insert(QStringLiteral(":TOWERTE%1").arg(i), to.at(i));
      }
      const QString text = sql.BuildRangeSelectSql(QStringLiteral("T"), keyFields, from, to, {},
                                                    QStringLiteral("FROMWERTE"), QStringLiteral("TOWERTE"));
      QStringList selected = db.select(text, parameters);
      QStringList expected;
      // A key is expected when it is not below from and to is not below it. When from lies above
      // to, no row is expected, and the SQL must return none.
      for (const QStringList& key : keys)
        if ((from.isEmpty() || !std::lexicographical_compare(key.begin(), key.end(), from.begin(), from.end())) &&
            (to.isEmpty() || !std::lexicographical_compare(to.begin(), to.end(), key.begin(), key.end())))
          expected << key.join(u'|');
      // Both lists are sorted because the select has no order by.
      selected.sort();
      expected.sort();
      // ASSERT ends the test at the first mismatch and prints the bounds and the statement.
      ASSERT_EQ(selected, expected) << "from " << from.join(u',').toStdString() << " to " << to.join(u',').toStdString()
                                    << ": " << text.toStdString();
    }
  }
}

}  // namespace
