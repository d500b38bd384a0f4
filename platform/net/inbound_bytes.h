#pragma once
// The bytes a connection's peer has sent that its owner has not received yet, in arrival order.
// It holds memory only while it holds bytes: an idle connection costs nothing here. A buffer
// that empties is kept for the next connection of the same thread that receives (up to a thousand
// small ones), so a busy server does not allocate and free one for every message.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class InboundBytes {
 public:
  void append(const char* bytes, std::size_t count);
  // Moves up to `length` of the oldest bytes into `buffer`; the count moved.
  std::size_t take(char* buffer, std::size_t length);
  std::size_t size() const { return held_ ? held_->bytes.size() - held_->used : 0; }
  bool empty() const { return size() == 0; }

 private:
  struct Held {
    std::string bytes;
    std::size_t used = 0;  // the front of `bytes` already taken
  };
  static std::vector<std::unique_ptr<Held>>& spares();
  void let_go();

  std::unique_ptr<Held> held_;  // none while empty: one pointer per idle connection
};

}  // namespace platform
