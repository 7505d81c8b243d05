/*
 * Tests the container classes: an integer list with range-checked access, string-to-string and
 * string-to-int maps, a string-to-object map whose ownership is chosen at construction, and a
 * two-dimensional string table. The maps keep keys sorted by code unit unless sorting is turned
 * off. Out-of-range access raises EListError or an Exception with a German message naming the
 * index and bounds, so the exact texts are part of the tested behaviour. The table tracks its
 * column count apart from its rows and may keep a row without any allocated cells.
 */
#include "foundation/base/_4Arrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads keys by index, so the check sees the stored order rather than a lookup result.
QStringList keysOf(const TMapStrToStr& map) {
  QStringList keys;
  for (int i = 0; i < map.Count(); ++i) keys << map.GetKey(i);
  return keys;
}

TEST(TIntList, StoresIntegersAndReportsIndexErrors) {
  TIntList list;
  EXPECT_EQ(list.Add(5), 0);
  EXPECT_EQ(list.Add(-7), 1);
  list.Insert(0, 9);
  // After the insert, index 2 holds -7; Put overwrites it, so -7 is no longer found below.
  list.Put(2, 11);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], 9);
  EXPECT_EQ(list[2], 11);
  EXPECT_EQ(list.IndexOf(5), 1);
  EXPECT_EQ(list.IndexOf(-7), -1);
  list.Delete(0);
  EXPECT_EQ(list[0], 5);
  try {
    // After the delete only indexes 0 and 1 exist; the message names the rejected index 2.
    list.Get(2);
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Listenindex überschreitet das Maximum (2)"));
  }
  // With two items, inserting at 3 is out of range.
  EXPECT_THROW(list.Insert(3, 1), EListError);
  EXPECT_THROW(list.Put(-1, 1), EListError);
}

TEST(TMapStrToStr, SortsKeysByCodeUnit) {
  TMapStrToStr map;
  map.SetValue("b", "1");
  map.SetValue("B", "2");
  map.SetValue("a", "3");
  map.SetValue("\u00C4", "4");
  // Keys are compared by UTF-16 code unit, so uppercase "B" (0x42) precedes "a" (0x61) and "Ä"
  // (0xC4) comes last.
  EXPECT_EQ(keysOf(map), QStringList({"B", "a", "b", "\u00C4"}));
  // Lookup is case-sensitive as well.
  EXPECT_EQ(map.IndexOf("A"), -1);
  EXPECT_EQ(map.IndexOf("b"), 2);
  // An existing key gets its value replaced; no second entry is added.
  map.SetValue("b", "changed");
  EXPECT_EQ(map.Count(), 4);
  EXPECT_EQ(map.GetValueDef("b", "none"), "changed");
  EXPECT_EQ(map.GetValueDef("x", "none"), "none");
  QString value = "untouched";
  // A miss leaves the output value as it was.
  EXPECT_FALSE(map.TryGetValue("x", value));
  EXPECT_EQ(value, "untouched");
}

TEST(TMapStrToStr, KeepsAValueWithUPlus0000Whole) {
  TMapStrToStr map;
  const QString value = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
  map.SetValue("key", value);
  QString key, read;
  map.GetPair(0, key, read);
  EXPECT_EQ(read, value);
  // 6 + 1 + 5 = 12: the embedded U+0000 does not cut the stored value short.
  EXPECT_EQ(read.size(), 12);
}

