/*
 * Gives blocks of 2 MiB and more a start and size in whole huge pages, and smaller ones ordinary
 * alignment.
 */
#include "large_memory.h"

#include <algorithm>
#include <cstdlib>

#include <sys/mman.h>

namespace logcompare {

void* AllocateLarge(std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const bool large = bytes >= kHugePage;
  const std::size_t alignment = large ? kHugePage : alignof(std::max_align_t);
  // Keeps the rounding below from wrapping round to a small size.
  if (bytes > static_cast<std::size_t>(-1) - alignment) throw std::bad_alloc();
  // 3 MiB becomes 4 MiB; zero bytes still get one alignment unit.
  const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, rounded);
  if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are off, normal pages serve the same.
  if (large) ::madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* block) {
  std::free(block);
}

}  // namespace logcompare
