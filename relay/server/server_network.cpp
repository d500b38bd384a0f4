#include "relay/server/server_network.h"

#include <algorithm>
#include <string>

#include "relay/shared/error_reports.h"
#include "relay/shared/log_buffer.h"
#include "relay/shared/wire.h"

namespace relay {

namespace {

constexpr std::uint16_t SELECTED_EVENTS =
    platform::FD_READ | platform::FD_WRITE | platform::FD_ACCEPT | platform::FD_CLOSE;

// Connections taken per accept event; more wait for the next one, so reads get their turn while
// a crowd connects.
constexpr int ACCEPTS_PER_EVENT = 64;

// The 16-byte socket address an accept returns: family, port and address in network order,
// then eight zero bytes. An IPv6 peer keeps the first twelve bytes of its address, which is all
// the field holds (it is never read).
PeerAddress to_peer_address(const platform::SocketAddress& peer) {
  PeerAddress raw{};
  raw[0] = peer.isIpv6() ? 23 : 2;  // the family, stored low byte first
  raw[2] = static_cast<std::uint8_t>(peer.port >> 8);
  raw[3] = static_cast<std::uint8_t>(peer.port);
  if (peer.isIpv6()) {
    std::copy_n(peer.ipv6.begin(), 12, raw.begin() + 4);
  } else {
    for (int i = 0; i < 4; ++i) {
      raw[4 + i] = static_cast<std::uint8_t>(peer.address >> (24 - 8 * i));
    }
  }
  return raw;
}

}  // namespace

ServerNetwork::ServerNetwork(platform::StreamSockets& sockets, LogLineSink log,
                             ReportSink& reports)
    : sockets_(sockets), log_(std::move(log)), reports_(reports), core_(*this) {}

ServerNetwork::~ServerNetwork() {
  shut_down();
}

platform::SocketEventReceiver ServerNetwork::receiver() {
  return [this](const platform::SocketEventMessage& message) { on_socket_event(message); };
}

bool ServerNetwork::start_listening(std::uint16_t port, const platform::SocketAddress& address) {
  return open_listener(port, address, listener_, nullptr, nullptr);
}

bool ServerNetwork::start_tls_listening(std::uint16_t port, const platform::SocketAddress& address,
                                        const platform::TlsServerContext& context,
                                        platform::TlsSockets& tls) {
  tls.onHandshakesAbandoned([this](std::uint64_t count) { note_abandoned_handshakes(count); });
  return open_listener(port, address, tls_listener_, &context, &tls);
}

// A crowd that never finishes its handshakes would otherwise fill the log a line each.
void ServerNetwork::note_abandoned_handshakes(std::uint64_t count) {
  abandoned_untold_ += count;
  if (abandoned_line_due_) return;
  abandoned_line_due_ = true;
  sockets_.loop().postAfter(1000, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    abandoned_line_due_ = false;
    std::string line = "Unfinished TLS handshakes closed: " + std::to_string(abandoned_untold_);
    abandoned_untold_ = 0;
    normalize_log_line(line);
    log_(line, line);
  });
}

bool ServerNetwork::open_listener(std::uint16_t port, const platform::SocketAddress& address,
                                  platform::SocketHandle& listener,
                                  const platform::TlsServerContext* context,
                                  platform::TlsSockets* tls) {
  listener = sockets_.openStream(address.family);
  if (listener == platform::INVALID_SOCKET) return fail_listening("Socket", listener);
  if (tls != nullptr) tls->serveTls(listener, *context);
  if (sockets_.selectEvents(listener, SELECTED_EVENTS, receiver()) != 0) {
    return fail_listening("WSAAsyncSelect", listener);
  }
  platform::SocketAddress local = address;
  local.port = port;
  if (sockets_.bind(listener, local) != 0) return fail_listening("Bind", listener);
  if (sockets_.listen(listener, platform::MAX_BACKLOG) != 0) {
    return fail_listening("Listen", listener);
  }
  return true;
}

bool ServerNetwork::fail_listening(std::string_view label, platform::SocketHandle& listener) {
  report_socket_error(reports_, label, sockets_.lastError());
  show_warning(reports_, "Failed initListen", SERVER_TITLE);
  close_listener(listener);
  return false;
}

