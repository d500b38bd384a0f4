/*
 * Keeps log entries back to back in one string, with a queue of their start offsets, and drops
 * whole entries from the front once the held bytes pass the bound. Dropping only moves
 * storage_start_ forward; append() later erases the dead front and shifts the offsets to match.
 * The views handed out point into storage_, so they must not be kept across an append.
 */
#include "relay/shared/log_buffer.h"

#include "relay/shared/text_helpers.h"

namespace relay {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view EMPTY_LINE_MARK = "*****";

}  // namespace

LogBuffer::LogBuffer(std::size_t max_bytes) : max_bytes_(max_bytes) {}

void LogBuffer::append(std::string_view entry) {
  entry_starts_.push_back(storage_.size());
  storage_.append(entry);
  while (entry_starts_.size() > 1 && storage_.size() - storage_start_ > max_bytes_) drop_oldest();
  // Move the held bytes to the front once the dropped ones outweigh them, so dropping stays cheap
  // and the storage never grows past about twice the bound.
  if (storage_start_ > 0 && storage_start_ >= storage_.size() - storage_start_) {
    storage_.erase(0, storage_start_);
    for (std::size_t& start : entry_starts_) start -= storage_start_;
    storage_start_ = 0;
  }
}

// Needs at least two entries, since the next entry's offset becomes the new start of the held
// bytes.
void LogBuffer::drop_oldest() {
  entry_starts_.pop_front();
  storage_start_ = entry_starts_.front();
  ++dropped_;
}

std::string_view LogBuffer::text() const {
  return std::string_view(storage_).substr(storage_start_);
}

std::string_view LogBuffer::text_from(std::uint64_t first) const {
  if (first < dropped_) first = dropped_;
  if (first >= appended_count()) return {};
  // An entry's number less dropped_ is its queue index: with 3 dropped, entry 4 is at index 1.
  return std::string_view(storage_).substr(entry_starts_[first - dropped_]);
}

std::size_t normalize_log_line(std::string& text) {
  if (trim_text(text) == 0) text = EMPTY_LINE_MARK;
  text.append(LINE_END);
  return text.size();
}

void append_log_line(LogBuffer& log, std::string& text) {
  normalize_log_line(text);
  log.append(text);
}

void append_log_text(LogBuffer& log, std::string_view text) {
  std::string entry(text);
  entry.append(LINE_END);
  log.append(entry);
}

}  // namespace relay
