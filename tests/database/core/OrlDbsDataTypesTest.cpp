/*
 * Tests the conversion of persist string type names, a field-info map keyed without regard to
 * case, a cache of native queries that frees the query put back longest ago, and the making of
 * unique upper-case names. The cache tests take their times from a manual clock scope, which is
 * moved on before each add. Each query gets a shared flag through WatchedQuery, and a flag that
 * reads true is taken as the query having been freed. Every test builds its own map or cache, so
 * no state passes from one test to another.
 */
#include "database/core/OrlDbsDataTypes.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::WatchedQuery;

TEST(VQPersistStringType, NamesAndValuesConvertBothWays) {
  for (const auto type : {pstString, pstUTF8String, pstWideString})
    EXPECT_EQ(StringToVQPersistStringType(VQPersistStringTypeToString(type)), type);
  EXPECT_EQ(VQPersistStringTypeToString(pstUTF8String), QStringLiteral("pstUTF8String"));
  // An empty name gives pstString rather than raising.
  EXPECT_EQ(StringToVQPersistStringType(QString()), pstString);
}

TEST(VQPersistStringType, NamesOutsideTheTableRaise) {
  // Names match only as spelled in the table: a different case or a trailing blank both raise.
  ExpectExceptionMessage([] { StringToVQPersistStringType(QStringLiteral("PSTSTRING")); },
                         QStringLiteral("StringToVQPersistStringType: unknown Type"));
  ExpectExceptionMessage([] { StringToVQPersistStringType(QStringLiteral("pstWideString ")); },
                         QStringLiteral("StringToVQPersistStringType: unknown Type"));
  // The conversion back raises too, for a value beyond the three types looped over above.
  ExpectExceptionMessage([] { VQPersistStringTypeToString(TVQPersistStringType(3)); },
                         QStringLiteral("VQPersistStringTypeToString: unknown Type"));
}

