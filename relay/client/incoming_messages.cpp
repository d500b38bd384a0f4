#include "relay/client/incoming_messages.h"

#include <algorithm>
#include <limits>

#include "relay/client/record_reader.h"
#include "relay/shared/wire.h"

namespace relay::client {

void IncomingMessages::on_message_record(std::string_view body, std::uint64_t start,
                                         std::size_t own_name_length) {
  if (continues_at(start)) {
    show_sender();
    add_text(body);
    remember(body, start, 0, 0);
    return;
  }
  end_message();
  MessageParts parts = split_message_record(body);
  under_way_ = true;
  new_message_ = true;
  sender_ = std::move(parts.sender);
  show_sender();
  add_text(parts.text);
  // The server's receive held the command letter, the recipient (this client's name) and a
  // space in front of the text; the record holds the sender and a space instead.
  remember(body, start, body.size() - parts.text.size(), 1 + own_name_length + 1);
}

void IncomingMessages::on_unknown_record(std::string_view record, std::uint64_t start) {
  if (!shown_) {
    under_way_ = false;
    return;
  }
  add_text(record);
  remember(record.substr(1), start, 0, 0);
}

void IncomingMessages::end_message() {
  end_read_event();
  under_way_ = false;
}

void IncomingMessages::end_read_event() {
  if (!shown_) return;
  shown_ = false;
  if (cut_ > 0) text_ += " [" + std::to_string(cut_) + " more bytes cut]";
  log_(text_);
  if (new_message_ && message_shown_) message_shown_(sender_, text_);
  new_message_ = false;
  text_.clear();
  cut_ = 0;
}

bool IncomingMessages::continues_at(std::uint64_t start) const {
  return under_way_ && start - last_start_ >= full_span_;
}

void IncomingMessages::remember(std::string_view body, std::uint64_t start, std::size_t added,
                                std::size_t left_out) {
  last_start_ = start;
  // The received bytes the record shows. The server cuts blanks off the end of what it received
  // and ends it with CR LF; when that made it shorter, NULs stand for the bytes cut, and then only
  // the record's length on the wire, padding included, tells how much it received.
  const std::size_t shown = body.size() - added + left_out;
  if (shown >= RECEIVE_SIZE) {
    full_span_ = 0;
  } else if (body.ends_with("\r\n")) {
    const std::size_t content = 1 + added + RECEIVE_SIZE;
    full_span_ = padded_length(content - std::min(left_out, content));
  } else {
    full_span_ = std::numeric_limits<std::uint64_t>::max();
  }
}

void IncomingMessages::show_sender() {
  if (shown_) return;
  shown_ = true;
  log_("Msg from " + sender_ + ": ");
}

void IncomingMessages::add_text(std::string_view text) {
  const std::size_t room = MAX_TEXT_BYTES - text_.size();
  text_.append(text.substr(0, room));
  if (text.size() > room) cut_ += text.size() - room;
}

}  // namespace relay::client
