/*
 * Implements the containers declared with it. The integer list, GetPair and the object map's
 * accessors raise EListError through RaiseListIndexError for indexes out of range, while the text
 * map's Delete and GetKey and the table's DeleteRow ignore them. The text map's private Find
 * returns either the key's index or the place it belongs, so SetValue can insert there: a sorted
 * map stays ordered and an unsorted one appends. The table stores each row as an optional list
 * that stays empty until a non-empty cell is written. Sorting builds a temporary
 * T2DStringArraySortObject, which supplies Count, Compare and Swap to the inherited Sort.
 */
#include "foundation/base/_4Arrays.h"

void RaiseListIndexError(qsizetype index) {
  // The index fills the %1 placeholder; the function never returns normally.
  throw EListError(QString::fromUtf16(SListIndexError).arg(index));
}

// ---- TIntList --------------------------------------------------------------------------------

int TIntList::Get(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[index];
}

void TIntList::Put(int index, int value) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  items_[index] = value;
}

int TIntList::Add(int value) {
  items_.append(value);
  return Count() - 1;
}

int TIntList::IndexOf(int value) const { return int(items_.indexOf(value)); }

void TIntList::Insert(int index, int value) {
  // Unlike Get, Put and Delete, an index equal to Count is accepted here and appends.
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  items_.insert(index, value);
}

void TIntList::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  items_.removeAt(index);
}

// ---- TMapStrToStr ----------------------------------------------------------------------------

std::pair<int, bool> TMapStrToStr::Find(const QString& key) const {
  // An unsorted map scans in insertion order; a missing key reports Count, so SetValue appends it
  // at the end.
  if (!sorted_) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (WideCompareStr(entries_[i].key, key) == 0) return {int(i), true};
    return {Count(), false};
  }
  // lower_bound finds the first key not less than the probe. With keys "a" and "c", the probe "b"
  // yields index 1, not found.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& e, const QString& k) {
    return WideCompareStr(e.key, k) < 0;
  });
  const int index = int(it - entries_.begin());
  // The key at the found place counts only when it equals the probe exactly.
  return {index, it != entries_.end() && WideCompareStr(it->key, key) == 0};
}

int TMapStrToStr::IndexOf(const QString& key) const {
  const auto [index, found] = Find(key);
  return found ? index : -1;
}

bool TMapStrToStr::TryGetValue(const QString& key, QString& value) const {
  const auto [index, found] = Find(key);
  // An absent key leaves value as the caller passed it.
  if (found) value = entries_[size_t(index)].value;
  return found;
}

QString TMapStrToStr::GetValueDef(const QString& key, const QString& defaultValue) const {
  QString value;
  return TryGetValue(key, value) ? value : defaultValue;
}

void TMapStrToStr::SetValue(const QString& key, const QString& value) {
  const auto [index, found] = Find(key);
  // Inserting at Find's index keeps a sorted map in order and appends to an unsorted one.
  if (found) entries_[size_t(index)].value = value;
  else entries_.insert(entries_.begin() + index, Entry{key, value});
}

void TMapStrToStr::GetPair(int index, QString& key, QString& value) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  key = entries_[size_t(index)].key;
  value = entries_[size_t(index)].value;
}

QString TMapStrToStr::GetKey(int index) const {
  // Unlike GetPair, an index out of range gives an empty text instead of raising.
  return index >= 0 && index < Count() ? entries_[size_t(index)].key : QString();
}

void TMapStrToStr::Delete(int index) {
  if (index >= 0 && index < Count()) entries_.erase(entries_.begin() + index);
}

// IndexOf gives -1 for an absent key, which Delete ignores, so removing a missing key does
// nothing.
void TMapStrToStr::Remove(const QString& key) { Delete(IndexOf(key)); }

void TMapStrToStr::Clear() { entries_.clear(); }

void TMapStrToStr::SetSorted(bool sorted) {
  // Sorting happens only on the switch from unsorted to sorted, because a sorted map is already in
  // order.
  if (sorted && !sorted_)
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return WideCompareStr(a.key, b.key) < 0; });
  sorted_ = sorted;
}

