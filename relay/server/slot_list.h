#pragma once
// Records waiting for their turn, in the order they came, each knowing its own slot, so that
// adding and removing one costs O(1) however many there are: a server with thousands of
// connections closes one without looking through the others. A removed record leaves an empty
// slot behind until the next drain.

#include <cstddef>
#include <vector>

namespace relay {

inline constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);

// `Slot` names the member of T that holds its place here (NO_SLOT while absent).
template <typename T, std::size_t T::*Slot>
class SlotList {
 public:
  bool contains(const T& item) const { return item.*Slot != NO_SLOT; }

  void add(T& item) {
    if (contains(item)) return;
    item.*Slot = items_.size();
    items_.push_back(&item);
    ++count_;
  }

  void remove(T& item) {
    if (!contains(item)) return;
    items_[item.*Slot] = nullptr;
    item.*Slot = NO_SLOT;
    --count_;
  }

  // Takes the records out one by one, oldest first, and hands each to `visit`, which may add and
  // remove records: one added meanwhile gets its turn in the same drain.
  template <typename Visit>
  void drain(Visit visit) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      T* item = items_[i];
      if (item == nullptr) continue;
      remove(*item);
      visit(*item);
    }
    items_.clear();
  }

  bool empty() const { return count_ == 0; }

  void clear() {
    for (T* item : items_) {
      if (item != nullptr) item->*Slot = NO_SLOT;
    }
    items_.clear();
    count_ = 0;
  }

 private:
  std::vector<T*> items_;
  std::size_t count_ = 0;
};

}  // namespace relay
