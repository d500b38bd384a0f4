#pragma once
// Message records shown as messages: each under its own sender, a long one whole, none without
// bound.
//
// The server forwards every receive of an upload as one message record, the first with the
// sender's name, the later ones without it, and nothing on the wire tells a later record from
// the first record of the next message. But a client hands each message to its socket in one
// piece, so the server's receive takes a full RECEIVE_SIZE bytes whenever more of the message
// follows. So a message record continues the message under way only when that message's last
// record carried a full receive; after a shorter one it starts a new message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace relay::client {

class IncomingMessages {
 public:
  // The most text kept of one message in one read event; the rest is counted, not kept.
  static constexpr std::size_t MAX_TEXT_BYTES = 64 * 1024;

  using LogLine = std::function<void(std::string_view)>;
  // A new message has been logged: its sender and the text shown of it in this read event.
  using MessageShown = std::function<void(std::string_view sender, std::string_view text)>;
  explicit IncomingMessages(LogLine log, MessageShown shown = {})
      : log_(std::move(log)), message_shown_(std::move(shown)) {}

  // A message record: its body (the bytes after the letter, up to its NULs) and where its
  // letter stands in the byte stream. `own_name_length` is the length of the name the server
  // knows this client by, which the sender wrote in front of the text.
  void on_message_record(std::string_view body, std::uint64_t start,
                         std::size_t own_name_length);
  // A record of no known type: more text of a message shown in this read event, else nothing.
  void on_unknown_record(std::string_view record, std::uint64_t start);
  // A record of another type came: no message continues past it.
  void end_message();
  // The read event is over: the text gathered is logged. The message may go on in the next
  // read event, under its sender again.
  void end_read_event();

 private:
  bool continues_at(std::uint64_t start) const;
  // The record just taken in, for judging the next one.
  void remember(std::string_view record_bytes, std::uint64_t start, std::size_t added,
                std::size_t left_out);
  void show_sender();
  void add_text(std::string_view text);

  LogLine log_;
  MessageShown message_shown_;
  bool under_way_ = false;
  bool new_message_ = false;  // the message logged at the end of this read event began in it  // a message has begun and its last record may be continued
  bool shown_ = false;      // its sender is logged in this read event; text_ is still to come
  std::string sender_;
  std::string text_;
  std::uint64_t cut_ = 0;  // bytes of text_ left out for the bound
  std::uint64_t last_start_ = 0;
  // The next record continues the message when it starts at least this far after the last
  // record's start; 0 when the last record surely carried a full receive.
  std::uint64_t full_span_ = 0;
};

}  // namespace relay::client
