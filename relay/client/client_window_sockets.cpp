// The socket half of the client window's platform: the kit's sockets, with the client's own
// events queued behind the socket events on the same event loop.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "platform/net/socket_address.h"
#include "relay/client/client_window.h"

namespace relay::client {

void ClientWindow::on_socket_event(const platform::SocketEventMessage& message) {
  // Events still queued when the window closed have nothing left to act on.
  if (shut_down_) return;
  client_.on_socket_event(message.socket, message.event, message.error);
}

Socket ClientWindow::create_socket(AddressFamily family) {
  const platform::SocketHandle socket = sockets_.openStream(family);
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
  return sockets_.selectEvents(socket, events, [this](const platform::SocketEventMessage& m) {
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
  return sockets_.connect(socket, address);
}

int ClientWindow::send(Socket socket, std::string_view bytes) {
  return sockets_.send(socket, bytes.data(), static_cast<int>(bytes.size()));
}

int ClientWindow::receive(Socket socket, std::span<char> buffer) {
  return sockets_.receive(socket, buffer.data(), static_cast<int>(buffer.size()));
}

void ClientWindow::shutdown_send(Socket socket) {
  sockets_.shutdown(socket, platform::SD_SEND);
}

void ClientWindow::close_socket(Socket socket) {
  sockets_.close(socket);
}

int ClientWindow::last_error() const {
  return sockets_.lastError();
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
