#pragma once
// The sort framework: a heap sort over anything that can compare and swap two of its elements by
// index, the table sort built on it, and natural sort keys that order numbers inside texts by
// their value.

#include "foundation/base/_4Arrays.h"

#include <QList>
#include <QString>

class TSortObject {
 public:
  TSortObject() = default;
  virtual ~TSortObject() = default;
  TSortObject(const TSortObject&) = delete;
  TSortObject& operator=(const TSortObject&) = delete;

  // The elements' operations; the base swaps nothing, finds everything equal and has no count
  // (it raises Exception "Virtuelle Function wurde aufgerufen").
  virtual void Swap(int i, int j);
  virtual int Compare(int i, int j);
  virtual int Count();

  // Leaves ordered elements alone (n - 1 comparisons, no swap), else runs the heap sort.
  void Sort();
  // Compare(i, i + 1) <= 0 for every neighbour pair.
  bool IsSorted();
  // Ascending by Compare. Not stable: equal elements end in the order its moves give, and that
  // order is part of the behaviour.
  void HeapSort();

  // The natural sort key of a text, computed once per text for the life of this object.
  QString CachedNaturalSortKey(const QString& text);

 private:
  void SiftUp(int p);
  void SiftDown(int end);

  TMapStrToStr naturalKeys_;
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

// The text with every run of 1 to 8 ASCII digits replaced by its NumberSortKey, so that "Item 9"
// sorts before "Item 10" and "-10" before "-5" before "5"; longer runs stay as they are.
QString NaturalSortKey(const QString& text);
// The run's value n written with exactly 8 digits; when n > 0 and the key so far ends with a '-'
// that starts the key or follows a blank, ',', '.' or ';', 100000000 - n instead.
QString NumberSortKey(const QString& digits, const QString& keySoFar);
// Not empty and made of digits and the settings' decimal separator.
bool IsNumberText(const QString& text);
