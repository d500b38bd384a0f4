#pragma once
// A first-in first-out sequence in one block of memory: items are added at the back and taken
// from the front, and read by index from the front. Unlike std::deque it allocates nothing
// once its block has grown to the longest backlog (a deque takes and frees a block every few
// dozen items, and one even while empty), so a queue that fills and drains with every message
// costs no allocation. Taken items are dropped from the block once they are the larger part,
// so each item is moved at most once on average.

#include <cstddef>
#include <utility>
#include <vector>

namespace common {

template <typename T>
class SlidingQueue {
 public:
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  void push_back(const T& item) { items_.push_back(item); }
  void push_back(T&& item) { items_.push_back(std::move(item)); }
  void pop_front() {
    if (++head_ == items_.size()) {
      clear();
    } else if (head_ >= items_.size() - head_) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  // Empties the queue and keeps its block.
  void clear() {
    items_.clear();
    head_ = 0;
  }

  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  T& front() { return items_[head_]; }
  const T& front() const { return items_[head_]; }
  T& operator[](std::size_t index) { return items_[head_ + index]; }
  const T& operator[](std::size_t index) const { return items_[head_ + index]; }

  iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return items_.end(); }

  // Gives back a block larger than `kept` items while the queue is empty.
  void release_if_larger(std::size_t kept) {
    if (empty() && items_.capacity() > kept) std::vector<T>().swap(items_);
  }

 private:
  std::vector<T> items_;
  std::size_t head_ = 0;  // items before this have been taken
};

}  // namespace common
