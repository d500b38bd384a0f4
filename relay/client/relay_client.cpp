#include "relay/client/relay_client.h"

#include <array>
#include <new>
#include <utility>

#include "relay/shared/text_helpers.h"
#include "relay/shared/wire.h"

namespace relay::client {
namespace {

// The most bytes per receive call and per send call.
constexpr std::size_t TRANSFER_SIZE = RECEIVE_SIZE;

// A text of digits, dots and hexadecimal parts only: an address in some notation, never a name.
bool looks_numeric(std::string_view text) {
  if (text.empty()) return false;
  bool hex_part = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      hex_part = false;
    } else if ((c == 'x' || c == 'X') && i > 0 && text[i - 1] == '0' &&
               (i == 1 || text[i - 2] == '.')) {
      hex_part = true;
    } else if (!(c >= '0' && c <= '9') &&
               !(hex_part && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))) {
      return false;
    }
  }
  return true;
}

std::string joined(std::string_view a, std::string_view b) {
  std::string text;
  join_texts(text, {a, b});
  return text;
}

// What went wrong, in words, without the code's name: "Connection refused".
std::string reason_of(int code) {
  std::string_view text = error_text_for_code(code);
  const std::size_t colon = text.find(": ");
  if (text.starts_with("WSA") && colon != std::string_view::npos) text.remove_prefix(colon + 2);
  return std::string(text);
}

constexpr std::string_view FORWARD_NOTICE_PREFIX = "Forwarding data to: ";
constexpr std::string_view UNKNOWN_RECIPIENT_PREFIX = "Recipient ";
constexpr std::string_view UNKNOWN_RECIPIENT_SUFFIX = " not found - ignored";

// A name as the server lets users log in: 2 to 15 bytes, none of them a blank or a control.
// Anything else in a user list, or as a sender, is no one to write to.
bool plausible_name(std::string_view name) {
  if (name.size() < 2 || name.size() > MAX_NAME_LENGTH) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
  }
  return true;
}

}  // namespace

std::string client_title(std::string_view login_state) {
  return joined(TITLE_PREFIX, login_state);
}

RelayClient::RelayClient(ClientPlatform& platform, std::uint16_t server_port)
    : platform_(platform),
      server_port_(server_port),
      messages_([this](std::string_view line) { log(line); },
                [this](std::string_view sender, std::string_view text) {
                  note_sender(sender);
                  platform_.message_arrived(sender, text);
                }) {}

Socket RelayClient::open_socket(AddressFamily family) {
  Socket socket = platform_.create_socket(family);
  if (socket == NO_SOCKET) {
    report("Socket", platform_.last_error());
  } else if (!platform_.select_events(socket)) {
    report("WSAAsyncSelect", platform_.last_error());
    platform_.close_socket(socket);
    socket = NO_SOCKET;
  }
  return socket;
}

void RelayClient::connect() {
  const Socket socket = open_socket(AddressFamily::Ipv4);
  replace_current_socket(socket);
  state_.socket_family = AddressFamily::Ipv4;
  if (socket == NO_SOCKET) return;

  const std::optional<std::string> host = platform_.ask_server_address();
  if (!host) return;
  log(joined("Connection host addr: ", *host));
  state_.server_host = *host;

  state_.server_address = {};
  state_.server_address.port = server_port_;
  if (const std::optional<ServerAddress> address = platform_.parse_address(*host)) {
    connect_to({*address});
    return;
  }
  // What the dotted reader refuses as a number it knows (255.255.255.255 in any notation) is no
  // name either; anything else may be one.
  if (looks_numeric(*host)) {
    report("Invalid host address", platform_.last_error());
    log_connect_failure("Invalid host address");
    return;
  }
  state_.host_lookup = ++lookups_started_;
  platform_.resolve_host(state_.host_lookup, *host);
}

void RelayClient::on_host_resolved(std::uint64_t lookup,
                                   const std::vector<ServerAddress>& addresses) {
  // An answer for a socket replaced or closed since has nobody waiting for it.
  if (lookup == 0 || lookup != state_.host_lookup) return;
  state_.host_lookup = 0;
  if (addresses.empty()) {
    report("Invalid host address", 0);
    log_connect_failure("Host name not found");
    return;
  }
  connect_to(addresses);
}

void RelayClient::connect_to(std::vector<ServerAddress> addresses) {
  state_.untried_addresses = std::move(addresses);
  try_next_address(false);
}

