/*
 * Cuts a stream of received bytes into NUL-separated records, and a message record into sender and
 * text. add() appends bytes and next() is called until it gives nothing; start_ marks what is
 * consumed, and dropped_ keeps stream positions right when the buffer shrinks.
 */
#include "relay/client/record_reader.h"

#include "relay/shared/wire.h"

namespace relay::client {

void RecordReader::add(std::string_view bytes) {
  // Erasing only once half is consumed keeps the moving of bytes in proportion to those received.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    dropped_ += start_;
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string> RecordReader::next() {
  const std::size_t first = buffer_.find_first_not_of('\0', start_);
  if (first == std::string::npos) {
    clear();
    return std::nullopt;
  }
  start_ = first;
  std::size_t end = buffer_.find('\0', first);
  if (end == std::string::npos) {
    if (buffer_.size() - first < MAX_RECORD_BYTES) return std::nullopt;
    end = buffer_.size();
  }
  std::string record = buffer_.substr(first, end - first);
  last_start_ = dropped_ + first;
  // Left on the closing NUL; the next call skips the padding.
  start_ = end;
  return record;
}

void RecordReader::clear() {
  dropped_ += buffer_.size();
  buffer_.clear();
  start_ = 0;
}

MessageParts split_message_record(std::string_view body) {
  const std::size_t space = body.substr(0, NAME_FIELD_SIZE).find(' ');
  if (space == std::string_view::npos) return {std::string(), std::string(body)};
  return {std::string(body.substr(0, space)), std::string(body.substr(space + 1))};
}

}  // namespace relay::client
