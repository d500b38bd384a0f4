#pragma once
// The state of the relay client's one connection; one instance lives for the whole run and every
// handler works on it as it finds it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "relay/client/client_platform.h"

namespace relay::client {

// One protocol command waiting to go out, exactly as it goes on the wire.
struct PendingSend {
  std::string bytes;
  std::size_t sent = 0;

  std::size_t remaining() const { return bytes.size() - sent; }
};

struct ClientState {
  static constexpr std::size_t MAX_UNCONFIRMED = 16;
  static constexpr std::size_t MAX_USERS = 512;

  // Every socket event is applied to this socket, whatever socket the event names.
  Socket current_socket = NO_SOCKET;
  // connect has been started on the current socket.
  bool connect_issued = false;
  // The server's greeting has been handled; cleared when the connection is closed.
  bool server_connected = false;
  // The last non-empty name confirmed in the Login dialog, trimmed.
  std::string login_name;
  // The address connected to, or being tried.
  ServerAddress server_address;
  // The addresses of the server's name still to try when the one tried fails, in order.
  std::vector<ServerAddress> untried_addresses;
  // The family the current socket was made for.
  AddressFamily socket_family = AddressFamily::Ipv4;
  // The server address as typed in the last confirmed Connect dialog.
  std::string server_host;
  // The host-name lookup whose answer the current socket waits for; 0 when none.
  std::uint64_t host_lookup = 0;
  // What the next Send Message dialog opens with: a message refused or not confirmed keeps
  // both texts; one that went out leaves its recipient for the next.
  MessageRequest draft;
  // Messages sent on this connection that the server has not yet answered ("Forwarding data
  // to", or that the recipient is unknown), oldest first; at most MAX_UNCONFIRMED.
  std::deque<MessageRequest> unconfirmed;
  // The user ended this connection (Log Out) or the server said goodbye: its end is expected.
  bool goodbye = false;
  // Why the connection is going to close, when a failed send decided it; 0 otherwise.
  int close_reason = 0;
  // The names to pick a recipient from (see ClientPlatform::show_users); at most MAX_USERS.
  std::vector<std::string> users;
  // At most one command waits for transmission.
  std::optional<PendingSend> pending_send;
};

}  // namespace relay::client
