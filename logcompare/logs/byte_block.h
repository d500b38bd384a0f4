#pragma once
// A block of bytes that a text was created from: a string, a block read from a file into
// large memory (large_memory.h), or a file mapped into memory.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "large_memory.h"

namespace logcompare {

// Frees a block of ByteBlock: unmaps a mapped file, or frees large memory.
struct ByteBlockFree {
  std::size_t mappedSize = 0;  // zero for a block from AllocateLarge
  void operator()(char* block) const;
};

class ByteBlock {
 public:
  ByteBlock() = default;
  explicit ByteBlock(std::string bytes) : string_(std::move(bytes)) {}

  // Room for `capacity` bytes, of which none are in use yet.
  static ByteBlock WithCapacity(std::size_t capacity);
  // The first `size` bytes of the open file `descriptor`, mapped read-only; std::bad_alloc
  // when that fails. Cheaper than reading, but a file cut shorter while mapped raises SIGBUS
  // on the next look at the lost part, so only a run that ends soon after may use it.
  static ByteBlock MapFile(int descriptor, std::size_t size);

  std::string_view View() const;
  // Writing room after the bytes in use, and the count of bytes written there.
  char* FreeSpace();
  std::size_t FreeCapacity() const { return capacity_ - size_; }
  void Grow(std::size_t written) { size_ += written; }

 private:
  std::string string_;  // used when the block was made from a string
  std::unique_ptr<char[], ByteBlockFree> block_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace logcompare
