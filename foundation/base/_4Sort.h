#pragma once
// The sort framework: a heap sort over anything that can compare and swap two of its elements by
// index, and natural sort keys that order numbers inside texts by their value. The table sort
// built on it stands beside the tables (_4Arrays).

#include <QHash>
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

  QHash<QString, QString> naturalKeys_;
};

// The text with every run of 1 to 8 ASCII digits replaced by its NumberSortKey, so that "Item 9"
// sorts before "Item 10" and "-10" before "-5" before "5"; longer runs stay as they are.
QString NaturalSortKey(const QString& text);
// The run's value n written with exactly 8 digits; when n > 0 and the key so far ends with a '-'
// that starts the key or follows a blank, ',', '.' or ';', 100000000 - n instead.
QString NumberSortKey(const QString& digits, const QString& keySoFar);
// Not empty and made of digits and the settings' decimal separator.
bool IsNumberText(const QString& text);