TEST(TMapStrToStr, UnsortedMapsKeepInsertionOrderThroughAssign) {
  TMapStrToStr unsorted;
  unsorted.SetSorted(false);
  for (const char* key : {"z", "a", "m"}) unsorted.SetValue(key, QString::fromLatin1(key).toUpper());
  // In an unsorted map an existing key is still updated in place and keeps its position.
  unsorted.SetValue("a", "again");
  EXPECT_EQ(keysOf(unsorted), QStringList({"z", "a", "m"}));
  EXPECT_EQ(unsorted.IndexOf("m"), 2);

  TMapStrToStr copy;
  copy.SetValue("old", "x");
  // Assign drops the old contents and takes over the Sorted flag as well as the order.
  copy.Assign(&unsorted);
  EXPECT_FALSE(copy.Sorted());
  EXPECT_EQ(keysOf(copy), QStringList({"z", "a", "m"}));
  EXPECT_EQ(copy.GetValueDef("a", ""), "again");

  copy.SetSorted(true);
  // Turning sorting on reorders the entries already present.
  EXPECT_EQ(keysOf(copy), QStringList({"a", "m", "z"}));
  EXPECT_EQ(copy.GetValueDef("z", ""), "Z");  // values move with their keys
  // Assigning from null empties the map.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
}

TEST(TMapStrToStr, DeletesInsideTheRangeOnly) {
  TMapStrToStr map;
  map.SetValue("a", "1");
  map.SetValue("b", "2");
  // Deleting past the end and removing a missing key both change nothing.
  map.Delete(5);
  map.Remove("missing");
  EXPECT_EQ(map.Count(), 2);
  map.Remove("a");
  EXPECT_EQ(keysOf(map), QStringList({"b"}));
  // GetKey gives an empty string out of range, whereas GetPair below throws.
  EXPECT_EQ(map.GetKey(3), "");
  QString key, value;
  EXPECT_THROW(map.GetPair(1, key, value), EListError);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
}

TEST(TMapStrToInt, SortsAndFindsKeys) {
  TMapStrToInt map;
  map.SetValue("b", 2);
  map.SetValue("a", 1);
  map.SetValue("b", 3);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.IndexOf("a"), 0);
  EXPECT_EQ(map.IndexOf("B"), -1);
  int value = 0;
  EXPECT_TRUE(map.TryGetValue("b", value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(map.TryGetValue("c", value));
}

// Counts how many of its instances are alive.
struct Tracked {
  explicit Tracked(int& alive) : alive_(alive) { ++alive_; }
  ~Tracked() { --alive_; }
  int& alive_;
};

TEST(TMapStrToObject, FreesItsObjectsOnlyWhenItOwnsThem) {
  int alive = 0;
  {
    // With both flags on, the map keeps keys sorted and frees its objects; the borrowing map below
    // has both off and keeps insertion order.
    TMapStrToObject<Tracked> owning(true, true);
    owning.AddObject("b", std::make_unique<Tracked>(alive));
    owning.AddObject("a", std::make_unique<Tracked>(alive));
    EXPECT_EQ(owning.Key(0), "a");
    // Three objects were made; the replaced one is freed at once, leaving 2 alive.
    owning.AddObject("a", std::make_unique<Tracked>(alive));  // replaces and frees the old one
    EXPECT_EQ(alive, 2);
    owning.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);

  Tracked kept(alive);
  {
    TMapStrToObject<Tracked> borrowing(false, false);
    // Both keys hold the same object; since this map does not own its objects, the count stays at
    // 1 after the map is destroyed.
    borrowing.AddObject("z", std::unique_ptr<Tracked>(&kept));
    borrowing.AddObject("a", std::unique_ptr<Tracked>(&kept));
    EXPECT_EQ(borrowing.Key(0), "z");
    EXPECT_EQ(borrowing.Find("a"), &kept);
    EXPECT_EQ(borrowing.Find("A"), nullptr);
  }
  EXPECT_EQ(alive, 1);
}

TEST(TCustom2DStringArray, AddRowWidensAndKeepsEmptyRowsWithoutCells) {
  T2DStringArray table;
  table.AddRow({"a", "b", "c"});
  EXPECT_EQ(table.ColCount(), 3);
  table.AddRow({"x"});
  EXPECT_EQ(table.ColCount(), 3);
  // GetCell takes the column first: column 2 of row 1 is empty because the short row was padded to
  // three.
  EXPECT_EQ(table.GetCell(2, 1), "");
  table.AddRow({"", "", ""});
  // A row of only empty strings is stored without cells.
  EXPECT_FALSE(table.RowHasCells(2));
  EXPECT_TRUE(table.RowHasCells(1));
  // FindRow compares only the cells it is given, ignoring those beyond the column count; an empty
  // pattern matches the first row.
  EXPECT_EQ(table.FindRow({"", ""}), 2);
  EXPECT_EQ(table.FindRow({"x", ""}), 1);
  EXPECT_EQ(table.FindRow({"a", "b", "c", "ignored beyond the columns"}), 0);
  EXPECT_EQ(table.FindRow({"A"}), -1);
  EXPECT_EQ(table.FindRow({}), 0);

  // Writing an empty string into a row without cells allocates none; a non-empty value does.
  table.SetCell(1, 2, "");
  EXPECT_FALSE(table.RowHasCells(2));
  table.SetCell(1, 2, "y");
  EXPECT_EQ(table.GetCell(1, 2), "y");
  table.AddRow({"1", "2", "3", "4"});
  EXPECT_EQ(table.ColCount(), 4);
  // Widening pads the existing rows, so the new column is empty in row 0.
  EXPECT_EQ(table.GetCell(3, 0), "");

  table.DeleteRow(0);
  // Deleting a row index out of range is ignored.
  table.DeleteRow(10);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.GetCell(0, 0), "x");
  table.Clear();
  EXPECT_EQ(table.RowCount(), 0);
  // Clear removes the rows but keeps the column count.
  EXPECT_EQ(table.ColCount(), 4);
}

