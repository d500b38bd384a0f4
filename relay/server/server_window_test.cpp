/*
 * Drives a ServerWindow with plain client sockets and checks its layout, bind failures, served
 * addresses, exit, saving and session log. Client and server share one thread, so the server
 * accepts and answers only while a test turns the event loop, mostly through QTest::qWaitFor.
 * Boxes are collected rather than clicked: takeShownMessages hands over those shown since its last
 * call, so a test that expects boxes must take them before causing the next ones.
 */
#include "relay/server/server_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/desktop/access_checks.h"
#include "platform/desktop/message_box.h"
#include "platform/desktop/save_dialog.h"
#include "platform/net/socket_calls.h"

namespace relay {
namespace {

// A blocking client, on the IPv4 loopback address unless told; returns -1 when nobody accepts
// the connection.
int connectTo(std::uint16_t port, platform::SocketAddress host = {INADDR_LOOPBACK, 0}) {
  // The port argument replaces whatever port the address carries; the address itself picks the
  // socket family, so one helper serves IPv4 and IPv6.
  host.port = port;
  const platform::socket_calls::RawAddress raw = platform::socket_calls::toSockaddr(host);
  const int fd = ::socket(raw.storage.ss_family, SOCK_STREAM, 0);
  if (::connect(fd, raw.get(), raw.length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits in the event loop, so the server can answer, until `count` bytes have come.
std::string receiveBytes(int fd, std::size_t count) {
  std::string got;
  (void)QTest::qWaitFor(
      [&] {
        char buffer[256];
        // MSG_DONTWAIT keeps recv from blocking the thread the server needs; -1 for "nothing yet"
        // just leads to another round. The size is capped at what is still missing, so bytes past
        // `count` stay in the socket for a later read.
        const ssize_t n =
            ::recv(fd, buffer, std::min(sizeof buffer, count - got.size()), MSG_DONTWAIT);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        // Zero means the peer has closed, so no more can come. Then, or after 5 seconds, the
        // caller gets a shorter string and has to check its size.
        return got.size() == count || n == 0;
      },
      5000);
  return got;
}

// Binary mode keeps CR LF as written, which the log comparisons depend on. A file that can't be
// opened reads as an empty string.
std::string readFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own listening window, built before SetUp runs.
class ServerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops boxes left over from an earlier test, so that counts start from none.
    platform::takeShownMessages();
    window.log_view().set_echo(nullptr);
    ASSERT_TRUE(window.is_listening());
  }
  // The provider set by a test may capture its local variables by reference, so it must not
  // outlive the test.
  void TearDown() override { platform::setSaveFileNameProvider({}); }

  // Connects one client and waits until the server has logged it.
  int acceptedClient() {
    const int fd = connectTo(window.listening_port());
    // Reading the count after connecting is still early enough: the kernel completes the
    // connection by itself, and the server logs it only once qWaitFor runs the event loop.
    const std::uint64_t before = window.log_view().log().appended_count();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.log_view().log().appended_count() > before; }, 5000));
    return fd;
  }

  ServerWindow window{0};
};

TEST_F(ServerWindowTest, WindowHasItsTitleMenuAndALogFillingTheClientArea) {
  EXPECT_EQ(window.windowTitle(), "KOVEN Relay Server");
  // The frame takes 400 - 392 = 8 pixels of width, and frame and caption together 500 - 473 = 27
  // of height.
  EXPECT_EQ(window.size(), QSize(392, 473));  // 400 x 500 with frame and caption
  const QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), "&File");
  const QList<QAction*> items = menus[0]->menu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "&Save As");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), "E&xit");

  EXPECT_EQ(window.centralWidget(), &window.log_view());
  EXPECT_EQ(platform::unnamedControls(&window), QStringList());
  EXPECT_EQ(window.log_view().accessibleName(), "Log");
  window.show();
  window.resize(520, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.log_view().geometry(), window.centralWidget()->geometry());
  // The log view follows the resize to the full width, with no margin left at the sides.
  EXPECT_EQ(window.log_view().width(), 520);
}

