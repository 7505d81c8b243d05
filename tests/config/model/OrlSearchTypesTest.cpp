/*
 * Checks GetSearchOptions against a configuration held in a map of Boolean keys. Each row fills
 * the map and wraps it in BooleanKeys, and the option bits that come back must equal the row's
 * expected value.
 */
#include "config/model/OrlSearchTypes.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// The two reads the search options take, over a map of Boolean keys.
struct BooleanKeys {
  // A key that is absent counts as unconfigured: KeyExists reports false for it and ReadBool
  // returns the caller's default.
  QMap<QString, bool> values;
  bool KeyExists(const QString& key) const { return values.contains(key); }
  bool ReadBool(const QString& key, bool defaultValue) const { return values.value(key, defaultValue); }
};

TEST(OrlSearchTypesTest, QuickSearchDecidesAloneWhenItIsConfigured) {
  const QString quick = QStringLiteral("DATABASE\\Suche\\SucheSchnell");
  const QString start = QStringLiteral("DATABASE\\Suche\\WildcardSettings\\WildCardStart");
  const QString end = QStringLiteral("DATABASE\\Suche\\WildcardSettings\\WildCardEnd");
  const QString noAuto = QStringLiteral("DATABASE\\Suche\\WildcardSettings\\NoAutoWildCard");
  const QString space = QStringLiteral("DATABASE\\Suche\\WildcardSettings\\SpaceToWildCard");
  struct Row {
    const char* name;
    QMap<QString, bool> values;
    quint32 expected;
  };
  // When the quick-search key is present, its value alone fixes the result. With it off the bits
  // are 15 even though every wildcard switch is false. With it on they are 6 even though start and
  // space are set. Without it the switches decide, as the last two rows show.
  const Row rows[] = {
      {"nothing configured", {}, 0},
      {"quick search off", {{quick, false}, {start, false}, {end, false}, {noAuto, false}, {space, false}}, 15},
      {"quick search on", {{quick, true}, {start, true}, {space, true}}, 6},
      {"the wildcard switches", {{start, true}, {space, true}, {end, false}}, 9},
      {"every switch", {{start, true}, {end, true}, {noAuto, true}, {space, true}}, 15},
  };
  for (const Row& row : rows) {
    // All rows share one assertion, so the trace names the failing row.
    SCOPED_TRACE(row.name);
    BooleanKeys config{row.values};
    EXPECT_EQ(GetSearchOptions(config).Bits(), row.expected);
  }
}

}  // namespace
