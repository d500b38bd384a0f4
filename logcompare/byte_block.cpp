/*
 * Hands out a text's bytes as one view, from a string or from a large block filled through
 * FreeSpace and Grow.
 */
#include "byte_block.h"

namespace logcompare {

ByteBlock ByteBlock::WithCapacity(std::size_t capacity) {
  ByteBlock block;
  // block_ stays null here, so View falls back to the empty string_.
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
