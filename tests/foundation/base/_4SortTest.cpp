/*
 * Tests sorting a string table by several columns, each with its own compare type and descending
 * flag. The table sort is an in-place heap sort in T2DStringArraySortObject, so equal rows do not
 * keep their input order. Its Compare and Swap are virtual, which lets a subclass count the calls.
 * The file also checks the natural sort key: each digit run is padded to eight digits, and a
 * number taken as negative is written as 100000000 minus its value, so that text order follows
 * numeric order.
 */
#include "foundation/base/_4Sort.h"
#include "foundation/base/_4Arrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QStringList column(const TCustom2DStringArray& table, int col) {
  QStringList cells;
  for (int row = 0; row < table.RowCount(); ++row) cells << table.GetCell(col, row);
  return cells;
}

T2DStringArray tableOf(const std::vector<QStringList>& rows) {
  T2DStringArray table;
  for (const QStringList& row : rows) table.AddRow(row);
  return table;
}

TEST(T2DStringArraySort, OrdersByEachCompareType) {
  struct Row {
    const char* name;
    QStringList cells;
    quint8 compareType;
    QStringList sorted;
  };
  const std::vector<Row> rows = {
      {"0 ignores case", {"b", "A", "a", "C"}, 0, {"A", "a", "b", "C"}},
      {"6 ordinal", {"b", "A", "a", "C"}, 6, {"A", "C", "a", "b"}},
      {"1 numbers, empty is 0", {"10", "9", ""}, 1, {"", "9", "10"}},
      {"1 text where no number", {"abc", "10", "9"}, 1, {"9", "10", "abc"}},
      {"2 natural", {"x2", "x10", "x1"}, 2, {"x1", "x2", "x10"}},
      {"0 text", {"x2", "x10", "x1"}, 0, {"x1", "x10", "x2"}},
      {"2 negative numbers", {"5", "-5", "-10"}, 2, {"-10", "-5", "5"}},
      {"5 natural", {"Item 10", "Item 9"}, 5, {"Item 9", "Item 10"}},
      {"unknown type is 0", {"b", "A"}, 99, {"A", "b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    T2DStringArray table;
    for (const QString& cell : row.cells) table.AddRow({cell});
    // The second list gives one compare type for each column listed in the first.
    table.Sort({0}, {row.compareType});
    EXPECT_EQ(column(table, 0), row.sorted);
  }
}

TEST(T2DStringArraySort, SortsByColumnsInOrderWithDescendingFlags) {
  T2DStringArray table = tableOf({{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "1"}});
  // Column 1 uses type 1 (numbers) and is descending, so within each "a" group "2" comes before
  // "1".
  table.Sort({0, 1}, {0, 1}, {false, true});
  EXPECT_EQ(column(table, 0), QStringList({"a", "a", "b", "b"}));
  EXPECT_EQ(column(table, 1), QStringList({"2", "1", "3", "1"}));
  table.Sort({7, 1});  // a column outside the table is skipped
  // Only column 1 decides the order here; the earlier grouping by column 0 is not preserved.
  EXPECT_EQ(column(table, 1), QStringList({"1", "1", "2", "3"}));
}

TEST(T2DStringArraySort, LeavesEqualRowsInTheHeapSortOrder) {
  // Worked through the heap by hand: the build swaps rows 1 and 2, then the extraction moves the
  // last "a" to the front. A stable sort would give 2, 4, 1, 3.
  T2DStringArray table = tableOf({{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}});
  table.Sort({0});
  EXPECT_EQ(column(table, 1), QStringList({"4", "2", "3", "1"}));
}

// Counts the calls a table sort makes.
class CountingSort : public T2DStringArraySortObject {
 public:
  using T2DStringArraySortObject::T2DStringArraySortObject;
  // Both overrides forward to the base so that the sort still works; they only add counting.
  void Swap(int i, int j) override {
    ++swaps;
    T2DStringArraySortObject::Swap(i, j);
  }
  int Compare(int i, int j) override {
    ++compares;
    return T2DStringArraySortObject::Compare(i, j);
  }
  int swaps = 0;
  int compares = 0;
};

TEST(T2DStringArraySort, LeavesAnOrderedTableUntouched) {
  T2DStringArray table = tableOf({{"a"}, {"b"}, {""}, {"c"}});
  table.SetCell(0, 2, "b");
  // Empty compare-type and descending lists fall back to the defaults; with row 2 set to "b", the
  // column reads a, b, b, c.
  CountingSort ordered(table, {0}, {}, {});
  ordered.Sort();
  EXPECT_EQ(ordered.swaps, 0);
  // Three compares for four ordered rows is one per adjacent pair and nothing more.
  EXPECT_EQ(ordered.compares, 3);

  CountingSort reversed(table, {0}, {}, {true});
  reversed.Sort();
  EXPECT_GT(reversed.swaps, 0);
  // The same table is sorted descending in place.
  EXPECT_EQ(column(table, 0), QStringList({"c", "b", "b", "a"}));
}

TEST(TSortObject, TheBaseHasNoCount) {
  TSortObject base;
  try {
    base.Sort();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The base Sort raises this fixed message.
    EXPECT_EQ(e.Message(), QStringLiteral("Virtuelle Function wurde aufgerufen"));
  }
}

TEST(NaturalSortKey, WritesNumbersWithEightDigits) {
  struct Row {
    const char* text;
    const char* key;
  };
  // A minus counts as a sign only at the start or after a space or ';', e.g. "-10" gives 100000000
  // − 10 = 99999990, while in "a-5" it is text. Runs longer than eight digits stay as they are.
  for (const Row& row : {Row{"Item 9", "Item 00000009"}, Row{"-10", "-99999990"}, Row{"a-5", "a-00000005"},
                         Row{"a -5", "a -99999995"}, Row{"x;-3", "x;-99999997"}, Row{"-0", "-00000000"},
                         Row{"123456789", "123456789"}, Row{"v1.2", "v00000001.00000002"}, Row{"", ""}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(NaturalSortKey(row.text), QString::fromUtf8(row.key));
  }
  // The prefix decides the sign: after a bare "-", 7 becomes 99999993; after "a-", the hyphen is
  // no minus.
  EXPECT_EQ(NumberSortKey("7", "-"), "99999993");
  EXPECT_EQ(NumberSortKey("7", "a-"), "00000007");
}

TEST(IsNumberText, AcceptsDigitsAndTheDecimalSeparator) {
  // German settings make ',' the decimal separator for this test.
  const TFormatSettingsScope german(GermanFormatSettings());
  EXPECT_TRUE(IsNumberText("12,5"));
  EXPECT_FALSE(IsNumberText("12.5"));
  EXPECT_FALSE(IsNumberText(""));
  // A minus sign does not count as number text.
  EXPECT_FALSE(IsNumberText("-1"));
}

}  // namespace
