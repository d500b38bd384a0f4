#pragma once
// The relay client's logic: the five menu commands, the socket events and the reply notices the
// client queues to itself. Each operation runs to completion and reaches the outside only
// through ClientPlatform.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/client/client_platform.h"
#include "relay/client/client_state.h"
#include "relay/client/incoming_messages.h"
#include "relay/client/record_reader.h"
#include "relay/shared/wire.h"

namespace relay::client {

inline constexpr std::string_view TITLE_PREFIX = "KOVEN Relay Client - ";
inline constexpr std::string_view NOT_LOGGED_IN = "Not Logged In";

// The window title for a login state (the login name, or NOT_LOGGED_IN).
std::string client_title(std::string_view login_state);

class RelayClient {
 public:
  // The server is always reached at `server_port` (RELAY_PORT but in tests).
  explicit RelayClient(ClientPlatform& platform, std::uint16_t server_port = RELAY_PORT);
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  // The port the next connect goes to: the plain port, or the one of a secure connection, so
  // that the log names the port that was tried.
  void set_server_port(std::uint16_t port) { server_port_ = port; }

  // Menu commands.
  void connect();
  void log_in();
  void who();
  void send_message();
  void log_out();
  // The chat line's send: the same command, log lines and guards as Send, for a message typed
  // outside the dialog. True when it went out; a refused one stays with the caller.
  bool send_line(const MessageRequest& request);

  // Events from the client's queue.
  void on_socket_event(Socket socket, int event, int error);
  void on_reply_notice(char letter);
  // The answer to a host-name lookup started by Connect.
  void on_host_resolved(std::uint64_t lookup, const std::vector<ServerAddress>& addresses);

  // Program end: closes the connection without a goodbye.
  void shut_down();

  const ClientState& state() const { return state_; }

 private:
  void on_close(int error);
  bool send_request(MessageRequest request);
  void answer_record(char type, std::string_view text);
  // The server answered the oldest message to `recipient` (and any older ones).
  void answered(std::string_view recipient, bool delivered);
  void offer_again(const MessageRequest& message);
  void list_users(std::string_view list);
  void note_sender(std::string_view sender);
  void log_connect_failure(std::string_view reason);
  void on_connect_event();
  // A socket of `family` with its events selected, or NO_SOCKET after a report.
  Socket open_socket(AddressFamily family);
  // Tries the addresses in order, each after the one before has failed.
  void connect_to(std::vector<ServerAddress> addresses);
  // The first untried address, on a new socket when the current one is of the other family or
  // has failed; false when none is left.
  bool try_next_address(bool socket_failed);
  void send_pending();
  void read_records();
  // Shows one record; true when the read event ends after it.
  bool show_record(std::string_view record, std::uint64_t start);
  // Builds a command and makes it the pending send, to go out on the write event it queues;
  // false when there was no memory for it.
  bool queue_command(const std::function<std::string()>& build);
  void replace_current_socket(Socket socket);
  void close_steps(Socket socket);
  void show_not_connected();
  void log(std::string_view line);
  void report(std::string_view label, int code);

  ClientPlatform& platform_;
  std::uint16_t server_port_;
  ClientState state_;
  std::uint64_t lookups_started_ = 0;
  RecordReader reader_;
  IncomingMessages messages_;
};

}  // namespace relay::client