bool RelayClient::try_next_address(bool socket_failed) {
  if (state_.untried_addresses.empty()) return false;
  ServerAddress address = state_.untried_addresses.front();
  state_.untried_addresses.erase(state_.untried_addresses.begin());
  address.port = server_port_;
  // A socket whose connect failed cannot be connected again, and one of the other family
  // cannot reach the address at all.
  if (socket_failed || address.family != state_.socket_family) {
    std::vector<ServerAddress> rest = std::move(state_.untried_addresses);
    const Socket socket = open_socket(address.family);
    replace_current_socket(socket);
    state_.socket_family = address.family;
    state_.untried_addresses = std::move(rest);
    if (socket == NO_SOCKET) return true;
  }
  state_.server_address = address;
  platform_.post_socket_event(state_.current_socket, FD_CONNECT, 0);
  return true;
}

void RelayClient::log_in() {
  const std::optional<std::string> entered = platform_.ask_login_name();
  if (!entered) return;
  log(joined("Logging in as : ", *entered));
  std::string name = *entered;
  if (trim_text(name) == 0) return;
  state_.login_name = name;
  queue_command([&] { return build_login_command(name); });
}

void RelayClient::who() {
  log("Submitting request for 'Who' list");
  queue_command([] { return build_who_command(); });
}

void RelayClient::send_message() {
  std::optional<MessageRequest> request = platform_.ask_message(state_.draft);
  if (!request) return;
  // Until it has gone out, the next Send opens with what was typed.
  state_.draft = *request;
  send_request(std::move(*request));
}

bool RelayClient::send_line(const MessageRequest& request) {
  return send_request(request);
}

bool RelayClient::send_request(MessageRequest request) {
  ReportSink& reports = platform_.reports();
  if (trim_text(request.recipient) == 0) {
    show_warning(reports, "Recipient name missing", reports.window_title());
    return false;
  }
  if (trim_text(request.text) == 0) {
    show_warning(reports, "Cannot send empty buffer message", reports.window_title());
    return false;
  }
  log(joined("Sending message to: ", request.recipient));
  if (!queue_command([&] { return build_upload_command(request.recipient, request.text); })) {
    return false;
  }
  // The sender's own half of the conversation.
  log("To " + request.recipient + ": " + request.text);
  state_.draft = MessageRequest{request.recipient, {}};
  platform_.remember(RememberedField::Recipient, request.recipient);
  // Kept until the server answers for it; a server that never answers keeps only the latest.
  if (state_.unconfirmed.size() == ClientState::MAX_UNCONFIRMED) state_.unconfirmed.pop_front();
  state_.unconfirmed.push_back(std::move(request));
  return true;
}

void RelayClient::answered(std::string_view recipient, bool delivered) {
  if (state_.unconfirmed.empty()) return;
  // The server answers the uploads in the order they were sent; one it read together with the
  // next is answered once, for the later one's recipient.
  auto answered = state_.unconfirmed.begin();
  while (answered != state_.unconfirmed.end() && answered->recipient != recipient) ++answered;
  if (answered == state_.unconfirmed.end()) answered = state_.unconfirmed.begin();
  const MessageRequest message = *answered;
  state_.unconfirmed.erase(state_.unconfirmed.begin(), answered + 1);
  if (!delivered) offer_again(message);
}

void RelayClient::offer_again(const MessageRequest& message) {
  state_.draft = message;
  platform_.offer_again(message);
}

void RelayClient::note_sender(std::string_view sender) {
  if (!plausible_name(sender) || state_.users.size() >= ClientState::MAX_USERS) return;
  for (const std::string& user : state_.users) {
    if (user == sender) return;
  }
  state_.users.emplace_back(sender);
  platform_.show_users(state_.users);
}

void RelayClient::list_users(std::string_view list) {
  state_.users.clear();
  // Connections not logged in stand in the list as empty names between blanks.
  while (!list.empty() && state_.users.size() < ClientState::MAX_USERS) {
    const std::size_t blank = list.find_first_of(" \t");
    const std::string_view name = list.substr(0, blank);
    if (plausible_name(name)) state_.users.emplace_back(name);
    list.remove_prefix(blank == std::string_view::npos ? list.size() : blank + 1);
  }
  platform_.show_users(state_.users);
}

void RelayClient::log_connect_failure(std::string_view reason) {
  log("Could not connect to " + state_.server_host + " port " + std::to_string(server_port_) +
      ": " + std::string(reason));
}

void RelayClient::log_out() {
  state_.goodbye = true;
  log("Sending 'goodbye'");
  queue_command([] { return build_goodbye_command(); });
}

bool RelayClient::queue_command(const std::function<std::string()>& build) {
  try {
    state_.pending_send = PendingSend{build(), 0};
  } catch (const std::bad_alloc&) {
    report("Failure to allocate memory", platform_.last_error());
    return false;
  }
  platform_.post_socket_event(state_.current_socket, FD_WRITE, 0);
  return true;
}

