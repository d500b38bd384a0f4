// The socket half of the client window's platform: the kit's sockets, with the client's own
// events queued behind the socket events on the same event loop.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "platform/net/socket_address.h"
#include "relay/client/client_window.h"

#include "platform/desktop/message_box.h"
#include "platform/text/single_byte_codec.h"

namespace relay::client {

void ClientWindow::on_socket_event(const platform::SocketEventMessage& message) {
  // Events still queued when the window closed have nothing left to act on.
  if (shut_down_) return;
  client_.on_socket_event(message.socket, message.event, message.error);
}

Socket ClientWindow::create_socket(AddressFamily family) {
  const platform::SocketHandle socket = tls_.openStream(family);
  if (socket == platform::INVALID_SOCKET) return NO_SOCKET;
  // A long message goes out in several sends, and the server forwards it whole only while all
  // of it is waiting when it reads: no piece may be held back until the first is acknowledged.
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

bool ClientWindow::select_events(Socket socket) {
  const std::uint16_t events =
      platform::FD_READ | platform::FD_WRITE | platform::FD_CONNECT | platform::FD_CLOSE;
  return tls_.selectEvents(socket, events, [this](const platform::SocketEventMessage& m) {
    on_socket_event(m);
  }) != platform::SOCKET_ERROR;
}

std::optional<ServerAddress> ClientWindow::parse_address(std::string_view text) {
  if (const std::optional<std::uint32_t> ipv4 = platform::parseDottedAddress(text)) {
    return ServerAddress{{*ipv4, 0}};
  }
  if (const std::optional<platform::SocketAddress> ipv6 = platform::parseIpv6Address(text)) {
    return ServerAddress{*ipv6};
  }
  return std::nullopt;
}

void ClientWindow::resolve_host(std::uint64_t lookup, std::string_view name) {
  host_lookup_.start(std::string(name),
                     [this, lookup](const std::vector<platform::SocketAddress>& found) {
                       if (shut_down_) return;
                       std::vector<ServerAddress> addresses;
                       for (const platform::SocketAddress& address : found) {
                         addresses.push_back(ServerAddress{address});
                       }
                       client_.on_host_resolved(lookup, addresses);
                     });
}

int ClientWindow::connect(Socket socket, const ServerAddress& address) {
  if (!secure_) return tls_.connect(socket, address);
  // The same server, inside TLS on its own port; the name typed is what its certificate names.
  platform::SocketAddress remote = address;
  remote.port = tls_port_;
  const std::string host = client_.state().server_host;
  tls_.startClientTls(
      socket, host,
      [this, host](platform::SocketHandle tls_socket, const platform::TlsPeer& peer) {
        judge_certificate(tls_socket, host, peer);
      },
      [this, host](platform::SocketHandle, const std::string& reason) { tls_failed(host, reason); });
  return tls_.connect(socket, remote);
}

void ClientWindow::judge_certificate(platform::SocketHandle socket, std::string host,
                                     const platform::TlsPeer& peer) {
  // Read afresh: another window may have trusted a server since.
  const TrustVerdict verdict = judge_server(host, peer, KnownServers(known_servers_path_));
  append_log(verdict.log_line);
  switch (verdict.kind) {
    case TrustVerdict::Kind::Go:
      tls_.settleClientTls(socket, true);
      return;
    case TrustVerdict::Kind::Refuse:
      show_warning(reports_, verdict.text, reports_.window_title());
      tls_.settleClientTls(socket, false);
      return;
    case TrustVerdict::Kind::Ask:
      break;
  }
  // Asked after this event, in a box of its own; the connection waits for the answer.
  QMetaObject::invokeMethod(
      this,
      [this, socket, host, text = verdict.text, fingerprint = peer.fingerprint] {
        if (shut_down_) return;
        const bool trusted = platform::askToGoOn(this, QStringLiteral("Secure connection"),
                                                 platform::decodeSingleByte(text), false);
        if (shut_down_) return;
        if (trusted) KnownServers(known_servers_path_).remember(host, fingerprint);
        append_log(trust_answer_line(host, trusted));
        tls_.settleClientTls(socket, trusted);
      },
      Qt::QueuedConnection);
}

void ClientWindow::tls_failed(const std::string& host, const std::string& reason) {
  const std::string text = "Secure connection to " + host + " failed: " + reason;
  append_log(text);
  show_warning(reports_, text, reports_.window_title());
}

int ClientWindow::send(Socket socket, std::string_view bytes) {
  return tls_.send(socket, bytes.data(), static_cast<int>(bytes.size()));
}

int ClientWindow::receive(Socket socket, std::span<char> buffer) {
  return tls_.receive(socket, buffer.data(), static_cast<int>(buffer.size()));
}

void ClientWindow::shutdown_send(Socket socket) {
  tls_.shutdown(socket, platform::SD_SEND);
}

void ClientWindow::close_socket(Socket socket) {
  tls_.close(socket);
}

int ClientWindow::last_error() const {
  return tls_.lastError();
}

void ClientWindow::post_socket_event(Socket socket, int event, int error) {
  sockets_.postEvent(
      [this](const platform::SocketEventMessage& m) { on_socket_event(m); },
      {socket, static_cast<std::uint16_t>(event), static_cast<std::uint16_t>(error)});
}

void ClientWindow::post_reply_notice(char letter) {
  sockets_.loop().post([this, letter] {
    if (!shut_down_) client_.on_reply_notice(letter);
  });
}

}  // namespace relay::client
