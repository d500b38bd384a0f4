#pragma once
// The relay server's core: the table of open connections, the handling of each client command,
// forwarding of message text by recipient name, the user list, goodbye, closing, and the one
// outgoing queue with its send pass. It is driven by four events (accepted, readable, writable,
// closed by the peer) plus shut-down, one at a time on one thread, and acts only through
// ServerPlatform.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "relay/server/server_platform.h"

namespace relay {

inline constexpr char ENDING_MARK_OPEN = 'd';    // normal
inline constexpr char ENDING_MARK_ENDING = 'e';  // said goodbye: close after its next record

// The user list is cut at a name boundary so that it never holds more than this many bytes:
// up to 64 connections always fit whole.
inline constexpr std::size_t USER_LIST_LIMIT = 1023;

struct ConnectionRecord {
  Socket socket = -1;
  PeerAddress peer_address{};
  std::string login_name;  // at most 15 bytes; empty until a login succeeds
  std::uint8_t logged_in = 0;
  char ending_mark = ENDING_MARK_OPEN;
};

// In the order the connections were accepted. std::list keeps every record at its address while
// others come and go, so queued records and the network layer can hold on to it.
using ConnectionTable = std::list<ConnectionRecord>;

struct OutgoingRecord {
  ConnectionRecord* connection = nullptr;
  std::string bytes;  // one server record with its padding; its size is the padded length
  std::uint32_t sent = 0;

  std::uint32_t total() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// One first-in first-out queue for all connections; only its first record is ever being sent.
using SendQueue = std::deque<OutgoingRecord>;

class ServerCore {
 public:
  explicit ServerCore(ServerPlatform& platform);
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // Events. The network layer finds the record of a readable or closed socket with
  // find_by_socket and ignores the event when there is none.
  void handle_accept(Socket socket, const PeerAddress& peer_address);
  void handle_read(ConnectionRecord& connection);
  void run_send_pass();
  // The peer closed (or reset) the connection: closes it, then logs "Socket close request".
  void handle_close(ConnectionRecord& connection);
  // Drops every queued record, then drains, shuts down and closes every connection in order.
  void shut_down();

  ConnectionRecord* find_by_socket(Socket socket);
  // The first connection, in accept order, whose login name equals `name` under FOLD_TABLE.
  ConnectionRecord* find_by_name(std::string_view name);

  // Inner operations, open to the network layer and tests.
  void queue_record(ConnectionRecord& connection, std::string_view body,
                    std::optional<std::string_view> sender, char type);
  // Closes and forgets the connection and its queued records; nothing if it is not in the table.
  void close_connection(ConnectionRecord& connection);
  // Trims `text` in place and judges it as a login name for `connection`; the accepted name's
  // length, or 0 when rejected.
  std::size_t validate_login(std::string& text, ConnectionRecord& connection);
  // The names of all connections in accept order joined by single spaces, cut at a name
  // boundary to at most USER_LIST_LIMIT bytes.
  std::string build_user_list() const;

  const ConnectionTable& connections() const { return connections_; }
  const SendQueue& send_queue() const { return send_queue_; }

 private:
  void log_line(std::string text);
  void report_socket_error(std::string_view label, int code);
  bool in_table(const ConnectionRecord& connection) const;
  void drain_and_close(Socket socket);

  ServerPlatform& platform_;
  ConnectionTable connections_;
  SendQueue send_queue_;
};

}  // namespace relay
