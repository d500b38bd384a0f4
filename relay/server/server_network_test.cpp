// The real server on loopback, driven by plain sockets: exact record bytes and log lines.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/desktop/message_box.h"
#include "relay/server/server_window.h"

namespace relay {
namespace {

using namespace std::string_literals;

// A plain non-blocking client; reads wait in the event loop so the server keeps running.
class PlainClient {
 public:
  explicit PlainClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~PlainClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Exactly `count` bytes, or what came before the time ran out.
  std::string read(std::size_t count) {
    std::string got;
    (void)QTest::qWaitFor(
        [&] {
          char buffer[2048];
          const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - got.size()), 0);
          if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
          return got.size() == count || n == 0;
        },
        5000);
    return got;
  }
  // True once the server has closed the connection with no further bytes.
  bool closedByServer() {
    bool closed = false;
    (void)QTest::qWaitFor(
        [&] {
          char byte;
          const ssize_t n = ::recv(fd_, &byte, 1, 0);
          closed = n == 0;
          return n >= 0;
        },
        5000);
    return closed;
  }
  void reset() {
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The log's lines without their CR LF.
std::vector<std::string> logLines(const LogView& view) {
  std::vector<std::string> lines;
  std::string_view text = view.log().text();
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

TEST(ServerEndToEnd, RelaysBetweenTwoClientsWithExactRecordsAndLog) {
  platform::takeShownMessages();
  ServerWindow server(0);
  server.log_view().set_echo(nullptr);
  ASSERT_TRUE(server.is_listening());
  const std::uint16_t port = server.listening_port();

  PlainClient alice(port);
  ASSERT_TRUE(alice.connected());
  EXPECT_EQ(alice.read(19), "KPlease login.\0\0\0\0\0"s);
  alice.send("Halice");
  EXPECT_EQ(alice.read(31), "LWelcome to my world, alice!\0\0\0"s);

  PlainClient bob(port);
  EXPECT_EQ(bob.read(19), "KPlease login.\0\0\0\0\0"s);
  bob.send("  Hbob  ");
  EXPECT_EQ(bob.read(27), "LWelcome to my world, bob!\0"s);

  alice.send("W");
  EXPECT_EQ(alice.read(11), "Ialice bob\0"s);
  alice.send("Ubob Hello");
  EXPECT_EQ(bob.read(15), "Dalice Hello\0\0\0"s);
  EXPECT_EQ(alice.read(27), "CForwarding data to: bob\0\0\0"s);
  alice.send("Ucarol hi");
  EXPECT_EQ(alice.read(39), "ERecipient carol not found - ignored\0\0\0"s);

  // A reset is reported, then the connection is closed as if in order: bob leaves the list.
  bob.reset();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return server.network().core().connections().size() == 1; }, 5000));
  alice.send("W");
  EXPECT_EQ(alice.read(7), "Ialice\0"s);

  alice.send("B");
  EXPECT_EQ(alice.read(35), "TGoodbye, alice, have a nice day!\0\0"s);
  EXPECT_TRUE(alice.closedByServer());

  const std::vector<std::string> expected = {
      "Accepted client connection",
      "Halice",
      "Logged in new user: alice",
      "Accepted client connection",
      "Hbob",
      "Logged in new user: bob",
      "W",
      "Ubob Hello",
      "Upload started: Sender: alice, Recipient: bob",
      "Forwarding data to: bob",
      "Ucarol hi",
      "Recipient carol not found - ignored",
      "Socket close request",
      "W",
      "B",
      "Logged out user: alice",
  };
  EXPECT_EQ(logLines(server.log_view()), expected);

  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "KOVEN Relay Server - Winsock error");
  EXPECT_EQ(shown[0].text,
            "wsaAsyncEventErr:  32 failed: 10054: WSAECONNRESET: Connection reset by peer");
}

