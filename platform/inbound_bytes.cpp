/*
 * Queues bytes in a string with a read offset: take() only moves the offset, and the next append()
 * erases the part already read.
 */
#include "inbound_bytes.h"

#include <algorithm>
#include <cstring>

namespace platform {

void InboundBytes::append(const char* bytes, std::size_t count) {
  if (used_ > 0) {  // what was taken goes before the buffer grows
    bytes_.erase(0, used_);
    used_ = 0;
  }
  bytes_.append(bytes, count);
}

std::size_t InboundBytes::take(char* buffer, std::size_t length) {
  const std::size_t count = std::min(length, size());
  if (count > 0) std::memcpy(buffer, bytes_.data() + used_, count);
  used_ += count;
  if (used_ == bytes_.size()) {
    // Swapping with a temporary frees the memory; clear() may keep the capacity.
    std::string().swap(bytes_);
    used_ = 0;
  }
  return count;
}

}  // namespace platform
