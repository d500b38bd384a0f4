#pragma once
// The relay server's network layer: the listening socket on one address or all, and the socket
// events that drive the core, one at a time from the event loop. It gives the core its sockets,
// its self-posted send pass, its log and its warning boxes (kept until the window shows them).

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/net/stream_sockets.h"
#include "platform/net/tls_sockets.h"
#include "relay/server/server_core.h"
#include "relay/server/server_platform.h"

namespace relay {

inline constexpr std::string_view SERVER_TITLE = "KOVEN Relay Server";

class ServerNetwork final : public ServerPlatform {
 public:
  // A log line and what standard output gets of it (the line itself, or the line without the
  // message text it holds).
  using LogLineSink = std::function<void(std::string_view line, std::string_view echo_line)>;

  ServerNetwork(platform::StreamSockets& sockets, LogLineSink log, ReportSink& reports);
  ~ServerNetwork() override;
  ServerNetwork(const ServerNetwork&) = delete;
  ServerNetwork& operator=(const ServerNetwork&) = delete;

  // Opens the listening socket at `port` (0: any free port) on `address`, IPv4 or IPv6 (its port
  // is not read; 0.0.0.0: every IPv4 address; "::": every address of both families), with the
  // longest backlog the system allows.
  // A failed step is reported under its label, followed by the warning "Failed initListen".
  bool start_listening(std::uint16_t port, const platform::SocketAddress& address = {});
  bool is_listening() const { return listener_ != platform::INVALID_SOCKET; }
  std::uint16_t listening_port();
  // Opens a second listening socket the same way, whose connections speak TLS with `context`
  // (when `sockets` carries TLS: TlsSockets); the same records, log lines and bounds go
  // through it. A failed step is reported as for the first.
  bool start_tls_listening(std::uint16_t port, const platform::SocketAddress& address,
                           const platform::TlsServerContext& context,
                           platform::TlsSockets& tls);
  std::uint16_t tls_listening_port();

  // Orderly end: every connection closed without a word, then the listening socket.
  void shut_down();

  // One socket event, as the event loop delivers it.
  void on_socket_event(const platform::SocketEventMessage& message);

  ServerCore& core() { return core_; }
  platform::StreamSockets& sockets() { return sockets_; }

  // What the core needs of the platform.
  int receive(Socket socket, std::span<char> buffer) override;
  int send(Socket socket, std::string_view bytes) override;
  void shutdown_send(Socket socket) override;
  void close_socket(Socket socket) override;
  int last_error() const override { return sockets_.lastError(); }
  void schedule_send_pass(Socket socket) override;
  void append_log_line(std::string_view line) override { log_(line, line); }
  void append_chunk_line(std::string_view line, std::string_view echo_line) override {
    log_(line, echo_line);
  }
  ReportSink& reports() override { return reports_; }

 private:
  platform::SocketEventReceiver receiver();
  bool fail_listening(std::string_view label, platform::SocketHandle& listener);
  bool open_listener(std::uint16_t port, const platform::SocketAddress& address,
                     platform::SocketHandle& listener,
                     const platform::TlsServerContext* context, platform::TlsSockets* tls);
  void close_listener(platform::SocketHandle& listener);
  // Handshakes closed unfinished are told in the log, one line a second at most.
  void note_abandoned_handshakes(std::uint64_t count);
  void accept_pending(platform::SocketHandle listener);

  platform::StreamSockets& sockets_;
  LogLineSink log_;
  ReportSink& reports_;
  ServerCore core_;
  platform::SocketHandle listener_ = platform::INVALID_SOCKET;
  platform::SocketHandle tls_listener_ = platform::INVALID_SOCKET;
  bool send_pass_queued_ = false;
  std::uint64_t abandoned_untold_ = 0;
  bool abandoned_line_due_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace relay
