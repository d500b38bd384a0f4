#pragma once
// Memory for the large arrays of a loaded log (its bytes, its rows, its index). Blocks of
// megabytes are placed where the system may back them with huge pages: on this kit's machines
// first-touching a normal page costs more than copying it, and a ten-million-line log touches
// hundreds of thousands of them.

#include <cstddef>
#include <new>
#include <vector>

namespace logcompare {

// At least `bytes` bytes, or std::bad_alloc; freed with FreeLarge.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* block);

template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLarge(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t) { FreeLarge(block); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace logcompare
