/*
 * Converts the persist-string setting to and from its text, keeps field information in a vector
 * sorted case-insensitively, caches idle prepared queries by trimmed SQL text, and derives unique
 * result column names. The field map searches and inserts through one lower-bound helper, so the
 * vector stays sorted. The query cache is filled by Add, searched by Find and emptied by Remove,
 * and Trim evicts the entry with the smallest clock tick whenever Add pushes the count above
 * Capacity.
 */
#include "database/core/OrlDbsDataTypes.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "config/model/OrlDbsTypes.h"
#include "foundation/base/_4string.h"

#include <algorithm>

// ---- Persistence names -----------------------------------------------------------------------

namespace {

constexpr const char16_t* PersistStringTypeNames[] = {u"pstString", u"pstUTF8String", u"pstWideString"};

}  // namespace

QString VQPersistStringTypeToString(TVQPersistStringType type) {
  // The enum is unsigned, so a value above the last name is the only out-of-range case, and it
  // must be caught before the name table is indexed.
  if (type > pstWideString) throw Exception(QStringLiteral("VQPersistStringTypeToString: unknown Type"));
  return QString::fromUtf16(PersistStringTypeNames[type]);
}

TVQPersistStringType StringToVQPersistStringType(const QString& text) {
  if (text.isEmpty()) return pstString;
  for (quint8 type = pstString; type <= pstWideString; ++type)
    if (text == QString::fromUtf16(PersistStringTypeNames[type])) return TVQPersistStringType(type);
  throw Exception(QStringLiteral("StringToVQPersistStringType: unknown Type"));
}

// ---- Field information -----------------------------------------------------------------------

std::vector<TMapStrToFieldInfo::Entry>::iterator TMapStrToFieldInfo::lowerBound(const QString& key) {
  // Find and SetInfo both go through this search, so lookup and insertion position use the same
  // case-insensitive order and the vector stays sorted.
  return std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& entry, const QString& wanted) {
    return QString::compare(entry.key, wanted, Qt::CaseInsensitive) < 0;
  });
}

TFieldInfo* TMapStrToFieldInfo::Find(const QString& key) {
  const auto it = lowerBound(key);
  // lower_bound only yields the first key not less than the wanted one; the equality check rules
  // out a neighbouring key.
  if (it == entries_.end() || QString::compare(it->key, key, Qt::CaseInsensitive) != 0) return nullptr;
  return &it->info;
}

const TFieldInfo* TMapStrToFieldInfo::Find(const QString& key) const {
  // The const_cast only reuses the non-const search, which changes nothing.
  return const_cast<TMapStrToFieldInfo*>(this)->Find(key);
}

void TMapStrToFieldInfo::SetInfo(const QString& key, quint8 dataType, qint32 length, quint8 caseFlag) {
  TFieldInfo info;
  info.DataType = dataType;
  info.Length = length;
  info.CaseFlag = caseFlag;
  // A key that differs only in case updates the existing entry and keeps its first spelling:
  // "T.Name" and then "t.NAME" leave one entry keyed "T.Name".
  if (TFieldInfo* existing = Find(key)) {
    *existing = info;
    return;
  }
  entries_.insert(lowerBound(key), Entry{key, info});
}

TFieldInfo& TMapStrToFieldInfo::GetEntry(int index, QString& key) {
  // at() throws std::out_of_range for a position outside the map.
  Entry& entry = entries_.at(size_t(index));
  key = entry.key;
  return entry.info;
}

// ---- Query cache -----------------------------------------------------------------------------

QString TrimQueryCacheKey(const QString& sqlText) {
  // Characters below 33 are the control characters and the space, so "  select 1\n" and "select 1"
  // share one key.
  qsizetype first = 0;
  qsizetype last = sqlText.size();
  while (first < last && sqlText.at(first).unicode() < 33) ++first;
  while (last > first && sqlText.at(last - 1).unicode() < 33) --last;
  return sqlText.mid(first, last - first);
}

DbQuery* TAbfrageNativeCache::Find(const QString& sqlText) {
  const QString key = TrimQueryCacheKey(sqlText);
  // A linear scan in which the first equal key wins; Trim keeps the list at Capacity entries or
  // fewer.
  for (const Entry& entry : items_) {
    if (entry.sqlText == key) {
      ++Hits;
      return entry.query.get();
    }
  }
  ++Misses;
  return nullptr;
}

std::unique_ptr<DbQuery> TAbfrageNativeCache::Remove(DbQuery* query) {
  std::unique_ptr<DbQuery> released;
  // Every entry holding the pointer is erased, and the unique_ptr moved out hands ownership back
  // to the caller.
  std::erase_if(items_, [&](Entry& entry) {
    if (entry.query.get() != query) return false;
    released = std::move(entry.query);
    return true;
  });
  return released;
}

void TAbfrageNativeCache::Add(std::unique_ptr<DbQuery> query, const QString& sqlText) {
  const QString key = TrimQueryCacheKey(sqlText);
  // A query without a text could never be found again.
  if (key.isEmpty()) return;
  // The tick is taken when the query is put back, so Trim evicts the query that has been idle
  // longest.
  items_.push_back(Entry{key, Context().Clock().nowMs(), std::move(query)});
  Trim();
}

void TAbfrageNativeCache::Trim() {
  while (Count() > Capacity) {
    // min_element keeps the first of equal ticks, so entries that share a tick leave in insertion
    // order.
    const auto oldest = std::min_element(items_.begin(), items_.end(), [](const Entry& a, const Entry& b) {
      return a.createdTick < b.createdTick;
    });
    items_.erase(oldest);
  }
}

QString TAbfrageNativeCache::GetText(int index) const {
  if (index < 0 || index >= Count()) return {};
  return items_[size_t(index)].sqlText;
}

// ---- Column names ----------------------------------------------------------------------------

QString MakeUniqueName(const QStringList& list, const QString& name) {
  // The candidates are the list entries that begin with base, matched case-sensitively, while the
  // membership test below ignores case.
  const QString base = NormalizeFieldName(name);
  QStringList candidates;
  for (const QString& entry : list)
    if (entry.startsWith(base)) candidates << entry;
  const auto held = [&candidates](const QString& text) { return candidates.contains(text, Qt::CaseInsensitive); };
  if (!held(base)) return base;

  // Starting at the count of names that begin alike skips the numbers most lists already use.
  const int taken = int(candidates.size()) - 1;
  int number = taken;
  QString result = base;
  if (taken > 0) {
    result = base + u'_' + QString::number(taken);
    if (!held(result)) {
      result = base;
      number = 0;
    }
  }
  while (held(result)) result = base + u'_' + QString::number(++number);
  return result;
}