void TMapStrToStr::Assign(const TMapStrToStr* other) {
  // Without this guard, Clear would empty the source before its pairs were copied.
  if (other == this) return;
  Clear();
  if (other == nullptr) return;
  // The flag is taken first so each SetValue inserts by the right rule. The source's keys are
  // unique, so every pair adds one entry.
  sorted_ = other->sorted_;
  for (const Entry& entry : other->entries_) SetValue(entry.key, entry.value);
}

// ---- TMapStrToInt ----------------------------------------------------------------------------

namespace {

// Works for const and non-const vectors; SetValue needs the mutable iterator to update or insert.
template <typename Entries>
auto lowerBound(Entries& entries, const QString& key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& e, const QString& k) { return WideCompareStr(e.first, k) < 0; });
}

}  // namespace

int TMapStrToInt::IndexOf(const QString& key) const {
  const auto it = lowerBound(entries_, key);
  return it != entries_.end() && WideCompareStr(it->first, key) == 0 ? int(it - entries_.begin()) : -1;
}

bool TMapStrToInt::TryGetValue(const QString& key, int& value) const {
  const int index = IndexOf(key);
  if (index >= 0) value = entries_[size_t(index)].second;
  return index >= 0;
}

void TMapStrToInt::SetValue(const QString& key, int value) {
  const auto it = lowerBound(entries_, key);
  // An existing key is overwritten in place; a new one goes in at its lower bound, which keeps the
  // keys ordered.
  if (it != entries_.end() && WideCompareStr(it->first, key) == 0) it->second = value;
  else entries_.insert(it, {key, value});
}

// ---- TCustom2DStringArray --------------------------------------------------------------------

void TCustom2DStringArray::CheckIndex(int col, int row) const {
  if (col < 0 || col >= colCount_)
    throw Exception(QStringLiteral("T2DStringArray, Indexfehler Col: Wert %1 liegt nicht zwischen 0 und %2")
                        .arg(col)
                        .arg(colCount_ - 1));
  // Runs only when the column is valid. In a table with no rows, the message reads "between 0 and
  // -1".
  if (row < 0 || row >= RowCount())
    throw Exception(QStringLiteral("T2DStringArray, Indexfehler Row: Wert %1 liegt nicht zwischen 0 und %2")
                        .arg(row)
                        .arg(RowCount() - 1));
}

QString TCustom2DStringArray::GetCell(int col, int row) const {
  CheckIndex(col, row);
  const auto& cells = rows_[size_t(row)];
  // A row without cells reads every column as empty.
  return cells ? (*cells)[col] : QString();
}

void TCustom2DStringArray::SetCell(int col, int row, const QString& text) {
  CheckIndex(col, row);
  auto& cells = rows_[size_t(row)];
  if (!cells) {
    // An empty text written to a row without cells changes nothing, so the row stays without
    // storage.
    if (text.isEmpty()) return;
    // The row receives a full list of ColCount empty cells before the one cell is set.
    cells = QStringList(colCount_, QString());
  }
  (*cells)[col] = text;
}

void TCustom2DStringArray::SetColCount(int count) {
  // A negative count is treated as 0.
  count = std::max(0, count);
  if (count == colCount_) return;
  for (auto& cells : rows_)
    if (cells) cells->resize(count);
  colCount_ = count;
}

void TCustom2DStringArray::SetRowCount(int count) { rows_.resize(size_t(std::max(0, count))); }

bool TCustom2DStringArray::RowHasCells(int row) const {
  return row >= 0 && row < RowCount() && rows_[size_t(row)].has_value();
}

void TCustom2DStringArray::Sort(const QList<int>& columns, const QList<quint8>& compareTypes,
                                const QList<bool>& descending) {
  T2DStringArraySortObject(*this, columns, compareTypes, descending).Sort();
}

void TCustom2DStringArray::AddRow(const QStringList& items) {
  // The table is widened first so that SetCell's column check passes for every item.
  if (items.size() > colCount_) SetColCount(int(items.size()));
  rows_.emplace_back();
  const int row = RowCount() - 1;
  // Empty items are skipped by SetCell, so a row of empty items stays without cells.
  for (qsizetype i = 0; i < items.size(); ++i) SetCell(int(i), row, items[i]);
}

