#pragma once
// The records waiting to go out on one connection, in the order they were queued, with a bound
// on their unsent bytes. The records lie back to back in one buffer, so everything waiting can be
// handed to the socket in one send call; record boundaries are kept because the server acts when
// a record has gone out completely (a goodbye closes the connection after its record).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sliding_queue.h"

namespace relay {

class OutgoingQueue {
 public:
  // Unsent bytes one connection may hold: about a thousand full messages. A reader that falls
  // this far behind is taken to be gone.
  static constexpr std::size_t DEFAULT_LIMIT = 4u * 1024u * 1024u;

  explicit OutgoingQueue(std::size_t limit = DEFAULT_LIMIT) : limit_(limit) {}

  // Appends one whole record; false, and nothing appended, when the unsent bytes would pass the
  // limit.
  bool append(std::string_view record);
  // Appends the record of `type`, `sender` and `body` (wire.h) as append would, written in
  // place; its length, or 0 when it would pass the limit.
  std::size_t append_record(char type, std::optional<std::string_view> sender,
                            std::string_view body);

  // Everything not yet sent, from the first unsent byte of the oldest record on.
  std::string_view unsent() const { return std::string_view(bytes_).substr(sent_); }
  std::size_t unsent_size() const { return bytes_.size() - sent_; }
  bool empty() const { return sent_ == bytes_.size(); }

  // Takes `count` bytes as sent; returns how many records that completed.
  std::size_t mark_sent(std::size_t count);

  // The records not yet sent completely, oldest first, each whole (also one partly sent).
  std::vector<std::string_view> records() const;
  // How many bytes of the oldest record have been sent.
  std::size_t sent_of_first() const { return sent_ - head_; }

  void clear();

 private:
  void compact();

  std::size_t limit_;
  std::string bytes_;
  std::size_t head_ = 0;  // where the oldest record not completely sent begins
  std::size_t sent_ = 0;  // bytes before this have been sent
  common::SlidingQueue<std::size_t> record_ends_;  // one offset past each record not completely sent
};

}  // namespace relay