// A second server on the same port, and a server asked to listen on an address that is not the
// machine's (192.0.2.1 is set aside for documentation), both fail at the bind and stop.
TEST_F(ServerWindowTest, ServerThatCannotBindReportsTheStepAndStops) {
  struct Case {
    std::uint16_t port;
    platform::SocketAddress address;
    const char* reason;
  };
  const Case cases[] = {
      {window.listening_port(), {}, "Bind failed: 10048: WSAEADDRINUSE: Address already in use"},
      {0, {0xC0000201, 0}, "Bind failed: 10049: WSAEADDRNOTAVAIL: Can't assign requested address"},
      {0, *platform::parseIpv6Address("2001:db8::1"),
       "Bind failed: 10049: WSAEADDRNOTAVAIL: Can't assign requested address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ServerWindow second(c.port, c.address);
    EXPECT_FALSE(second.is_listening());
    // No event loop has to run first: the constructor shows its reports itself when listening
    // fails.
    const auto shown = platform::takeShownMessages();
    // One failure gives two boxes in a fixed order: the socket error with its code, then the plain
    // warning that names the step that failed.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "KOVEN Relay Server - Winsock error");
    EXPECT_EQ(shown[0].text, c.reason);
    EXPECT_EQ(shown[1].kind, platform::MessageKind::Warning);
    EXPECT_EQ(shown[1].caption, "KOVEN Relay Server");
    EXPECT_EQ(shown[1].text, "Failed initListen");
    EXPECT_TRUE(second.log_view().log().text().empty());
  }
}

// Listening on one address serves its clients only; "::" serves both families at once.
TEST_F(ServerWindowTest, ServerListensOnTheAddressAndFamiliesItIsGiven) {
  const platform::SocketAddress ipv4 = {INADDR_LOOPBACK, 0};
  // This is 127.0.0.2. Linux takes it as a loopback address too, so a refusal there means that
  // nobody listens on it, not that it can't be reached.
  const platform::SocketAddress other_ipv4 = {INADDR_LOOPBACK + 1, 0};
  const platform::SocketAddress ipv6 = *platform::parseIpv6Address("::1");
  struct Case {
    const char* listen;
    std::vector<platform::SocketAddress> served;
    std::vector<platform::SocketAddress> refused;
  };
  const Case cases[] = {
      {"127.0.0.1", {ipv4}, {other_ipv4, ipv6}},
      {"::1", {ipv6}, {ipv4}},
      {"::", {ipv6, ipv4, other_ipv4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listen);
    const platform::SocketAddress listen = platform::parseDottedAddress(c.listen)
                                               ? platform::SocketAddress{INADDR_LOOPBACK, 0}
                                               : *platform::parseIpv6Address(c.listen);
    ServerWindow server(0, listen);
    ASSERT_TRUE(server.is_listening());
    server.log_view().set_echo(nullptr);
    const std::uint16_t port = server.listening_port();
    for (const platform::SocketAddress& client_address : c.refused) {
      const int other = connectTo(port, client_address);
      EXPECT_EQ(other, -1) << platform::addressText(client_address);
      if (other >= 0) ::close(other);
    }
    for (const platform::SocketAddress& client_address : c.served) {
      const int client = connectTo(port, client_address);
      ASSERT_GE(client, 0) << platform::addressText(client_address);
      // A successful connect proves only that the kernel queued the client. These bytes come
      // without the client having sent anything, so they show that the server took it on.
      EXPECT_EQ(receiveBytes(client, 19).size(), 19u);
      ::close(client);
    }
  }
}

TEST_F(ServerWindowTest, ExitClosesEveryConnectionWithoutAWordAndStopsListening) {
  const std::uint16_t port = window.listening_port();
  const int client = acceptedClient();
  // Empties the socket first, so that the recv after the exit can see only what closing caused.
  ASSERT_EQ(receiveBytes(client, 19).size(), 19u);

  window.show();
  window.exit_action()->trigger();
  EXPECT_FALSE(window.isVisible());
  char byte;
  // This blocking read needs no event loop, since the exit action has closed the connections
  // before trigger returns. A reset would give -1 and a farewell byte 1.
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);  // closed in order, nothing sent
  ::close(client);
  EXPECT_EQ(connectTo(port), -1);
  // The window is closed but not destroyed, so its network can still be asked.
  EXPECT_TRUE(window.network().core().connections().empty());
}

TEST_F(ServerWindowTest, SaveAsWritesTheLogIntoANewFileAndWarnsOnAnExistingOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("server.log");
  // Answers both saves with the same path: the first finds no file there, the second finds the one
  // just written.
  platform::setSaveFileNameProvider(
      [&](const platform::SaveRequest&) { return std::optional<QString>(path); });
  const int client = acceptedClient();

  window.show();
  window.save_as_action()->trigger();
  EXPECT_EQ(readFile(path), "Accepted client connection\r\n");
  EXPECT_TRUE(platform::takeShownMessages().empty());

  ::send(client, "W", 1, 0);
  // The log must hold a second line before saving again; otherwise an overwritten file would look
  // the same as an untouched one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.log_view().log().appended_count() == 2; }, 5000));
  window.save_as_action()->trigger();
  EXPECT_EQ(readFile(path), "Accepted client connection\r\n");  // left as it was
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("already exists"), std::string::npos);
  ::close(client);
}

