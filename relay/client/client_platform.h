#pragma once
// Everything the relay client's logic needs from outside: socket calls, events it queues to
// itself, the three dialogs, the log, the window's title and menu, and the warning boxes. The
// window implements it over the kit's sockets and Qt; tests implement it with a scripted fake.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vector>

#include "platform/net/socket_address.h"
#include "relay/shared/error_reports.h"

namespace relay::client {

using Socket = int;
inline constexpr Socket NO_SOCKET = -1;

// A server address, IPv4 or IPv6, its numbers in host byte order; all zero before the first
// Connect.
struct ServerAddress : platform::SocketAddress {};
using AddressFamily = platform::AddressFamily;

// The File menu's items by their command ids.
enum class MenuItem { Connect = 200, LogIn = 201, Who = 202, Send = 203, LogOut = 204 };

// The fields the client proposes again at its next start.
enum class RememberedField { ServerAddress, LoginName, Recipient };

// What the Send Message dialog hands over when confirmed.
struct MessageRequest {
  std::string recipient;
  std::string text;
  bool operator==(const MessageRequest&) const = default;
};

class ClientPlatform {
 public:
  virtual ~ClientPlatform() = default;

  // Sockets. A failed call returns NO_SOCKET or a negative value and leaves its code in
  // last_error(); WOULD_BLOCK_ERROR means the call would have had to wait.
  virtual Socket create_socket(AddressFamily family) = 0;
  // Makes the socket non-blocking and has its read, write, connect and close events queued.
  virtual bool select_events(Socket socket) = 0;
  // A dotted IPv4 address or an IPv6 one, bare or in brackets ("::1", "[::1]"), with port 0;
  // nothing for anything else (host names, 255.255.255.255, ...).
  virtual std::optional<ServerAddress> parse_address(std::string_view text) = 0;
  // Looks a host name up through the system's resolver without waiting for it; the addresses
  // found (of both families, in the order to try them; none when the name is unknown) come back
  // later as RelayClient::on_host_resolved with `lookup`.
  virtual void resolve_host(std::uint64_t lookup, std::string_view name) = 0;
  // 0, or negative (WOULD_BLOCK_ERROR while the connection is being made).
  virtual int connect(Socket socket, const ServerAddress& address) = 0;
  // The count sent (possibly fewer than offered), or negative.
  virtual int send(Socket socket, std::string_view bytes) = 0;
  // The count received; 0 when the server has closed; negative on failure.
  virtual int receive(Socket socket, std::span<char> buffer) = 0;
  // Results are not looked at.
  virtual void shutdown_send(Socket socket) = 0;
  virtual void close_socket(Socket socket) = 0;
  virtual int last_error() const = 0;

  // The client's own queue: handled one at a time, after everything already queued (socket
  // events included), never inside the operation that queues them.
  virtual void post_socket_event(Socket socket, int event, int error) = 0;
  virtual void post_reply_notice(char letter) = 0;

  // The dialogs: the entered text(s) when confirmed, nothing otherwise. Socket events and
  // notices may be handled while a dialog is open. The Send Message dialog opens holding `draft`.
  virtual std::optional<std::string> ask_server_address() = 0;
  virtual std::optional<std::string> ask_login_name() = 0;
  virtual std::optional<MessageRequest> ask_message(const MessageRequest& draft) = 0;

  // One log line, without its line end.
  virtual void append_log(std::string_view line) = 0;
  // A message that may not have reached its recipient: the next send, by the chat line or by
  // the Send Message dialog, proposes it again.
  virtual void offer_again(const MessageRequest& message) = 0;
  // The users to pick a recipient from: the names of the last user list, then the senders of
  // messages since.
  virtual void show_users(const std::vector<std::string>& names) = 0;
  // A message from another user has been logged: its sender and its text.
  virtual void message_arrived(std::string_view sender, std::string_view text) = 0;
  // A field worth proposing at the next start: the address of a server that greeted the client
  // (as typed), a login name the server welcomed, the recipient of a message that went out.
  virtual void remember(RememberedField field, std::string_view value) = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual void set_menu_item_enabled(MenuItem item, bool enabled) = 0;

  // Where error reports and warnings go; its window_title() is the current title.
  virtual ReportSink& reports() = 0;
};

}  // namespace relay::client