// A logged-in client that never reads while another floods it: the server closes it once its
// queue is full, says so in the log, and other clients are served all along.
TEST(ServerEndToEnd, AReaderThatNeverReadsIsClosedWhileOthersGoOn) {
  ServerWindow server(0);
  server.log_view().set_echo(nullptr);
  const std::uint16_t port = server.listening_port();
  PlainClient alice(port), bob(port), carol(port), dave(port);
  for (auto [client, name] : {std::pair{&alice, "alice"}, std::pair{&bob, "bob"},
                              std::pair{&carol, "carol"}, std::pair{&dave, "dave"}}) {
    ASSERT_EQ(client->read(19).size(), 19u);
    client->send("H"s + name);
    const std::string welcome = "LWelcome to my world, "s + name + "!";
    ASSERT_EQ(client->read((welcome.size() + 1) | 3).substr(0, welcome.size()), welcome);
  }

  const std::string flood = "Ubob " + std::string(1000, 'f');
  const std::string pong = "Dcarol ping\0\0\0\0"s;
  const std::string closed_line = "Send queue over limit - closed user: bob";
  auto bob_closed = [&] {
    const auto lines = logLines(server.log_view());
    return std::find(lines.begin(), lines.end(), closed_line) != lines.end();
  };
  std::size_t flooded = 0;
  for (int round = 0; round < 2000 && !bob_closed(); ++round) {
    for (int i = 0; i < 20; ++i) {
      if (::send(alice.fd(), flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
        flooded += flood.size();
      }
      QCoreApplication::processEvents();
    }
    char drain[65536];
    while (::recv(alice.fd(), drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    if (round % 50 == 0) {  // the other pair still gets through
      carol.send("Udave ping");
      ASSERT_EQ(dave.read(pong.size()), pong) << "round " << round;
      ASSERT_EQ(carol.read(27), "CForwarding data to: dave\0\0"s.substr(0, 27));
    }
  }
  ASSERT_TRUE(bob_closed()) << flooded << " bytes sent to bob";
  EXPECT_EQ(server.network().core().find_by_name("bob"), nullptr);
  carol.send("Udave ping");
  EXPECT_EQ(dave.read(pong.size()), pong);
}

// A connection whose socket the system will not watch is closed at once, with a line in the log
// and no box, while the others go on.
TEST(ServerEvents, AConnectionThatCannotBeWatchedIsClosedWithALogLine) {
  platform::takeShownMessages();
  ServerWindow server(0);
  server.log_view().set_echo(nullptr);
  PlainClient alice(server.listening_port());
  ASSERT_EQ(alice.read(19), "KPlease login.\0\0\0\0\0"s);
  alice.send("Halice");
  ASSERT_EQ(alice.read(31).size(), 31u);
  const Socket socket = server.network().core().connections().front().socket;

  server.network().on_socket_event({socket, platform::FD_CLOSE, platform::WATCH_REFUSED});
  EXPECT_TRUE(server.network().core().connections().empty());
  EXPECT_TRUE(alice.closedByServer());
  EXPECT_EQ(logLines(server.log_view()).back(),
            "Connection could not be watched - closed user: alice");
  QCoreApplication::processEvents();
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST(ServerEvents, EventsForSocketsWithoutAConnectionDoNothing) {
  ServerWindow server(0);
  server.log_view().set_echo(nullptr);
  platform::takeShownMessages();
  for (const std::uint16_t event :
       {platform::FD_READ, platform::FD_CLOSE, platform::FD_WRITE, std::uint16_t{4}}) {
    server.network().on_socket_event({999, event, 0});
  }
  EXPECT_TRUE(server.log_view().log().text().empty());
  EXPECT_TRUE(platform::takeShownMessages().empty());

  // An event with an error is reported under its number whatever its socket; nothing else.
  server.network().on_socket_event({999, platform::FD_CLOSE, platform::WSAECONNRESET});
  EXPECT_TRUE(platform::takeShownMessages().empty());  // never inside the event
  QCoreApplication::processEvents();
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "wsaAsyncEventErr:  32 failed: 10054: WSAECONNRESET: Connection reset by peer");
  EXPECT_TRUE(server.log_view().log().text().empty());
}

}  // namespace
}  // namespace relay