void RelayClient::on_socket_event(Socket /*socket*/, int event, int error) {
  // A connection that could not be made to one of a name's addresses goes on to the next.
  if (error != 0 && event == FD_CONNECT && state_.connect_issued && try_next_address(true)) {
    return;
  }
  if (error != 0) {
    report("wsaAsyncEventErr:  " + std::to_string(event), error);
    if (event == FD_CONNECT) log_connect_failure(reason_of(error));
    // A connection reset by the server is lost all the same: close it as the server had.
    if (event != FD_CLOSE) return;
  }
  switch (event) {
    case FD_CLOSE:
      on_close(error);
      break;
    case FD_CONNECT:
      on_connect_event();
      break;
    case FD_READ:
      read_records();
      break;
    case FD_WRITE:
      send_pending();
      break;
    default:
      break;
  }
}

void RelayClient::on_close(int error) {
  // Only the first close event of a connection finds it still there.
  const bool unexpected =
      state_.current_socket != NO_SOCKET && state_.server_connected && !state_.goodbye;
  const int reason = error != 0 ? error : state_.close_reason;
  close_steps(state_.current_socket);
  state_.current_socket = NO_SOCKET;
  state_.connect_issued = false;
  state_.host_lookup = 0;
  state_.untried_addresses.clear();
  state_.goodbye = false;
  state_.close_reason = 0;
  reader_.clear();
  messages_.end_message();
  log("Socket close request");
  if (unexpected) {
    log(reason == 0 ? std::string("Connection closed by the server")
                    : "Connection closed: " + reason_of(reason));
  }
  if (!state_.unconfirmed.empty()) {
    for (const MessageRequest& message : state_.unconfirmed) {
      log("Message to " + message.recipient + " may not have arrived");
    }
    offer_again(state_.unconfirmed.front());
    state_.unconfirmed.clear();
  }
  show_not_connected();
}

void RelayClient::on_connect_event() {
  // Once connect has been started, the event that tells its end has nothing left to do.
  if (state_.connect_issued) return;
  const int result = platform_.connect(state_.current_socket, state_.server_address);
  const int code = platform_.last_error();
  if (result == 0 || code == WOULD_BLOCK_ERROR) {
    state_.connect_issued = true;
  } else if (!try_next_address(true)) {
    report("FD_CONNECT", code);
    log_connect_failure(reason_of(code));
  }
}

void RelayClient::send_pending() {
  if (!state_.pending_send) return;
  PendingSend& pending = *state_.pending_send;
  while (pending.remaining() > 0) {
    const std::string_view piece =
        std::string_view(pending.bytes).substr(pending.sent, TRANSFER_SIZE);
    const int sent = platform_.send(state_.current_socket, piece);
    if (sent > 0) {
      pending.sent += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent == 0) {
      // A socket that takes nothing without failing is tried again later, not in a loop here.
      platform_.post_socket_event(state_.current_socket, FD_WRITE, 0);
      return;
    }
    const int code = platform_.last_error();
    if (code == WOULD_BLOCK_ERROR) {
      // The rest goes out on a later write event.
      platform_.post_socket_event(state_.current_socket, FD_WRITE, 0);
      report("send", code);
      return;
    }
    state_.close_reason = code;
    platform_.post_socket_event(state_.current_socket, FD_CLOSE, 0);
    break;
  }
  state_.pending_send.reset();
}

