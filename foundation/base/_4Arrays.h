#pragma once
// Containers: a list of integers, maps from a UTF-16 key to a text, an integer or an object, and
// a table of UTF-16 cells with multi-column sorting and row search. Keys compare by UTF-16 code
// units, case-sensitively. Containers own what they hold; copies and Assign are deep.

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4Sort.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// German resource text of the class library's list index error.
inline constexpr const char16_t* SListIndexError = u"Listenindex überschreitet das Maximum (%1)";

// Raises EListError with SListIndexError for the index.
[[noreturn]] void RaiseListIndexError(qsizetype index);

class TIntList {
 public:
  TIntList() = default;
  virtual ~TIntList() = default;
  TIntList(const TIntList&) = default;
  TIntList& operator=(const TIntList&) = default;

  int Count() const { return int(items_.size()); }
  // Index errors raise EListError.
  int Get(int index) const;
  int operator[](int index) const { return Get(index); }
  virtual void Put(int index, int value);
  // Appends the value; returns its index.
  virtual int Add(int value);
  // Index of the first equal value, -1 when absent.
  int IndexOf(int value) const;
  // Inserts before index (Count appends).
  void Insert(int index, int value);
  void Delete(int index);
  void Clear() { items_.clear(); }

 private:
  QList<int> items_;
};

// Map from a key to a text. A sorted map keeps its keys in ordinal order and finds them by binary
// search; an unsorted one keeps the order of insertion and scans. A key occurs once; values are
// kept whole, U+0000 included.
class TMapStrToStr {
 public:
  TMapStrToStr() = default;

  int Count() const { return int(entries_.size()); }
  int IndexOf(const QString& key) const;
  // False when the key is absent (value untouched).
  bool TryGetValue(const QString& key, QString& value) const;
  QString GetValueDef(const QString& key, const QString& defaultValue) const;
  // Adds the key when it is missing, then stores the value.
  void SetValue(const QString& key, const QString& value);
  // Raises EListError for an index outside the map.
  void GetPair(int index, QString& key, QString& value) const;
  // Empty outside the map.
  QString GetKey(int index) const;
  // Removes the entry; nothing outside the map.
  void Delete(int index);
  void Remove(const QString& key);
  void Clear();
  bool Sorted() const { return sorted_; }
  // Switching sorting on sorts the keys (values move with them); switching it off keeps the order.
  void SetSorted(bool sorted);
  // Clears this map; with another map takes its sorted flag and then each of its pairs in order.
  void Assign(const TMapStrToStr* other);

 private:
  // The index of the key, or for a sorted map the place it would take, and whether it is there.
  std::pair<int, bool> Find(const QString& key) const;

  struct Entry {
    QString key;
    QString value;
  };
  std::vector<Entry> entries_;
  bool sorted_ = true;
};

// Sorted map from a key to an integer.
class TMapStrToInt {
 public:
  TMapStrToInt() = default;

  int Count() const { return int(entries_.size()); }
  void Clear() { entries_.clear(); }
  int IndexOf(const QString& key) const;
  bool TryGetValue(const QString& key, int& value) const;
  void SetValue(const QString& key, int value);

 private:
  std::vector<std::pair<QString, int>> entries_;
};

// Map from a key to an object, sorted or in insertion order. A map that owns its objects frees
// them when their entry goes; one that does not lets them go without freeing them.
template <typename T>
class TMapStrToObject {
 public:
  TMapStrToObject(bool ownsObjects, bool sorted) : owns_(ownsObjects), sorted_(sorted) {}
  ~TMapStrToObject() { Clear(); }
  TMapStrToObject(const TMapStrToObject&) = delete;
  TMapStrToObject& operator=(const TMapStrToObject&) = delete;

  bool OwnsObjects() const { return owns_; }
  bool Sorted() const { return sorted_; }
  int Count() const { return int(entries_.size()); }
  int IndexOf(const QString& key) const { return FindIndex(key).second ? FindIndex(key).first : -1; }
  const QString& Key(int index) const { return At(index).key; }
  T* Object(int index) const { return At(index).object.get(); }
  T* Find(const QString& key) const {
    const int i = IndexOf(key);
    return i < 0 ? nullptr : entries_[size_t(i)].object.get();
  }
  // Adds the key with the object, or gives an existing key the object (its old object goes);
  // returns the entry's index.
  int AddObject(const QString& key, std::unique_ptr<T> object) {
    const auto [index, found] = FindIndex(key);
    if (found) {
      Entry& entry = entries_[size_t(index)];
      entry.object = Holder(object.release(), Deleter{owns_});
      return index;
    }
    entries_.insert(entries_.begin() + index, Entry{key, Holder(object.release(), Deleter{owns_})});
    return index;
  }
  void Delete(int index) {
    if (index >= 0 && index < Count()) entries_.erase(entries_.begin() + index);
  }
  void Clear() { entries_.clear(); }
  void SetSorted(bool sorted);

