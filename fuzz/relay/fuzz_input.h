#pragma once
// The fuzzer's bytes read as a script: single bytes for choices, runs of bytes for data. Past the
// end every choice reads 0 and every run is empty, so a script never reads out of bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace relay::fuzzing {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }
  std::string bytes(std::size_t count) {
    count = std::min(count, size_ - std::min(position_, size_));
    std::string taken(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace relay::fuzzing
