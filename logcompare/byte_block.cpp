#include "byte_block.h"

#include <new>

#include <sys/mman.h>

namespace logcompare {

ByteBlock ByteBlock::WithCapacity(std::size_t capacity) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  ByteBlock block;
  if (capacity == 0) return block;
  const bool large = capacity >= kHugePage;
  const std::size_t alignment = large ? kHugePage : alignof(std::max_align_t);
  const std::size_t rounded = (capacity + alignment - 1) / alignment * alignment;
  char* memory = static_cast<char*>(std::aligned_alloc(alignment, rounded));
  if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are off, normal pages serve the same.
  if (large) ::madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  block.block_.reset(memory);
  block.capacity_ = capacity;
  return block;
}

std::string_view ByteBlock::View() const {
  if (block_) return std::string_view(block_.get(), size_);
  return string_;
}

char* ByteBlock::FreeSpace() {
  return block_.get() + size_;
}

}  // namespace logcompare