TEST(TCustom2DStringArray, ReportsIndexErrorsColumnFirst) {
  T2DStringArray table;
  table.SetColCount(3);
  struct Row {
    const char* name;
    int col, row;
    const char* message;
  };
  // Columns are checked before rows, so (5, 9) reports the column although no row exists; with a
  // valid column the empty table reports the row range 0 to -1.
  const std::vector<Row> rows = {
      {"no rows", 0, 0, "T2DStringArray, Indexfehler Row: Wert 0 liegt nicht zwischen 0 und -1"},
      {"column before row", 5, 9, "T2DStringArray, Indexfehler Col: Wert 5 liegt nicht zwischen 0 und 2"},
      {"negative column", -1, 0, "T2DStringArray, Indexfehler Col: Wert -1 liegt nicht zwischen 0 und 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      table.GetCell(row.col, row.row);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(row.message));
    }
    // SetCell applies the same checks.
    EXPECT_THROW(table.SetCell(row.col, row.row, "x"), Exception);
  }
}

TEST(TCustom2DStringArray, ResizesRowsThatHoldCells) {
  T2DStringArray table;
  table.AddRow({"a", "b", "c"});
  table.AddRow({});
  table.SetColCount(2);
  // Shrinking to two columns keeps the first two cells.
  EXPECT_EQ(table.GetCell(1, 0), "b");
  table.SetColCount(4);
  EXPECT_EQ(table.GetCell(3, 0), "");
  // Row 1 was added empty and stays without cells when the columns grow.
  EXPECT_FALSE(table.RowHasCells(1));
  table.SetRowCount(5);
  EXPECT_EQ(table.RowCount(), 5);
  table.SetRowCount(1);
  EXPECT_EQ(table.RowCount(), 1);

  T2DStringArray other;
  other.AddRow({"p", "", "", "", "q"});
  other.AddRow({});
  // AddRows widens the table to the other's five columns and appends both rows, the empty one
  // still without cells.
  table.AddRows(other);
  EXPECT_EQ(table.ColCount(), 5);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.GetCell(4, 1), "q");
  EXPECT_FALSE(table.RowHasCells(2));
  // Appending the table to itself doubles its 3 rows to 6.
  table.AddRows(table);
  EXPECT_EQ(table.RowCount(), 6);
}

}  // namespace