void RelayClient::read_records() {
  for (;;) {
    bool leave = false;
    while (std::optional<std::string> record = reader_.next()) {
      leave = show_record(*record, reader_.last_start());
    }
    if (leave) break;

    std::array<char, TRANSFER_SIZE> buffer{};
    const int received = platform_.receive(state_.current_socket, buffer);
    if (received < 0) {
      const int code = platform_.last_error();
      messages_.end_read_event();
      if (code == WOULD_BLOCK_ERROR) {
        log("Msg end");
      } else {
        report("FD_READ recv", code);
      }
      return;
    }
    if (received == 0) {
      messages_.end_read_event();
      platform_.post_socket_event(state_.current_socket, FD_CLOSE, 0);
      return;
    }
    reader_.add(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
  }
  messages_.end_read_event();
}

bool RelayClient::show_record(std::string_view record, std::uint64_t start) {
  struct ShownRecord {
    char type;
    std::string_view prefix;  // of its log line, in front of the record's text
    bool notice;              // the window follows with a reply notice
  };
  static constexpr ShownRecord shown_records[] = {
      {REC_SERVER_INFO, "Server info: ", false},
      {REC_SERVER_ERROR, "Server error: ", false},
      {REC_SERVER_CONNECTED, "Server connected: ", true},
      {REC_LOGIN_STATUS, "Login status: ", true},
      {REC_FORWARD_NOTICE, "", false},
      {REC_CONNECTION_STATUS, "Connection status: ", true},
  };
  const char type = record.front();
  const std::string_view text = record.substr(1);
  for (const ShownRecord& shown : shown_records) {
    if (shown.type != type) continue;
    messages_.end_message();
    log(joined(shown.prefix, text));
    answer_record(type, text);
    if (shown.notice) platform_.post_reply_notice(type);
    return true;
  }
  if (type == REC_MESSAGE) {
    messages_.on_message_record(text, start, state_.login_name.size());
  } else {
    // A record of no known type is shown only as more text of a message under way.
    messages_.on_unknown_record(record, start);
  }
  return false;
}

// What a record tells beyond its log line: who is there, what became of a message sent.
void RelayClient::answer_record(char type, std::string_view text) {
  if (type == REC_SERVER_INFO) {
    list_users(text);
  } else if (type == REC_FORWARD_NOTICE && text.starts_with(FORWARD_NOTICE_PREFIX)) {
    text.remove_prefix(FORWARD_NOTICE_PREFIX.size());
    answered(text, true);
  } else if (type == REC_SERVER_ERROR && text.starts_with(UNKNOWN_RECIPIENT_PREFIX) &&
             text.ends_with(UNKNOWN_RECIPIENT_SUFFIX)) {
    text.remove_prefix(UNKNOWN_RECIPIENT_PREFIX.size());
    text.remove_suffix(UNKNOWN_RECIPIENT_SUFFIX.size());
    answered(text, false);
  } else if (type == REC_CONNECTION_STATUS) {
    // The server's goodbye: the close that follows is expected.
    state_.goodbye = true;
  }
}

void RelayClient::on_reply_notice(char letter) {
  switch (letter) {
    case REC_SERVER_CONNECTED:
      state_.server_connected = true;
      platform_.remember(RememberedField::ServerAddress, state_.server_host);
      platform_.set_menu_item_enabled(MenuItem::Connect, false);
      platform_.set_menu_item_enabled(MenuItem::LogIn, true);
      break;
    case REC_LOGIN_STATUS:
      platform_.set_menu_item_enabled(MenuItem::LogIn, false);
      platform_.set_menu_item_enabled(MenuItem::Send, true);
      platform_.set_menu_item_enabled(MenuItem::Who, true);
      platform_.set_menu_item_enabled(MenuItem::LogOut, true);
      platform_.set_title(client_title(state_.login_name));
      platform_.remember(RememberedField::LoginName, state_.login_name);
      break;
    case REC_CONNECTION_STATUS:
      platform_.set_menu_item_enabled(MenuItem::Send, false);
      platform_.set_menu_item_enabled(MenuItem::LogOut, false);
      platform_.set_menu_item_enabled(MenuItem::Who, false);
      platform_.set_menu_item_enabled(MenuItem::Connect, true);
      platform_.set_title(client_title(NOT_LOGGED_IN));
      // The server closes after its goodbye; the client closes its side too.
      platform_.post_socket_event(state_.current_socket, FD_CLOSE, 0);
      break;
    default:
      break;
  }
}

void RelayClient::shut_down() {
  close_steps(state_.current_socket);
  // Nothing may touch that socket number again: the system hands it out anew.
  state_.current_socket = NO_SOCKET;
  state_.connect_issued = false;
  state_.host_lookup = 0;
}

void RelayClient::replace_current_socket(Socket socket) {
  // The socket replaced is closed, and a new socket starts unconnected: otherwise a connect
  // that failed earlier would keep every later one from being started.
  if (state_.current_socket != NO_SOCKET) close_steps(state_.current_socket);
  reader_.clear();
  messages_.end_message();
  state_.current_socket = socket;
  state_.connect_issued = false;
  state_.host_lookup = 0;
  state_.untried_addresses.clear();
  state_.goodbye = false;
  state_.close_reason = 0;
}

void RelayClient::close_steps(Socket socket) {
  if (state_.server_connected) {
    std::array<char, TRANSFER_SIZE> discard{};
    while (platform_.receive(socket, discard) > 0) {
    }
    state_.pending_send.reset();
    state_.server_connected = false;
  }
  platform_.shutdown_send(socket);
  platform_.close_socket(socket);
}

void RelayClient::show_not_connected() {
  // A connection that is gone, for whatever reason, leaves the window ready to connect again.
  platform_.set_menu_item_enabled(MenuItem::Connect, true);
  platform_.set_menu_item_enabled(MenuItem::LogIn, false);
  platform_.set_menu_item_enabled(MenuItem::Who, false);
  platform_.set_menu_item_enabled(MenuItem::Send, false);
  platform_.set_menu_item_enabled(MenuItem::LogOut, false);
  platform_.set_title(client_title(NOT_LOGGED_IN));
}

void RelayClient::log(std::string_view line) {
  platform_.append_log(line);
}

void RelayClient::report(std::string_view label, int code) {
  report_socket_error(platform_.reports(), label, code);
}

}  // namespace relay::client
