#pragma once
// The owning object list under the data model's containers: items are held by unique_ptr, a
// removed or replaced item is freed, and a position outside the list raises the class library's
// list index error, as the callers of these containers expect.

#include "foundation/base/_4Arrays.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

template <class T>
class OwnedList {
 public:
  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() { Clear(); }

  qsizetype Count() const { return qsizetype(items_.size()); }

  T* At(qsizetype index) const { return items_[CheckedIndex(index)].get(); }

  // Appends the item and returns its position; the list owns it from now on.
  qsizetype Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
  }

  // Room for count items, so that adding up to that many moves none.
  void Reserve(qsizetype count) { items_.reserve(size_t(count)); }

  // Inserts at a position from 0 to Count.
  void Insert(qsizetype index, std::unique_ptr<T> item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    items_.insert(items_.begin() + index, std::move(item));
  }

  // Puts the item at the position and frees the one that stood there. Handing back the object
  // that already stands there changes nothing (it must not be freed under its new owner).
  void Replace(qsizetype index, std::unique_ptr<T> item) {
    auto& slot = items_[CheckedIndex(index)];
    if (slot.get() == item.get()) {
      (void)item.release();
      return;
    }
    slot = std::move(item);
  }

  // Frees the item at the position and closes the gap.
  void Delete(qsizetype index) { items_.erase(items_.begin() + CheckedIndex(index)); }

  // Frees every item for which the predicate holds, keeping the order of the rest.
  template <class Predicate>
  void DeleteIf(Predicate predicate) {
    std::erase_if(items_, [&](const std::unique_ptr<T>& item) { return predicate(*item); });
  }

  // Appends a copy of every source item, in order: a new T that Assigns from the item. The
  // count is taken first, so a list copied into itself takes each item once.
  void AddCopiesOf(const OwnedList& source) {
    const std::size_t count = source.items_.size();
    for (std::size_t i = 0; i < count; ++i) {
      auto copy = std::make_unique<T>();
      copy->Assign(*source.items_[i]);
      items_.push_back(std::move(copy));
    }
  }

  // Hands every item over to the caller, in order; the list is empty afterwards.
  std::vector<std::unique_ptr<T>> TakeAll() { return std::exchange(items_, {}); }

  // Frees every item, last first.
  void Clear() {
    while (!items_.empty()) items_.pop_back();
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::size_t CheckedIndex(qsizetype index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return std::size_t(index);
  }

  std::vector<std::unique_ptr<T>> items_;
};
