#pragma once
// The bytes a connection's peer has sent that its owner has not received yet, in arrival order.
// It holds memory only while it holds bytes: an idle connection costs nothing here.

#include <cstddef>
#include <string>

namespace platform {

class InboundBytes {
 public:
  void append(const char* bytes, std::size_t count);
  // Moves up to `length` of the oldest bytes into `buffer`; the count moved.
  std::size_t take(char* buffer, std::size_t length);
  std::size_t size() const { return bytes_.size() - used_; }
  bool empty() const { return size() == 0; }

 private:
  std::string bytes_;
  std::size_t used_ = 0;  // the front of bytes_ already taken
};

}  // namespace platform
