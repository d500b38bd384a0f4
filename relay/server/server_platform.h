#pragma once
// Everything the relay server's core needs from outside: socket calls, the self-posted send
// pass, the log and the warning boxes. The network layer implements it over real sockets and
// the window; tests and the fuzz target implement it with scripted sockets.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "relay/shared/error_reports.h"

namespace relay {

using Socket = int;

// The 16-byte IPv4 socket address an accept returned (family, port, address, 8 zero bytes);
// kept with the connection, never read.
using PeerAddress = std::array<std::uint8_t, 16>;

class ServerPlatform {
 public:
  virtual ~ServerPlatform() = default;

  // Receives at most buffer.size() bytes: a count above 0; 0 when the peer has closed; a negative
  // value on failure, told apart by last_error() (WOULD_BLOCK_ERROR: no bytes are waiting).
  virtual int receive(Socket socket, std::span<char> buffer) = 0;

  // Sends from `bytes`: the number taken, possibly fewer than offered; a negative value on
  // failure (last_error() is WOULD_BLOCK_ERROR when the socket takes nothing now).
  virtual int send(Socket socket, std::string_view bytes) = 0;

  // Ends the sending side, then releases the socket; results are not looked at.
  virtual void shutdown_send(Socket socket) = 0;
  virtual void close_socket(Socket socket) = 0;

  // The socket error code of the last failed call.
  virtual int last_error() const = 0;

  // Makes the event loop call ServerCore::run_send_pass soon, after the current event, never
  // inside it. The socket is carried along and not used.
  virtual void schedule_send_pass(Socket socket) = 0;

  // Adds one log line, already rewritten by normalize_log_line (so it ends with CR LF).
  virtual void append_log_line(std::string_view line) = 0;

  // Adds the log line of a received chunk that may hold message text, with the line that
  // standard output is to get in its place (both rewritten, ending with CR LF). Only called
  // while the echo keeps message text out (ServerCore::set_echo_text).
  virtual void append_chunk_line(std::string_view line, std::string_view echo_line) {
    static_cast<void>(echo_line);
    append_log_line(line);
  }

  // Where the core's warning boxes go; they must be shown after the current core operation.
  virtual ReportSink& reports() = 0;
};

}  // namespace relay