 private:
  struct Deleter {
    bool owns;
    void operator()(T* object) const {
      if (owns) std::default_delete<T>()(object);
    }
  };
  using Holder = std::unique_ptr<T, Deleter>;
  struct Entry {
    QString key;
    Holder object;
  };

  const Entry& At(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return entries_[size_t(index)];
  }
  std::pair<int, bool> FindIndex(const QString& key) const;

  bool owns_;
  bool sorted_;
  std::vector<Entry> entries_;
};

// The map of string lists one unit of the database layer keeps.
using TMapStrToStrings = TMapStrToObject<QStringList>;

// A table of UTF-16 cells, addressed by column, then row, both from 0. A row to which no
// non-empty cell was ever written holds no cells and reads as empty cells.
class TCustom2DStringArray {
 public:
  TCustom2DStringArray() = default;
  virtual ~TCustom2DStringArray() = default;
  TCustom2DStringArray(const TCustom2DStringArray&) = default;
  TCustom2DStringArray& operator=(const TCustom2DStringArray&) = default;

  int ColCount() const { return colCount_; }
  int RowCount() const { return int(rows_.size()); }
  // The column is checked first, then the row; an index outside raises Exception
  // "T2DStringArray, Indexfehler Col: Wert 5 liegt nicht zwischen 0 und 2" (Row likewise).
  QString GetCell(int col, int row) const;
  // A row without cells gets its cells only when the text is not empty.
  void SetCell(int col, int row, const QString& text);
  // Rows that hold cells get empty cells appended or their last cells removed.
  void SetColCount(int count);
  // Rows without cells are appended, or rows removed from the end.
  void SetRowCount(int count);
  bool RowHasCells(int row) const;

  // Sorts the rows by the columns in the given order. Per column a compare type (0 text without
  // regard to case, 1 numbers, 2-5 natural order, 6 ordinal text; missing ones 0) and a
  // descending flag (missing ones false); at most 256 columns count. The order of equal rows is
  // the heap sort's; an ordered table is left untouched.
  virtual void Sort(const QList<int>& columns, const QList<quint8>& compareTypes = {},
                    const QList<bool>& descending = {});
  // Appends a row; more items than columns widen the table.
  virtual void AddRow(const QStringList& items);
  void AddRowStrings(const QStringList& items) { AddRow(items); }
  // Appends every row of the other table; the wider column count wins.
  virtual void AddRows(const TCustom2DStringArray& other);
  // The first row whose first n cells equal the items (n the smaller of ColCount and the number
  // of items; with n = 0 the first row); -1 when none.
  virtual int FindRow(const QStringList& items) const;
  int FindRowStrings(const QStringList& items) const { return FindRow(items); }
  // Removes every row; the column count stays.
  virtual void Clear();
  // Removes the row; nothing for an index outside the table.
  virtual void DeleteRow(int row);

 private:
  void CheckIndex(int col, int row) const;

  std::vector<std::optional<QStringList>> rows_;
  int colCount_ = 0;
};

// Sorts the rows of a table by columns, compare types and descending flags.
class T2DStringArraySortObject : public TSortObject {
 public:
  static constexpr int kMaxSortColumns = 256;
  T2DStringArraySortObject(TCustom2DStringArray& table, const QList<int>& columns, const QList<quint8>& compareTypes,
                           const QList<bool>& descending);

  // Exchanges two rows cell by cell.
  void Swap(int i, int j) override;
  // The first column that differs decides; columns outside the table are skipped.
  int Compare(int i, int j) override;
  int Count() override;

 private:
  int CompareCells(const QString& a, const QString& b, quint8 compareType);

  TCustom2DStringArray& table_;
  QList<int> columns_;
  QList<quint8> compareTypes_;
  QList<bool> descending_;
};

// The table the system creates.
class T2DStringArray final : public TCustom2DStringArray {};

// ---- Template members ------------------------------------------------------------------------

template <typename T>
std::pair<int, bool> TMapStrToObject<T>::FindIndex(const QString& key) const {
  if (!sorted_) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (WideCompareStr(entries_[i].key, key) == 0) return {int(i), true};
    return {Count(), false};
  }
  int low = 0, high = Count();
  while (low < high) {
    const int mid = (low + high) / 2;
    if (WideCompareStr(entries_[size_t(mid)].key, key) < 0) low = mid + 1;
    else high = mid;
  }
  return {low, low < Count() && WideCompareStr(entries_[size_t(low)].key, key) == 0};
}

template <typename T>
void TMapStrToObject<T>::SetSorted(bool sorted) {
  if (sorted && !sorted_)
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return WideCompareStr(a.key, b.key) < 0; });
  sorted_ = sorted;
}
