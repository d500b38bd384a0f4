#include "inbound_bytes.h"

#include <algorithm>
#include <cstring>

namespace platform {

void InboundBytes::append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (!held_) held_ = std::make_unique<Held>();
  if (held_->used > 0) {  // what was taken goes before the buffer grows
    held_->bytes.erase(0, held_->used);
    held_->used = 0;
  }
  held_->bytes.append(bytes, count);
}

std::size_t InboundBytes::take(char* buffer, std::size_t length) {
  const std::size_t count = std::min(length, size());
  if (count == 0) return 0;
  std::memcpy(buffer, held_->bytes.data() + held_->used, count);
  held_->used += count;
  if (held_->used == held_->bytes.size()) held_.reset();
  return count;
}

}  // namespace platform
