#pragma once
// The relay server's core: the table of open connections, the handling of each client command,
// forwarding of message text by recipient name, the user list, goodbye, closing, and the outgoing
// queues with their send pass. It is driven by four events (accepted, readable, writable, closed
// by the peer) plus shut-down, one at a time on one thread, and acts only through ServerPlatform.
//
// Each connection has an outgoing queue of its own: records to one connection keep their order,
// and a connection whose socket takes nothing holds up nobody else. It waits for its socket's
// writable event, and when its unsent bytes pass the queue's limit it is closed like a peer close.
// The unsent bytes of all connections together have a bound too: past it, the connections that
// hold the most are closed first.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "relay/server/outgoing_queue.h"
#include "relay/server/server_platform.h"
#include "relay/server/slot_list.h"

namespace relay {

inline constexpr char ENDING_MARK_OPEN = 'd';    // normal
inline constexpr char ENDING_MARK_ENDING = 'e';  // said goodbye: close after its next record

// The user list is cut at a name boundary so that it never holds more than this many bytes:
// up to 64 connections always fit whole.
inline constexpr std::size_t USER_LIST_LIMIT = 1023;

// One read event takes at most this much from its connection, then lets the others run. An
// upload ends with its event, so one that is longer than this ends here, with its notice, and
// the bytes after it are read as commands at the connection's next read event. The records of
// one message thus reach the recipient with nothing between them; a message the client can send
// is far shorter.
inline constexpr std::size_t READ_BUDGET = 64u * 1024u;

// Unsent bytes all connections together may hold.
inline constexpr std::size_t TOTAL_UNSENT_LIMIT = 256u * 1024u * 1024u;

// Closing a connection discards at most this much of what its peer still sends.
inline constexpr std::size_t DRAIN_LIMIT = 64u * 1024u;

struct ConnectionRecord {
  Socket socket = -1;
  PeerAddress peer_address{};
  std::string login_name;  // at most 15 bytes; empty until a login succeeds
  std::uint8_t logged_in = 0;
  char ending_mark = ENDING_MARK_OPEN;

  OutgoingQueue outgoing;
  bool waiting_for_writable = false;  // a send would block: the socket's writable event resumes
  bool over_limit = false;  // its queue overflowed: closed by the next send pass
  // Where the record stands in the table and in the core's lists, so closing costs O(1).
  std::list<ConnectionRecord>::iterator place;
  std::size_t send_slot = NO_SLOT;
  std::size_t over_limit_slot = NO_SLOT;
};

// In the order the connections were accepted. std::list keeps every record at its address while
// others come and go, so queued records and the network layer can hold on to it.
using ConnectionTable = std::list<ConnectionRecord>;

class ServerCore {
 public:
  explicit ServerCore(ServerPlatform& platform,
                      std::size_t total_unsent_limit = TOTAL_UNSENT_LIMIT);
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // Events. The network layer finds the record of a readable or closed socket with
  // find_by_socket and ignores the event when there is none.
  void handle_accept(Socket socket, const PeerAddress& peer_address);
  void handle_read(ConnectionRecord& connection);
  // Sends what waits for every connection whose socket is not known to be full; closes the
  // connections whose queues overflowed.
  void run_send_pass();
  // The connection's socket takes bytes again: its queue goes out in the next pass, run now.
  void handle_writable(ConnectionRecord& connection);
  // The peer closed (or reset) the connection: closes it, then logs "Socket close request".
  void handle_close(ConnectionRecord& connection);
  // The system would not watch the connection's socket, so it could never be served: closes it
  // and says so in the log.
  void close_unwatchable(ConnectionRecord& connection);
  // Drops every queued record, then drains, shuts down and closes every connection in order.
  void shut_down();

  // Whether the echo on standard output carries message text (the default). Without it, a
  // chunk that holds text is echoed as its command letter, an upload's recipient and its size
  // ("Ualice [31 bytes]"); the log itself keeps every chunk whole.
  void set_echo_text(bool on) { echo_text_ = on; }

  ConnectionRecord* find_by_socket(Socket socket);
  // The first connection, in accept order, whose login name equals `name` under FOLD_TABLE.
  ConnectionRecord* find_by_name(std::string_view name);

  // Inner operations, open to the network layer and tests.
  void queue_record(ConnectionRecord& connection, std::string_view body,
                    std::optional<std::string_view> sender, char type);
  // Closes and forgets the connection and its queued records; nothing if it is not in the table.
  // What its peer still sends is read and discarded, up to DRAIN_LIMIT.
  void close_connection(ConnectionRecord& connection);
  // Trims `text` in place and judges it as a login name for `connection`; the accepted name's
  // length, or 0 when rejected.
  std::size_t validate_login(std::string& text, ConnectionRecord& connection);
  // The names of all connections in accept order joined by single spaces, cut at a name
  // boundary to at most USER_LIST_LIMIT bytes.
  std::string build_user_list() const;

  const ConnectionTable& connections() const { return connections_; }
  // True while some connection has records that a pass could send now.
  bool has_sendable() const { return !send_list_.empty() || !over_limit_.empty(); }
  // Unsent bytes of all connections together.
  std::size_t total_unsent() const { return total_unsent_; }

 private:
  void log_line(std::string_view text);
  // The parts joined, in a buffer that is reused by the next call.
  const std::string& compose(std::initializer_list<std::string_view> parts);
  void normalize_chunk(std::string_view received);
  // Logs the chunk just normalised; `continuing` while an upload takes it as message text.
  void log_chunk(bool continuing);
  void report_socket_error(std::string_view label, int code);
  void drain_and_close(Socket socket);
  void forget_indexes(const ConnectionRecord& connection);
  void add_to_send_list(ConnectionRecord& connection);
  // Sends from one connection's queue until it is empty or its socket is full; false when the
  // connection was closed on the way.
  bool send_queued(ConnectionRecord& connection);
  void mark_over_limit(ConnectionRecord& connection);
  // Past the bound of all connections: marks the connections with the most unsent bytes until
  // the rest is within it.
  void shed_largest_queues();
  void close_over_limit(ConnectionRecord& connection);
  void drop_queue(ConnectionRecord& connection);
  void finish_upload(ConnectionRecord& connection, const ConnectionRecord& recipient,
                     std::string_view recipient_name);

  ServerPlatform& platform_;
  ConnectionTable connections_;
  std::size_t total_unsent_limit_;
  std::size_t total_unsent_ = 0;
  SlotList<ConnectionRecord, &ConnectionRecord::send_slot> send_list_;  // bytes to send now
  SlotList<ConnectionRecord, &ConnectionRecord::over_limit_slot> over_limit_;
  // Every event looks its connection up, and every upload its recipient: with thousands of
  // connections a walk of the table for each would cost more than the relaying.
  std::unordered_map<Socket, ConnectionRecord*> by_socket_;
  std::unordered_map<std::string, ConnectionRecord*> by_folded_name_;  // logged-in names only
  // Kept from one chunk to the next, so that relaying a message allocates nothing once these
  // have grown to the longest chunk.
  std::string chunk_line_;     // the chunk received, as its log line
  std::string chunk_working_;  // the bytes the commands read (handle_read)
  std::string composed_;       // compose()
  std::string log_text_;       // log_line()
  std::string upload_field_;   // the recipient field of an upload
  std::string name_key_;       // find_by_name()
  bool echo_text_ = true;
  std::string echo_line_;      // log_chunk() without the text
  std::string echo_field_;     // the recipient field read for echo_line_
};

}  // namespace relay