// Renders the window with a few log lines for the documentation when asked to.
// A short session as the window shows it; with KIT_SCREENSHOT_DIR set, also the README picture.
TEST_F(ServerWindowTest, ShowsASessionLineByLine) {
  const int alice = acceptedClient();
  const int bob = acceptedClient();
  const auto say = [&](int fd, const char* bytes) {
    // Waits for the message's own line and at least one after it, so that lines from the two
    // clients don't mix. "W" logs only itself, so its wait runs the full 2 seconds and the session
    // then goes on.
    const std::uint64_t before = window.log_view().log().appended_count();
    ::send(fd, bytes, std::strlen(bytes), 0);
    (void)QTest::qWaitFor([&] { return window.log_view().log().appended_count() > before + 1; },
                          2000);
  };
  say(alice, "Halice");
  say(bob, "Hbob");
  say(alice, "W");
  say(alice, "Ubob Hello, bob!");
  say(bob, "B");
  window.show();
  QCoreApplication::processEvents();
  const QStringList expected = {"Accepted client connection",
                                "Accepted client connection",
                                "Halice",
                                "Logged in new user: alice",
                                "Hbob",
                                "Logged in new user: bob",
                                "W",
                                "Ubob Hello, bob!",
                                "Upload started: Sender: alice, Recipient: bob",
                                "Forwarding data to: bob",
                                "B",
                                "Logged out user: bob"};
  // The view shows new lines at its next refresh, not at once.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window.log_view().line_count() >= expected.size(); }, 2000));
  std::vector<std::string> shown;
  // The smaller count bounds the loop: with lines missing, `shown` comes out short and the
  // comparison fails, instead of a line being read that isn't there.
  for (int i = 0; i < std::min(window.log_view().line_count(), static_cast<int>(expected.size()));
       ++i) {
    shown.push_back(window.log_view().line_text(i).toStdString());
  }
  std::vector<std::string> wanted;
  for (const QString& line : expected) wanted.push_back(line.toStdString());
  EXPECT_EQ(shown, wanted);
  const QImage picture = window.grab().toImage();
  // An image counts device pixels and the window logical ones, so this holds at a device pixel
  // ratio of 1.
  EXPECT_EQ(picture.size(), window.size());

  const QByteArray target = qgetenv("KIT_SCREENSHOT_DIR");
  // An unset variable reads as empty, so an ordinary run writes no file.
  if (!target.isEmpty()) {
    // mkpath also succeeds when the directory already exists, so the picture can be made again in
    // place.
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(target)));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(target) + "/relayserver.png"));
  }
  ::close(alice);
  ::close(bob);
}

}  // namespace
}  // namespace relay
