/*
 * Received bytes sit in a string with a read offset, so taking from the front advances the offset
 * instead of shifting the rest. The first append borrows a buffer from the thread's spare list, or
 * makes one, and taking the last byte gives it up again.
 */
#include "inbound_bytes.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Enough for a round of receives from a thousand busy connections; at most 4 MiB in all.
constexpr std::size_t SPARE_COUNT = 1024;
constexpr std::size_t SPARE_CAPACITY = 4096;

}  // namespace

std::vector<std::unique_ptr<InboundBytes::Held>>& InboundBytes::spares() {
  thread_local std::vector<std::unique_ptr<Held>> kept;
  return kept;
}

void InboundBytes::let_go() {
  std::vector<std::unique_ptr<Held>>& kept = spares();
  // A buffer that outgrew the limit is freed instead, so one burst does not pin its memory.
  // clear() keeps the capacity of the others, ready for reuse.
  if (kept.size() < SPARE_COUNT && held_->bytes.capacity() <= SPARE_CAPACITY) {
    held_->bytes.clear();
    held_->used = 0;
    kept.push_back(std::move(held_));
  }
  // Already null if the buffer was kept; otherwise this frees it.
  held_.reset();
}

void InboundBytes::append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (!held_) {
    std::vector<std::unique_ptr<Held>>& kept = spares();
    if (kept.empty()) {
      held_ = std::make_unique<Held>();
    } else {
      held_ = std::move(kept.back());
      kept.pop_back();
    }
  }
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
  if (held_->used == held_->bytes.size()) let_go();
  return count;
}

}  // namespace platform
