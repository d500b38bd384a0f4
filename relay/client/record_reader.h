#pragma once
// Reading server records out of the bytes received. A record is its type letter and body,
// closed by a run of NUL bytes (at least one, see padded_length), and a body never holds a NUL
// the reader needs to keep: so records are the non-empty runs of bytes between NULs. Bytes
// after the last NUL are the start of a record still on its way; they wait for the next
// receive, so a record cut across two receives is read whole, and two records in one receive
// are both read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace relay::client {

class RecordReader {
 public:
  // A record still unclosed after this many bytes is handed out as it stands, so a peer that
  // never sends a NUL cannot make the client hold ever more bytes.
  static constexpr std::size_t MAX_RECORD_BYTES = 64 * 1024;

  void add(std::string_view bytes);
  // The next whole record (type letter and body, without the NULs), if one has come in.
  std::optional<std::string> next();
  // Where the record last handed out began, counted in bytes from the first byte ever added: the
  // distance to the next record's start is the record's length on the wire, padding included.
  std::uint64_t last_start() const { return last_start_; }
  // Forgets what has been received (the connection has ended).
  void clear();
  bool empty() const { return start_ >= buffer_.size(); }

 private:
  std::string buffer_;
  std::size_t start_ = 0;  // bytes before this have been handed out
  std::uint64_t dropped_ = 0;  // bytes taken off the front of buffer_ so far
  std::uint64_t last_start_ = 0;
};

// The first record of a message: the sender's name, one space, then the message text.
struct MessageParts {
  std::string sender;
  std::string text;
  bool operator==(const MessageParts&) const = default;
};

// Splits the body of a message record (the bytes after its letter). The sender is the bytes in
// front of the first space among the first NAME_FIELD_SIZE bytes, the text all that follows
// that space. A body without such a space names no sender: the sender is empty and the whole
// body is the text. A sender that never logged in has an empty name, so its records start with
// the space and split the same way.
MessageParts split_message_record(std::string_view body);

}  // namespace relay::client
