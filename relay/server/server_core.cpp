#include "relay/server/server_core.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "relay/shared/log_buffer.h"
#include "relay/shared/text_helpers.h"
#include "relay/shared/wire.h"

namespace relay {

namespace {

// "Please login." with its NUL.
constexpr std::string_view PLEASE_LOGIN{"Please login.", 14};
// "Login name invalid" with its NUL.
constexpr std::string_view LOGIN_INVALID{"Login name invalid", 19};

constexpr std::string_view SEND_OR_RECEIVE_LABEL = "FD_READ recv";

// The key under which names that are equal under FOLD_TABLE meet.
void fold_into(std::string& key, std::string_view name) {
  key.assign(name);
  for (char& c : key) c = static_cast<char>(FOLD_TABLE[static_cast<unsigned char>(c)]);
}

std::string folded(std::string_view name) {
  std::string key;
  fold_into(key, name);
  return key;
}

std::string text_of(std::string_view bytes) {
  return std::string(bytes.substr(0, measure_text(bytes)));
}

// The recipient of an upload command and where its message bytes start in the working bytes.
struct UploadTarget {
  std::string name;
  std::size_t message_start = 0;
};

// Reads the 16 bytes after the letter as a trimmed text and cuts it at its first space. Without a
// space the message starts after the name and one space, as the client writes its commands.
// `field` is working space, kept by the caller so that no upload allocates.
std::optional<UploadTarget> read_upload_target(std::string_view working, std::string& field) {
  field.assign(working.substr(1, NAME_FIELD_SIZE));
  if (trim_text(field) == 0) return std::nullopt;
  const int space = find_text(1, field, " ");
  if (space > 0) field.resize(static_cast<std::size_t>(space - 1));
  UploadTarget target;
  target.message_start = std::min(field.size() + 2, working.size());
  target.name = field;
  return target;
}

}  // namespace

ServerCore::ServerCore(ServerPlatform& platform, std::size_t total_unsent_limit)
    : platform_(platform), total_unsent_limit_(total_unsent_limit) {}

void ServerCore::handle_accept(Socket socket, const PeerAddress& peer_address) {
  ConnectionRecord* connection = nullptr;
  try {
    connection = &connections_.emplace_back();
  } catch (const std::bad_alloc&) {
    // Without a record nothing can be sent through this socket: let it go.
    show_warning(platform_.reports(), " Allocating connectee space", "Server Conn Mgmt");
    platform_.shutdown_send(socket);
    platform_.close_socket(socket);
    return;
  }
  connection->place = std::prev(connections_.end());
  connection->socket = socket;
  connection->peer_address = peer_address;
  by_socket_.emplace(socket, connection);
  queue_record(*connection, PLEASE_LOGIN, std::nullopt, REC_SERVER_CONNECTED);
  log_line("Accepted client connection");
}

void ServerCore::handle_read(ConnectionRecord& connection) {
  const std::string sender_name = connection.logged_in ? connection.login_name : std::string();
  // The upload under way in this event, if any. It never outlives the event, so its recipient
  // is still in the table (a recipient past its limit is only marked, and closed by the pass).
  ConnectionRecord* recipient = nullptr;
  std::string recipient_name;
  std::array<char, RECEIVE_SIZE> buffer;  // only the bytes received are read
  std::size_t budget = READ_BUDGET;

  for (;;) {
    if (budget == 0) {
      // Others get their turn. Bytes still waiting raise the connection's next read event.
      if (recipient != nullptr) finish_upload(connection, *recipient, recipient_name);
      return;
    }
    const int received =
        platform_.receive(connection.socket, std::span(buffer.data(), RECEIVE_SIZE));
    if (received == 0) {
      close_connection(connection);
      return;
    }
    if (received < 0) {
      const int code = platform_.last_error();
      if (code != WOULD_BLOCK_ERROR) {
        report_socket_error(SEND_OR_RECEIVE_LABEL, code);
      } else if (recipient != nullptr) {
        finish_upload(connection, *recipient, recipient_name);
      }
      return;
    }

    const auto count = std::min(static_cast<std::size_t>(received), RECEIVE_SIZE);
    budget -= std::min(budget, count);
    normalize_chunk(std::string_view(buffer.data(), count));
    log_chunk(recipient != nullptr);
    const std::string& working = chunk_working_;

    if (recipient != nullptr) {
      queue_record(*recipient, working, std::nullopt, REC_MESSAGE);
      continue;
    }

    switch (working[0]) {
      case CMD_LOGIN: {
        std::string login_text = text_of(std::string_view(working).substr(1));
        const std::size_t accepted = validate_login(login_text, connection);
        if (accepted > 0) {
          queue_record(connection, compose({"Welcome to my world, ", login_text, "!"}),
                       std::nullopt, REC_LOGIN_STATUS);
          log_line(compose({"Logged in new user: ", login_text}));
        } else {
          queue_record(connection, LOGIN_INVALID, std::nullopt, REC_SERVER_ERROR);
          log_line(compose({"Invalid login name: ", login_text}));
        }
        return;
      }
      case CMD_GOODBYE:
        queue_record(connection, compose({"Goodbye, ", sender_name, ", have a nice day!"}),
                     std::nullopt, REC_CONNECTION_STATUS);
        log_line(compose({"Logged out user: ", sender_name}));
        connection.ending_mark = ENDING_MARK_ENDING;
        return;
      case CMD_WHO:
        queue_record(connection, build_user_list(), std::nullopt, REC_SERVER_INFO);
        return;
      case CMD_UPLOAD: {
        std::optional<UploadTarget> target = read_upload_target(working, upload_field_);
        if (!target) return;
        recipient = find_by_name(target->name);
        if (recipient == nullptr) {
          const std::string& error = compose({"Recipient ", target->name, " not found - ignored"});
          queue_record(connection, error, std::nullopt, REC_SERVER_ERROR);
          log_line(error);
          return;
        }
        log_line(
            compose({"Upload started: Sender: ", sender_name, ", Recipient: ", target->name}));
        queue_record(*recipient, std::string_view(working).substr(target->message_start),
                     sender_name, REC_MESSAGE);
        recipient_name = std::move(target->name);
        continue;
      }
      default:
        log_line(compose({"Received input from ", sender_name, " without command"}));
        return;
    }
  }
}

// The upload is over: the sender hears that its message went on. When the recipient's queue
// overflowed on the way, the rest of the message was dropped with it and no notice is sent.
void ServerCore::finish_upload(ConnectionRecord& connection, const ConnectionRecord& recipient,
                               std::string_view recipient_name) {
  if (recipient.over_limit) return;
  const std::string& notice = compose({"Forwarding data to: ", recipient_name});
  queue_record(connection, notice, std::nullopt, REC_FORWARD_NOTICE);
  log_line(notice);
}

void ServerCore::run_send_pass() {
  over_limit_.drain([this](ConnectionRecord& connection) { close_over_limit(connection); });
  send_list_.drain([this](ConnectionRecord& connection) { send_queued(connection); });
}

void ServerCore::handle_writable(ConnectionRecord& connection) {
  connection.waiting_for_writable = false;
  if (!connection.outgoing.empty()) add_to_send_list(connection);
  run_send_pass();
}

bool ServerCore::send_queued(ConnectionRecord& connection) {
  while (!connection.outgoing.empty()) {
    const int taken = platform_.send(connection.socket, connection.outgoing.unsent());
    if (taken < 0 && platform_.last_error() != WOULD_BLOCK_ERROR) {
      report_socket_error(SEND_OR_RECEIVE_LABEL, platform_.last_error());
      close_connection(connection);
      return false;
    }
    if (taken <= 0) {
      // Full (or taking nothing without failing): the socket's writable event resumes it.
      connection.waiting_for_writable = true;
      return true;
    }
    const std::size_t before = connection.outgoing.unsent_size();
    const std::size_t completed = connection.outgoing.mark_sent(static_cast<std::size_t>(taken));
    total_unsent_ -= before - connection.outgoing.unsent_size();
    if (completed > 0 && connection.ending_mark == ENDING_MARK_ENDING) {
      close_connection(connection);
      return false;
    }
  }
  return true;
}

void ServerCore::close_over_limit(ConnectionRecord& connection) {
  const std::string name = connection.login_name;
  close_connection(connection);
  log_line(compose({"Send queue over limit - closed user: ", name}));
}

void ServerCore::handle_close(ConnectionRecord& connection) {
  close_connection(connection);
  log_line("Socket close request");
}

void ServerCore::close_unwatchable(ConnectionRecord& connection) {
  const std::string name = connection.login_name;
  close_connection(connection);
  log_line(compose({"Connection could not be watched - closed user: ", name}));
}

void ServerCore::shut_down() {
  send_list_.clear();
  over_limit_.clear();
  total_unsent_ = 0;
  by_socket_.clear();
  by_folded_name_.clear();
  for (ConnectionRecord& connection : connections_) drain_and_close(connection.socket);
  connections_.clear();
}

ConnectionRecord* ServerCore::find_by_socket(Socket socket) {
  const auto found = by_socket_.find(socket);
  return found == by_socket_.end() ? nullptr : found->second;
}

ConnectionRecord* ServerCore::find_by_name(std::string_view name) {
  // Connections that have not logged in are not listed: names looked up are never empty.
  fold_into(name_key_, name);
  const auto found = by_folded_name_.find(name_key_);
  return found == by_folded_name_.end() ? nullptr : found->second;
}

void ServerCore::queue_record(ConnectionRecord& connection, std::string_view body,
                              std::optional<std::string_view> sender, char type) {
  if (connection.over_limit) return;  // closed at the next pass; nothing more goes to it
  bool appended = false;
  try {
    const std::size_t length = connection.outgoing.append_record(type, sender, body);
    appended = length > 0;
    total_unsent_ += length;
  } catch (const std::bad_alloc&) {
    return;  // a reply that cannot be stored is dropped without a word
  }
  if (!appended) {
    mark_over_limit(connection);
    return;
  }
  if (total_unsent_ > total_unsent_limit_) shed_largest_queues();
  if (connection.over_limit || connection.waiting_for_writable) return;
  add_to_send_list(connection);
  platform_.schedule_send_pass(connection.socket);
}

// Its reader is this far behind: it is closed by the next pass rather than here, since the event
// under way may still hold it as the recipient of an upload.
void ServerCore::mark_over_limit(ConnectionRecord& connection) {
  connection.over_limit = true;
  drop_queue(connection);
  send_list_.remove(connection);
  over_limit_.add(connection);
  platform_.schedule_send_pass(connection.socket);
}

// Rare, so a walk of the table is cheap beside what brought it on: it closes at least one
// connection holding many bytes.
void ServerCore::shed_largest_queues() {
  std::vector<ConnectionRecord*> holders;
  for (ConnectionRecord& connection : connections_) {
    if (!connection.over_limit && !connection.outgoing.empty()) holders.push_back(&connection);
  }
  std::stable_sort(holders.begin(), holders.end(),
                   [](const ConnectionRecord* a, const ConnectionRecord* b) {
                     return a->outgoing.unsent_size() > b->outgoing.unsent_size();
                   });
  for (ConnectionRecord* connection : holders) {
    if (total_unsent_ <= total_unsent_limit_) break;
    mark_over_limit(*connection);
  }
}

void ServerCore::drop_queue(ConnectionRecord& connection) {
  total_unsent_ -= connection.outgoing.unsent_size();
  connection.outgoing.clear();
}

void ServerCore::add_to_send_list(ConnectionRecord& connection) {
  if (connection.waiting_for_writable) return;
  send_list_.add(connection);
}

void ServerCore::close_connection(ConnectionRecord& connection) {
  if (find_by_socket(connection.socket) != &connection) return;  // not in the table
  drain_and_close(connection.socket);
  forget_indexes(connection);
  drop_queue(connection);
  send_list_.remove(connection);
  over_limit_.remove(connection);
  connections_.erase(connection.place);
}

std::size_t ServerCore::validate_login(std::string& text, ConnectionRecord& connection) {
  const std::size_t length = trim_text(text);
  if (length == 0) return 0;
  if (find_text(1, text, " ") != 0) return 0;  // holds a space, or is a single byte
  if (length > MAX_NAME_LENGTH) return 0;
  if (find_by_name(text) != nullptr) return 0;
  connection.logged_in = 1;
  connection.ending_mark = ENDING_MARK_OPEN;
  if (!connection.login_name.empty()) by_folded_name_.erase(folded(connection.login_name));
  connection.login_name = text;
  by_folded_name_[folded(text)] = &connection;
  return length;
}

std::string ServerCore::build_user_list() const {
  std::string list;
  bool first = true;
  for (const ConnectionRecord& connection : connections_) {
    const std::size_t needed = (first ? 0 : 1) + connection.login_name.size();
    if (list.size() + needed > USER_LIST_LIMIT) break;
    if (!first) list.push_back(' ');
    list.append(connection.login_name);
    first = false;
  }
  return list;
}

void ServerCore::forget_indexes(const ConnectionRecord& connection) {
  const auto socket = by_socket_.find(connection.socket);
  if (socket != by_socket_.end() && socket->second == &connection) by_socket_.erase(socket);
  if (!connection.login_name.empty()) by_folded_name_.erase(folded(connection.login_name));
}

void ServerCore::log_line(std::string_view text) {
  log_text_.assign(text);
  normalize_log_line(log_text_);
  platform_.append_log_line(log_text_);
}

const std::string& ServerCore::compose(std::initializer_list<std::string_view> parts) {
  composed_.clear();
  for (std::string_view part : parts) composed_.append(part);
  return composed_;
}

// The chunk as a text, normalised for the log, and its working bytes: the first r bytes of that
// line, NUL-filled where the line is shorter.
void ServerCore::normalize_chunk(std::string_view received) {
  chunk_line_.assign(received.substr(0, measure_text(received)));
  normalize_log_line(chunk_line_);
  chunk_working_.assign(chunk_line_, 0, std::min(chunk_line_.size(), received.size()));
  chunk_working_.resize(received.size(), '\0');
}

void ServerCore::log_chunk(bool continuing) {
  if (echo_text_) {
    platform_.append_log_line(chunk_line_);
    return;
  }
  std::string_view line(chunk_line_);
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  // A login is a name and nothing else; Who and goodbye are their letter alone.
  const char letter = continuing ? '\0' : line.front();
  const bool no_text = letter == CMD_LOGIN ||
                       ((letter == CMD_WHO || letter == CMD_GOODBYE) && line.size() == 1);
  if (no_text) {
    platform_.append_log_line(chunk_line_);
    return;
  }
  echo_line_.clear();
  if (letter == CMD_WHO || letter == CMD_GOODBYE || letter == CMD_UPLOAD) {
    echo_line_.push_back(letter);
    if (letter == CMD_UPLOAD) {
      if (const std::optional<UploadTarget> target = read_upload_target(chunk_working_, echo_field_)) {
        echo_line_.append(target->name);
      }
    }
    echo_line_.push_back(' ');
  }
  echo_line_.push_back('[');
  echo_line_.append(std::to_string(line.size()));
  echo_line_.append(" bytes]");
  normalize_log_line(echo_line_);
  platform_.append_chunk_line(chunk_line_, echo_line_);
}

void ServerCore::report_socket_error(std::string_view label, int code) {
  relay::report_socket_error(platform_.reports(), label, code);
}

void ServerCore::drain_and_close(Socket socket) {
  std::array<char, RECEIVE_SIZE> discard{};
  for (std::size_t drained = 0; drained < DRAIN_LIMIT;) {
    const int received = platform_.receive(socket, discard);
    if (received <= 0) break;
    drained += static_cast<std::size_t>(received);
  }
  platform_.shutdown_send(socket);
  platform_.close_socket(socket);
}

}  // namespace relay
