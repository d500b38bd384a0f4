#pragma once
// A scripted ClientPlatform for the client logic's tests: sockets that answer from a script,
// a queue of the client's own events that the test runs, dialog answers given in advance, and
// records of everything the logic did (log lines, bytes sent, socket calls, title, menu, boxes).

#include <charconv>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "relay/client/client_platform.h"
#include "relay/client/relay_client.h"
#include "relay/shared/error_reports.h"

namespace relay::client::testing {

inline ServerAddress ipv6_loopback() {
  ServerAddress address;
  address.family = AddressFamily::Ipv6;
  address.ipv6[15] = 1;
  return address;
}

class FakeClientPlatform : public ClientPlatform {
 public:
  // One answer of a receive call: bytes, or a failure code, or the server's close.
  struct Incoming {
    std::string bytes;
    int error = 0;
    bool closed = false;
  };
  // One entry of the client's own queue: a socket event, a reply notice or a lookup's answer.
  struct Queued {
    bool notice = false;
    Socket socket = NO_SOCKET;
    int event = 0;
    int error = 0;
    char letter = 0;
    std::uint64_t lookup = 0;  // not 0: the answer to that host-name lookup
    std::vector<ServerAddress> resolved;
  };

  FakeClientPlatform() : reports_(client_title(NOT_LOGGED_IN)) {
    title = client_title(NOT_LOGGED_IN);
    enabled = {MenuItem::Connect};
  }

  // --- script ---
  int create_error = 0;                   // create_socket fails with this code when not 0
  int select_error = 0;                   // select_events fails with this code when not 0
  int connect_error = WOULD_BLOCK_ERROR;  // 0: connect succeeds at once
  std::deque<int> connect_script;        // answers of the next connect calls, before that
  // Answers of send calls in order: a number of bytes taken at most, or a negative code.
  std::deque<int> send_script;
  // Answers of receive calls; when none is left a receive would block.
  std::deque<Incoming> incoming;
  std::deque<std::optional<std::string>> address_answers;
  std::deque<std::optional<std::string>> login_answers;
  std::deque<std::optional<MessageRequest>> message_answers;
  // The resolver's hosts file: names and their addresses in the system's order.
  std::map<std::string, std::vector<ServerAddress>, std::less<>> hosts = {
      {"localhost", {ServerAddress{0x7F000001, 0}}}};

  // --- records ---
  std::vector<std::string> log;
  std::vector<std::string> sent;          // the bytes of each send call that succeeded
  std::vector<std::string> socket_calls;  // "connect 3", "shutdown 3", "close 3", ...
  std::set<Socket> open_sockets;
  std::map<Socket, AddressFamily> socket_families;  // every socket made, by the family asked
  std::deque<Queued> queue;
  std::string title;
  std::set<MenuItem> enabled;
  int dialogs_shown = 0;
  std::vector<std::string> lookups;    // each name looked up
  std::vector<MessageRequest> drafts;  // what each Send Message dialog opened with
  std::vector<std::pair<std::string, std::string>> messages;  // sender and text of each
  std::map<RememberedField, std::string> remembered;
  std::vector<MessageRequest> offered;              // each message offered again
  std::optional<std::vector<std::string>> users;  // the list last shown

  // Bytes waiting on the socket, as the server sent them.
  void server_sends(std::string bytes) { incoming.push_back({std::move(bytes), 0, false}); }
  void server_closes() { incoming.push_back({{}, 0, true}); }

  // The socket layer reports an event for the current socket.
  void socket_reports(const RelayClient& client, int event, int error = 0) {
    queue.push_back({false, client.state().current_socket, event, error, 0, 0, {}});
  }

  // Handles the client's queue until it is empty.
  void run(RelayClient& client) {
    while (!queue.empty()) {
      const Queued next = queue.front();
      queue.pop_front();
      if (next.lookup != 0) {
        client.on_host_resolved(next.lookup, next.resolved);
      } else if (next.notice) {
        client.on_reply_notice(next.letter);
      } else {
        client.on_socket_event(next.socket, next.event, next.error);
      }
    }
  }

  // The boxes shown since the last call, each as "caption | text".
  std::vector<std::string> take_boxes() {
    std::vector<std::string> boxes;
    for (const WarningBox& box : reports_.take_pending()) {
      boxes.push_back(box.caption + " | " + box.text);
    }
    return boxes;
  }

  std::vector<std::string> take_log() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
  }

  std::vector<std::string> take_socket_calls() {
    std::vector<std::string> taken;
    taken.swap(socket_calls);
    return taken;
  }

