#include "foundation/base/_4Sort.h"

#include "foundation/base/UnicodeHelper.h"

// ---- TSortObject -----------------------------------------------------------------------------

void TSortObject::Swap(int, int) {}

int TSortObject::Compare(int, int) { return 0; }

int TSortObject::Count() { throw Exception(QStringLiteral("Virtuelle Function wurde aufgerufen")); }

void TSortObject::Sort() {
  if (!IsSorted()) HeapSort();
}

bool TSortObject::IsSorted() {
  const int n = Count();
  for (int i = 0; i + 1 < n; ++i)
    if (Compare(i, i + 1) > 0) return false;
  return true;
}

// The heap has its root at 0, whose only child is 1; every other position p has the children
// 2p and 2p + 1, so the parent of p is p / 2.
void TSortObject::HeapSort() {
  const int n = Count();
  for (int p = 1; p < n; ++p) SiftUp(p);
  for (int last = n - 1; last >= 1; --last) {
    Swap(0, last);
    SiftDown(last - 1);
  }
}

void TSortObject::SiftUp(int p) {
  while (true) {
    const int parent = p / 2;
    if (Compare(p, parent) <= 0) return;  // position 0 compares with itself and stops
    Swap(parent, p);
    p = parent;
  }
}

// Within positions 0 to end.
void TSortObject::SiftDown(int end) {
  int d = 0;
  while (true) {
    int c = 2 * d;  // for the root that is the root itself, and its child 1 is tried next
    if (c + 1 <= end && Compare(c + 1, c) > 0) ++c;
    if (Compare(d, c) >= 0) return;
    Swap(d, c);
    d = c;
    if (2 * d > end) return;
  }
}

QString TSortObject::CachedNaturalSortKey(const QString& text) {
  const auto found = naturalKeys_.constFind(text);
  if (found != naturalKeys_.constEnd()) return *found;
  const QString key = NaturalSortKey(text);
  naturalKeys_.insert(text, key);
  return key;
}

// ---- Natural sort keys -----------------------------------------------------------------------

QString NumberSortKey(const QString& digits, const QString& keySoFar) {
  int n = digits.toInt();
  const qsizetype size = keySoFar.size();
  if (n > 0 && size > 0 && keySoFar[size - 1] == u'-' &&
      (size == 1 || QStringView(u" ,.;").contains(keySoFar[size - 2])))
    n = 100000000 - n;
  return WideFormat(QStringLiteral("%8.8d"), {n});
}

QString NaturalSortKey(const QString& text) {
  QString key;
  QString run;
  const auto flush = [&]() {
    if (run.isEmpty()) return;
    key += run.size() <= 8 ? NumberSortKey(run, key) : run;
    run.clear();
  };
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      run += c;
    } else {
      flush();
      key += c;
    }
  }
  flush();
  return key;
}

bool IsNumberText(const QString& text) {
  const QChar point = FormatSettings().DecimalSeparator;
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [point](QChar c) { return (c >= u'0' && c <= u'9') || c == point; });
}
