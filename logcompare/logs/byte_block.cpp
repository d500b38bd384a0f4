/*
 * Hands out a text's bytes through one View, whether a string, large memory or a mapping holds
 * them. A block from WithCapacity shows nothing until the caller has written at FreeSpace and
 * called Grow.
 */
#include "byte_block.h"

#include <new>

#include <sys/mman.h>

namespace logcompare {

void ByteBlockFree::operator()(char* block) const {
  if (mappedSize != 0) {
    ::munmap(block, mappedSize);
  } else {
    FreeLarge(block);
  }
}

ByteBlock ByteBlock::MapFile(int descriptor, std::size_t size) {
  ByteBlock block;
  // mmap refuses a length of zero, which would end in std::bad_alloc below.
  if (size == 0) return block;
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  block.block_ = std::unique_ptr<char[], ByteBlockFree>(static_cast<char*>(mapped), ByteBlockFree{size});
  // Leaves FreeCapacity at zero, as the pages are read-only.
  block.size_ = block.capacity_ = size;
  return block;
}

ByteBlock ByteBlock::WithCapacity(std::size_t capacity) {
  ByteBlock block;
  if (capacity == 0) return block;
  block.block_.reset(static_cast<char*>(AllocateLarge(capacity)));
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