TEST(TMapStrToFieldInfo, KeysCompareWithoutCaseAndStaySorted) {
  TMapStrToFieldInfo map;
  map.SetInfo(QStringLiteral("mat.M_VER"), 0, 5, 0);
  map.SetInfo(QStringLiteral("MAT.M_MATNR"), 0, 24, 1);
  map.SetInfo(QStringLiteral("MAT.m_ver"), 3, 1, 0);  // the same key: the entry is replaced

  // SetInfo with a key that differs only in case replaces the entry, so three calls leave two
  // entries.
  ASSERT_EQ(map.Count(), 2);
  QString key;
  // Entries are sorted by key without case. After the common "MAT.M_", M sorts before V, so index
  // 0 is the MATNR entry of length 24.
  EXPECT_EQ(map.GetEntry(0, key).Length, 24);
  EXPECT_EQ(key, QStringLiteral("MAT.M_MATNR"));
  // A third spelling still finds the replaced entry, which now holds the data type and length of
  // the last SetInfo.
  const TFieldInfo* found = map.Find(QStringLiteral("Mat.M_Ver"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->DataType, 3);
  EXPECT_EQ(found->Length, 1);
  EXPECT_EQ(map.GetEntry(1, key).DataType, 3);
  EXPECT_EQ(key, QStringLiteral("mat.M_VER"));  // as first added
  EXPECT_EQ(map.Find(QStringLiteral("MAT.M_STATUS")), nullptr);
}

class TAbfrageNativeCacheTest : public ::testing::Test {
 protected:
  // Adds a watched query under the text, at the clock's time after moving it on.
  std::shared_ptr<bool> add(const QString& text, qint64 advanceMs = 1) {
    // Moving the clock first gives each added query its own later time, unless advanceMs is 0.
    clock_.clock().advance(advanceMs);
    auto freed = std::make_shared<bool>(false);
    cache_.Add(WatchedQuery(freed), text);
    return freed;
  }

  testsupport::ManualClockScope clock_;
  TAbfrageNativeCache cache_;
};

// Of 16 queries added only 15 stay, and the rows show which one goes. Rising ticks free query 0.
// Equal ticks fall back to list order, so query 0 still goes. Re-adding query 0 makes query 1 the
// oldest.
TEST_F(TAbfrageNativeCacheTest, TheQueryPutBackLongestAgoGoesWhenMoreThanFifteenAreIdle) {
  struct Row {
    const char* name;
    qint64 step;  // the clock's move before each add
    bool reAddFirst;  // the first query is taken out and put back after the second
    int expectedFreed;
  };
  const Row rows[] = {
      {"ticks rising", 1, false, 0},
      {"equal ticks go in list order", 0, false, 0},
      {"a query put back again is younger", 1, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TAbfrageNativeCache cache;
    std::vector<std::shared_ptr<bool>> freed;
    std::vector<DbQuery*> queries;
    for (int i = 0; i < 16; ++i) {
      clock_.clock().advance(row.step);
      freed.push_back(std::make_shared<bool>(false));
      auto query = WatchedQuery(freed.back());
      queries.push_back(query.get());
      // At i == 2 query 1 is already in, and query 0 is taken out and put back at the current
      // clock time, which is later than query 1's.
      if (row.reAddFirst && i == 2) {
        std::unique_ptr<DbQuery> first = cache.Remove(queries.front());
        ASSERT_EQ(first.get(), queries.front());
        cache.Add(std::move(first), QStringLiteral("q0"));
      }
      cache.Add(std::move(query), QStringLiteral("q%1").arg(i));
    }
    EXPECT_EQ(cache.Count(), 15);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(*freed[size_t(i)], i == row.expectedFreed) << "query " << i;
  }
}

// Text made only of blanks and line breaks trims to nothing, so Add frees the query instead of
// keeping it.
TEST_F(TAbfrageNativeCacheTest, AQueryWithoutTextIsFreedAtOnce) {
  const auto freed = add(QStringLiteral(" \r\n\t"));
  EXPECT_TRUE(*freed);
  EXPECT_EQ(cache_.Count(), 0);
}

// The text is stored trimmed and Find trims its argument, but it compares with case. Each Find
// counts as one hit or one miss, and GetText past the last entry gives an empty string.
TEST_F(TAbfrageNativeCacheTest, FindComparesTheTrimmedTextExactly) {
  add(QStringLiteral("select * from mat where m_matnr = :Param0"));
  EXPECT_EQ(cache_.GetText(0), QStringLiteral("select * from mat where m_matnr = :Param0"));
  EXPECT_NE(cache_.Find(QStringLiteral("  select * from mat where m_matnr = :Param0\r\n")), nullptr);
  EXPECT_EQ(cache_.Find(QStringLiteral("SELECT * FROM mat where m_matnr = :Param0")), nullptr);
  EXPECT_EQ(cache_.Hits, 1);
  EXPECT_EQ(cache_.Misses, 1);
  EXPECT_EQ(cache_.Count(), 1);  // finding leaves the entry
  EXPECT_EQ(cache_.GetText(1), QString());
}

// Remove hands the query back to the caller without freeing it. A second Remove of the same
// pointer finds nothing and gives null.
TEST_F(TAbfrageNativeCacheTest, RemoveGivesTheQueryBackAlive) {
  const auto freed = add(QStringLiteral("select 1"));
  DbQuery* query = cache_.Find(QStringLiteral("select 1"));
  std::unique_ptr<DbQuery> taken = cache_.Remove(query);
  EXPECT_EQ(taken.get(), query);
  EXPECT_FALSE(*freed);
  EXPECT_EQ(cache_.Count(), 0);
  EXPECT_EQ(cache_.Remove(query), nullptr);
}

// The wanted name is upper-cased; when the list already holds it, "_n" is added with the lowest
// free n from 1 in these rows. The list is searched with case and only whole names collide.
// Upper-casing changes only a..z, as the last row shows with ö and ß kept.
TEST(MakeUniqueName, GivesTheNextFreeNumber) {
  struct Row {
    const char* name;
    QStringList list;
    const char* wanted;
    const char* expected;
  };
  const Row rows[] = {
      {"empty list upper-cases", {}, "name", "NAME"},
      {"taken once", {"NAME"}, "name", "NAME_1"},
      {"taken with a number", {"NAME", "NAME_1"}, "name", "NAME_2"},
      {"count number free", {"NAME", "NAME_2"}, "NAME", "NAME_1"},
      {"only longer names", {"NAMES"}, "NAME", "NAME"},
      {"the list is searched with case", {"Name"}, "Name", "NAME"},
      {"letters beyond a..z stay", {}, "größe", "GRößE"},
  };
  for (const Row& row : rows) EXPECT_EQ(MakeUniqueName(row.list, S(row.wanted)), S(row.expected)) << row.name;
}

}  // namespace