void ServerNetwork::close_listener(platform::SocketHandle& listener) {
  if (listener == platform::INVALID_SOCKET) return;
  sockets_.shutdown(listener, platform::SD_SEND);
  sockets_.close(listener);
  listener = platform::INVALID_SOCKET;
}

std::uint16_t ServerNetwork::listening_port() {
  return is_listening() ? sockets_.localAddress(listener_).port : 0;
}

std::uint16_t ServerNetwork::tls_listening_port() {
  return tls_listener_ != platform::INVALID_SOCKET ? sockets_.localAddress(tls_listener_).port
                                                   : 0;
}

void ServerNetwork::shut_down() {
  core_.shut_down();
  close_listener(listener_);
  close_listener(tls_listener_);
}

void ServerNetwork::on_socket_event(const platform::SocketEventMessage& message) {
  if (message.event == platform::FD_WRITE && message.socket == listener_) {
    send_pass_queued_ = false;  // our own pass is running now; later records need a new one
  }
  if (message.event == platform::FD_CLOSE && message.error == platform::WATCH_REFUSED) {
    // Not the peer's doing but the system's limit: a line in the log, not a box per connection.
    if (ConnectionRecord* connection = core_.find_by_socket(message.socket)) {
      core_.close_unwatchable(*connection);
    }
    return;
  }
  if (message.error != 0) {
    report_socket_error(reports_, "wsaAsyncEventErr:  " + std::to_string(message.event),
                        message.error);
    // A connection reset by its peer is closed like one closed in order, so its name is free.
    if (message.event == platform::FD_CLOSE) {
      if (ConnectionRecord* connection = core_.find_by_socket(message.socket)) {
        core_.handle_close(*connection);
      }
    }
    return;
  }
  switch (message.event) {
    case platform::FD_CLOSE:
      if (ConnectionRecord* connection = core_.find_by_socket(message.socket)) {
        core_.handle_close(*connection);
      }
      break;
    case platform::FD_ACCEPT:
      accept_pending(message.socket);
      break;
    case platform::FD_READ:
      if (ConnectionRecord* connection = core_.find_by_socket(message.socket)) {
        core_.handle_read(*connection);
      }
      break;
    case platform::FD_WRITE:
      if (ConnectionRecord* connection = core_.find_by_socket(message.socket)) {
        core_.handle_writable(*connection);
      } else {
        core_.run_send_pass();
      }
      break;
    default:
      break;
  }
}

void ServerNetwork::accept_pending(platform::SocketHandle listener) {
  for (int taken = 0; taken < ACCEPTS_PER_EVENT; ++taken) {
    platform::SocketAddress peer;
    const platform::SocketHandle accepted = sockets_.accept(listener, &peer);
    if (accepted == platform::INVALID_SOCKET) {
      // Would-block: every pending connection has been taken.
      if (sockets_.lastError() != platform::WSAEWOULDBLOCK) {
        report_socket_error(reports_, "FD_ACCEPT attach", sockets_.lastError());
      }
      return;
    }
    core_.handle_accept(accepted, to_peer_address(peer));
  }
}

int ServerNetwork::receive(Socket socket, std::span<char> buffer) {
  return sockets_.receive(socket, buffer.data(), static_cast<int>(buffer.size()));
}

int ServerNetwork::send(Socket socket, std::string_view bytes) {
  return sockets_.send(socket, bytes.data(), static_cast<int>(bytes.size()));
}

// The core closes the socket right after, and a close sends the end of our stream as this would
// once the peer's stream has ended and been read: the system call is spared where thousands of
// peers leave at once.
void ServerNetwork::shutdown_send(Socket socket) {
  if (sockets_.peerHasClosed(socket)) return;
  sockets_.shutdown(socket, platform::SD_SEND);
}

void ServerNetwork::close_socket(Socket socket) {
  sockets_.close(socket);
}

// A pass already waiting in the queue sends everything queued before it runs, so one is enough.
// It is posted under the listening socket, which no peer event ever names.
void ServerNetwork::schedule_send_pass(Socket) {
  if (send_pass_queued_) return;
  send_pass_queued_ = true;
  sockets_.postEvent(receiver(), {listener_, platform::FD_WRITE, 0});
}

}  // namespace relay
