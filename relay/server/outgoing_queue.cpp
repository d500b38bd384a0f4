#include "relay/server/outgoing_queue.h"

#include <algorithm>

#include "relay/shared/wire.h"

namespace relay {

namespace {

// A buffer that once held a backlog gives its memory back when it empties, so a thousand idle
// connections do not each keep the largest backlog they ever had.
constexpr std::size_t KEPT_CAPACITY = 64u * 1024u;
constexpr std::size_t KEPT_RECORDS = 64;

}  // namespace

bool OutgoingQueue::append(std::string_view record) {
  if (record.size() > limit_ - std::min(limit_, unsent_size())) return false;
  bytes_.append(record);
  record_ends_.push_back(bytes_.size());
  return true;
}

std::size_t OutgoingQueue::append_record(char type, std::optional<std::string_view> sender,
                                         std::string_view body) {
  const std::size_t length = record_length(sender, body);
  if (length > limit_ - std::min(limit_, unsent_size())) return 0;
  relay::append_record(bytes_, type, sender, body);
  record_ends_.push_back(bytes_.size());
  return length;
}

std::size_t OutgoingQueue::mark_sent(std::size_t count) {
  sent_ = std::min(bytes_.size(), sent_ + count);
  std::size_t completed = 0;
  while (!record_ends_.empty() && record_ends_.front() <= sent_) {
    head_ = record_ends_.front();
    record_ends_.pop_front();
    ++completed;
  }
  compact();
  return completed;
}

std::vector<std::string_view> OutgoingQueue::records() const {
  std::vector<std::string_view> whole;
  std::size_t start = head_;
  for (std::size_t end : record_ends_) {
    whole.push_back(std::string_view(bytes_).substr(start, end - start));
    start = end;
  }
  return whole;
}

void OutgoingQueue::clear() {
  bytes_.clear();
  record_ends_.clear();
  head_ = sent_ = 0;
  if (bytes_.capacity() > KEPT_CAPACITY) bytes_.shrink_to_fit();
  record_ends_.release_if_larger(KEPT_RECORDS);
}

// Sent bytes are dropped from the front once they are the larger part, so the buffer stays
// within about twice what is waiting and each byte is moved at most once on average.
void OutgoingQueue::compact() {
  if (record_ends_.empty()) {
    clear();
    return;
  }
  if (head_ < KEPT_CAPACITY || head_ < bytes_.size() - head_) return;
  bytes_.erase(0, head_);
  for (std::size_t& end : record_ends_) end -= head_;
  sent_ -= head_;
  head_ = 0;
}

}  // namespace relay