  // --- ClientPlatform ---
  Socket create_socket(AddressFamily family) override {
    if (create_error != 0) return fail(create_error);
    const Socket socket = next_socket_++;
    open_sockets.insert(socket);
    socket_families[socket] = family;
    return socket;
  }
  bool select_events(Socket) override {
    if (select_error == 0) return true;
    fail(select_error);
    return false;
  }
  std::optional<ServerAddress> parse_address(std::string_view text) override {
    if (text == "::1" || text == "[::1]") return ipv6_loopback();
    // Four decimal numbers of 0 to 255; the all-ones address is refused.
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
      unsigned value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error != std::errc() || end == text.data() || value > 255) return std::nullopt;
      address = (address << 8) | value;
      text.remove_prefix(static_cast<std::size_t>(end - text.data()));
      if (part < 3) {
        if (text.empty() || text.front() != '.') return std::nullopt;
        text.remove_prefix(1);
      }
    }
    if (!text.empty() || address == 0xFFFFFFFFu) return std::nullopt;
    return ServerAddress{address, 0};
  }
  void resolve_host(std::uint64_t lookup, std::string_view name) override {
    lookups.emplace_back(name);
    Queued answer;
    answer.lookup = lookup;
    if (const auto host = hosts.find(name); host != hosts.end()) answer.resolved = host->second;
    queue.push_back(answer);
  }
  int connect(Socket socket, const ServerAddress& address) override {
    socket_calls.push_back("connect " + std::to_string(socket));
    connected_to = address;
    if (!open_sockets.contains(socket)) return fail(10038);
    int answer = connect_error;
    if (!connect_script.empty()) {
      answer = connect_script.front();
      connect_script.pop_front();
    }
    return answer == 0 ? 0 : fail(answer);
  }
  int send(Socket socket, std::string_view bytes) override {
    if (!open_sockets.contains(socket)) return fail(10038);
    std::size_t taken = bytes.size();
    if (!send_script.empty()) {
      const int answer = send_script.front();
      send_script.pop_front();
      if (answer < 0) return fail(-answer);
      taken = std::min(taken, static_cast<std::size_t>(answer));
    }
    if (taken > 0) sent.emplace_back(bytes.substr(0, taken));
    return static_cast<int>(taken);
  }
  int receive(Socket socket, std::span<char> buffer) override {
    if (!open_sockets.contains(socket)) return fail(10038);
    if (incoming.empty()) return fail(WOULD_BLOCK_ERROR);
    Incoming& next = incoming.front();
    if (next.closed) return 0;  // stays closed
    if (next.error != 0) {
      const int code = next.error;
      incoming.pop_front();
      return fail(code);
    }
    const std::size_t count = std::min(buffer.size(), next.bytes.size());
    std::copy_n(next.bytes.begin(), count, buffer.begin());
    next.bytes.erase(0, count);
    if (next.bytes.empty()) incoming.pop_front();
    return static_cast<int>(count);
  }
  void shutdown_send(Socket socket) override {
    socket_calls.push_back("shutdown " + std::to_string(socket));
    if (!open_sockets.contains(socket)) last_error_ = 10038;
  }
  void close_socket(Socket socket) override {
    socket_calls.push_back("close " + std::to_string(socket));
    if (open_sockets.erase(socket) == 0) last_error_ = 10038;
  }
  int last_error() const override { return last_error_; }

  void post_socket_event(Socket socket, int event, int error) override {
    queue.push_back({false, socket, event, error, 0, 0, {}});
  }
  void post_reply_notice(char letter) override {
    queue.push_back({true, NO_SOCKET, 0, 0, letter, 0, {}});
  }

  std::optional<std::string> ask_server_address() override { return answer(address_answers); }
  std::optional<std::string> ask_login_name() override { return answer(login_answers); }
  std::optional<MessageRequest> ask_message(const MessageRequest& draft) override {
    drafts.push_back(draft);
    return answer(message_answers);
  }

  void append_log(std::string_view line) override { log.emplace_back(line); }
  void offer_again(const MessageRequest& message) override { offered.push_back(message); }
  void show_users(const std::vector<std::string>& names) override { users = names; }
  void message_arrived(std::string_view sender, std::string_view text) override {
    messages.emplace_back(sender, text);
  }
  void remember(RememberedField field, std::string_view value) override {
    remembered[field] = value;
  }
  void set_title(std::string_view text) override {
    title = text;
    reports_.set_window_title(title);
  }
  void set_menu_item_enabled(MenuItem item, bool on) override {
    if (on) {
      enabled.insert(item);
    } else {
      enabled.erase(item);
    }
  }
  ReportSink& reports() override { return reports_; }

  ServerAddress connected_to;
  int last_error_ = 0;

 private:
  int fail(int code) {
    last_error_ = code;
    return -1;
  }
  template <typename T>
  std::optional<T> answer(std::deque<std::optional<T>>& answers) {
    ++dialogs_shown;
    if (answers.empty()) return std::nullopt;
    std::optional<T> next = std::move(answers.front());
    answers.pop_front();
    return next;
  }

  QueuedReports reports_;
  Socket next_socket_ = 3;
};

}  // namespace relay::client::testing