void TCustom2DStringArray::AddRows(const TCustom2DStringArray& other) {
  // The copy is needed because appending to rows_ while reading the same table would move its rows
  // and raise RowCount on every pass.
  const TCustom2DStringArray source = other;  // the other table may be this one
  SetColCount(std::max(colCount_, source.colCount_));
  for (int r = 0; r < source.RowCount(); ++r) {
    rows_.emplace_back();
    const int row = RowCount() - 1;
    for (int c = 0; c < source.colCount_; ++c) SetCell(c, row, source.GetCell(c, r));
  }
}

int TCustom2DStringArray::FindRow(const QStringList& items) const {
  // With ColCount 2 and three items, only the first two cells are compared; with n = 0, row 0
  // matches.
  const int n = std::min(colCount_, int(items.size()));
  for (int row = 0; row < RowCount(); ++row) {
    bool equal = true;
    for (int c = 0; c < n && equal; ++c) equal = WideCompareStr(GetCell(c, row), items[c]) == 0;
    if (equal) return row;
  }
  return -1;
}

void TCustom2DStringArray::Clear() { rows_.clear(); }

void TCustom2DStringArray::DeleteRow(int row) {
  if (row >= 0 && row < RowCount()) rows_.erase(rows_.begin() + row);
}

// ---- T2DStringArraySortObject ----------------------------------------------------------------

T2DStringArraySortObject::T2DStringArraySortObject(TCustom2DStringArray& table, const QList<int>& columns,
                                                   const QList<quint8>& compareTypes, const QList<bool>& descending)
    : table_(table), columns_(columns.mid(0, kMaxSortColumns)) {
  // Columns beyond 256 were dropped by mid. Compare types and flags are padded to the column count
  // so Compare can index them by k.
  for (qsizetype i = 0; i < columns_.size(); ++i) {
    compareTypes_ << (i < compareTypes.size() ? compareTypes[i] : quint8(0));
    descending_ << (i < descending.size() && descending[i]);
  }
}

int T2DStringArraySortObject::Count() { return table_.RowCount(); }

// Because cells go through SetCell, a row without cells gains cells when it receives text, while
// the other row keeps its list filled with empty cells.
void T2DStringArraySortObject::Swap(int i, int j) {
  for (int c = 0; c < table_.ColCount(); ++c) {
    const QString cell = table_.GetCell(c, i);
    table_.SetCell(c, i, table_.GetCell(c, j));
    table_.SetCell(c, j, cell);
  }
}

int T2DStringArraySortObject::Compare(int i, int j) {
  for (qsizetype k = 0; k < columns_.size(); ++k) {
    const int column = columns_[k];
    // When no listed column is inside the table, every pair compares as equal.
    if (column < 0 || column >= table_.ColCount()) continue;
    const int result = CompareCells(table_.GetCell(column, i), table_.GetCell(column, j), compareTypes_[k]);
    // Descending negates the cell result, so the next column is consulted only on a tie.
    if (result != 0) return descending_[k] ? -result : result;
  }
  return 0;
}

int T2DStringArraySortObject::CompareCells(const QString& a, const QString& b, quint8 compareType) {
  switch (compareType) {
    case 1: {
      double x = 0, y = 0;
      // An empty cell counts as 0, so "" against "-1" gives 1. If either non-empty cell is not a
      // number, the pair falls back to text comparison.
      const bool numbers = (a.isEmpty() || TryStrToFloat(a, x)) && (b.isEmpty() || TryStrToFloat(b, y));
      if (!numbers) return WideCompareText(a, b);
      return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 2:
    case 3:
    case 4:
    // Types 2 to 5 all compare the cells' natural sort keys as text.
    case 5: return WideCompareText(CachedNaturalSortKey(a), CachedNaturalSortKey(b));
    case 6: return WideCompareStr(a, b);
    // Type 0 and any value above 6 compare as text.
    default: return WideCompareText(a, b);
  }
}
