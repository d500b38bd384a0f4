#pragma once
// The relay log's own bytes: what the log view shows and what Save As writes. Every entry ends
// with CR LF. The buffer keeps the newest entries up to a bound of several MiB and drops the
// oldest whole entries beyond it, so a long-running server never stops logging.
//
// Entries are numbered from 0 in the order they were added; a view follows the buffer by
// remembering how many entries it has shown: text_from(shown) gives what is new, and
// dropped_count() tells how many of the oldest entries are gone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/sliding_queue.h"

namespace relay {

class LogBuffer {
 public:
  static constexpr std::size_t DEFAULT_MAX_BYTES = 4u * 1024u * 1024u;

  explicit LogBuffer(std::size_t max_bytes = DEFAULT_MAX_BYTES);

  // Adds one entry as it stands (the callers below end it with CR LF). The newest entry is always
  // kept, even when it alone is longer than the bound.
  void append(std::string_view entry);

  // The bytes held, oldest first: exactly what Save As writes.
  std::string_view text() const;
  std::size_t size() const { return text().size(); }

  // Entries added since the start, and the oldest of them dropped so far.
  std::uint64_t appended_count() const { return dropped_ + entry_starts_.size(); }
  std::uint64_t dropped_count() const { return dropped_; }

  // The bytes of the entries numbered `first` and later that are still held.
  std::string_view text_from(std::uint64_t first) const;

  std::size_t max_bytes() const { return max_bytes_; }

 private:
  void drop_oldest();

  std::size_t max_bytes_;
  std::string storage_;                   // bytes from storage_start_ on are held
  std::size_t storage_start_ = 0;         // dropped bytes at the front, compacted now and then
  common::SlidingQueue<std::size_t> entry_starts_;  // offsets into storage_ of the entries held
  std::uint64_t dropped_ = 0;
};

// The server's rewrite of a log line, in place: leading spaces and tabs and trailing bytes below
// '!' go (the text is first cut at its first NUL), an empty result becomes "*****", and CR LF is
// appended. Returns the new length. Rewriting a rewritten line changes nothing.
std::size_t normalize_log_line(std::string& text);

// Server: rewrites `text` in place as above and adds it. The caller's text holds the line after.
void append_log_line(LogBuffer& log, std::string& text);

// Client: adds the text unchanged followed by CR LF (an empty text adds an empty line).
void append_log_text(LogBuffer& log, std::string_view text);

}  // namespace relay
