#pragma once
// A block of bytes that a text was created from: a string, or a block read from a file into
// large memory (large_memory.h).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "large_memory.h"

namespace logcompare {

class ByteBlock {
 public:
  ByteBlock() = default;
  explicit ByteBlock(std::string bytes) : string_(std::move(bytes)) {}

  // Room for `capacity` bytes, of which none are in use yet.
  static ByteBlock WithCapacity(std::size_t capacity);

  std::string_view View() const;
  // Writing room after the bytes in use, and the count of bytes written there.
  char* FreeSpace();
  std::size_t FreeCapacity() const { return capacity_ - size_; }
  void Grow(std::size_t written) { size_ += written; }

 private:
  struct Free {
    void operator()(char* block) const { FreeLarge(block); }
  };

  std::string string_;  // used when the block was made from a string
  std::unique_ptr<char[], Free> block_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace logcompare
