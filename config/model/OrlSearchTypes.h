#pragma once
// The catalogue's search settings below DATABASE\Suche as one small set of options. A newer
// configuration states four wildcard switches under DATABASE\Suche\WildcardSettings; an older
// one has the single switch DATABASE\Suche\SucheSchnell (quick search), which, when present,
// decides alone.

#include "foundation/base/EnumSet.h"

#include <QString>

// Named as their configuration keys: a wildcard before the search text, one after it, no
// automatic wildcard, blanks taken as wildcards.
enum class TOrlSearchOption { WildCardStart = 0, WildCardEnd = 1, NoAutoWildCard = 2, SpaceToWildCard = 3 };
using TOrlSearchOptions = TEnumSet<TOrlSearchOption>;

// The search options of a configuration, read through its typed reads (KeyExists, ReadBool), so
// that a configuration object's read variant applies.
template <class Config>
TOrlSearchOptions GetSearchOptions(Config& config) {
  using enum TOrlSearchOption;
  const QString quickSearch = QStringLiteral("DATABASE\\Suche\\SucheSchnell");
  if (config.KeyExists(quickSearch))
    return config.ReadBool(quickSearch, false) ? TOrlSearchOptions{WildCardEnd, NoAutoWildCard}
                                               : TOrlSearchOptions{WildCardStart, WildCardEnd, NoAutoWildCard, SpaceToWildCard};
  struct Switch {
    const char16_t* key;
    TOrlSearchOption option;
  };
  static constexpr Switch kSwitches[] = {
      {u"DATABASE\\Suche\\WildcardSettings\\WildCardStart", WildCardStart},
      {u"DATABASE\\Suche\\WildcardSettings\\WildCardEnd", WildCardEnd},
      {u"DATABASE\\Suche\\WildcardSettings\\NoAutoWildCard", NoAutoWildCard},
      {u"DATABASE\\Suche\\WildcardSettings\\SpaceToWildCard", SpaceToWildCard},
  };
  TOrlSearchOptions options;
  for (const Switch& entry : kSwitches)
    if (config.ReadBool(QString::fromUtf16(entry.key), false)) options.Include(entry.option);
  return options;
}
