// Two client windows and a relay server in one event loop, over loopback TCP: the normal
// exchange with its exact log lines, titles and menus at each step, a message longer than one
// receive, messages of two senders arriving together, and the ends of a connection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/desktop/message_box.h"
#include "platform/net/tls_context.h"
#include "relay/client/client_gui_test_support.h"
#include "relay/client/client_window.h"
#include "relay/server/server_window.h"

namespace relay::client {
namespace {

using testing::answer_next_dialog;
using ::testing::ElementsAreArray;
using testing::enabled_items;
using testing::log_lines;
using Items = std::set<std::string>;
using Lines = std::vector<std::string>;

const Items kNotConnected = {"&Connect", "Sa&ve As", "E&xit"};
const Items kConnected = {"&Log In", "Sa&ve As", "E&xit"};
const Items kLoggedIn = {"&Who", "&Send", "Log &Out", "Sa&ve As", "E&xit"};

// Keeps the notifications a window shows, "summary | body".
class RecordingNotifier : public platform::DesktopNotifier {
 public:
  std::vector<QString> shown;
  void notify(const QString& summary, const QString& body) override {
    shown.push_back(summary + QStringLiteral(" | ") + body);
  }
};

// One user's client window, and how much of its log the test has looked at.
struct User {
  std::unique_ptr<ClientWindow> window;
  RecordingNotifier notifier;
  std::size_t seen = 0;
};

// How the clients reach the server: the address it listens on and the one they type, and
// whether they ask for a secure connection.
struct Transport {
  const char* name;
  platform::SocketAddress listen;
  const char* typed;
  bool tls = false;
};

void PrintTo(const Transport& transport, std::ostream* out) { *out << transport.name; }

const Transport kTransports[] = {
    {"ipv4", {}, "127.0.0.1"},
    {"ipv6", *platform::parseIpv6Address("::"), "::1"},
    {"tls", {}, "127.0.0.1", true},
};

class RelayClientEndToEnd : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.is_listening());
    server.log_view().set_echo(nullptr);
    if (GetParam().tls) {
      // The server's own certificate, which the users trust when asked.
      const std::string cert = files.filePath(QStringLiteral("cert.pem")).toStdString();
      const std::string key = files.filePath(QStringLiteral("key.pem")).toStdString();
      std::string why;
      ASSERT_TRUE(platform::makeSelfSignedPair(cert, key, "localhost", 0, 30, &why)) << why;
      tls = platform::TlsServerContext::load(cert, key, &why);
      ASSERT_NE(tls, nullptr) << why;
      ASSERT_TRUE(server.start_tls(0, GetParam().listen, *tls));
      platform::setQuestionAnswerer([](const QString&) { return true; });
    }
    server.show();
    for (User* user : {&alice, &bob}) open_window(*user);
    platform::takeShownMessages();
  }

  void TearDown() override { platform::setQuestionAnswerer({}); }

  void open_window(User& user) {
    user.window = std::make_unique<ClientWindow>(server.listening_port(), &user.notifier,
                                                 ClientSettings::default_path(),
                                                 server.tls_listening_port());
    user.window->log_view().set_echo(nullptr);
    user.window->show();
  }

  // Waits until the user's log has grown by the expected lines and the window shows `title`
  // and `items`, then checks that exactly those lines came.
  void expect_step(User& user, const Lines& lines, const std::string& title, const Items& items) {
    ClientWindow& w = *user.window;
    const bool settled = QTest::qWaitFor([&] {
      return log_lines(w).size() >= user.seen + lines.size() &&
             w.windowTitle().toStdString() == title && enabled_items(w) == items;
    });
    EXPECT_TRUE(settled);
    QTest::qWait(20);  // nothing more may follow
    const Lines all = log_lines(w);
    EXPECT_THAT(Lines(all.begin() + static_cast<long>(std::min(user.seen, all.size())), all.end()),
                ElementsAreArray(lines));
    EXPECT_EQ(w.windowTitle().toStdString(), title);
    EXPECT_EQ(enabled_items(w), items);
    user.seen = all.size();
  }

  static void choose(User& user, MenuItem item, std::function<void(QDialog&)> answer = {}) {
    if (answer) answer_next_dialog(std::move(answer));
    QAction* action = user.window->action(item);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
  }

  static void type_and_confirm(QDialog& dialog, const char* edit, const QString& text) {
    auto* line = dialog.findChild<QLineEdit*>(QLatin1String(edit));
    line->setText(text);
    QTest::keyClick(line, Qt::Key_Return);
  }

  void connect(User& user) {
    const std::string typed = GetParam().typed;
    const bool secure = GetParam().tls;
    choose(user, MenuItem::Connect, [typed, secure](QDialog& d) {
      d.findChild<QCheckBox*>(QStringLiteral("secureConnection"))->setChecked(secure);
      type_and_confirm(d, "serverAddress", QString::fromStdString(typed));
    });
    Lines lines = {"Connection host addr: " + typed};
    if (secure && !trusted) {
      lines.push_back("Asking whether to trust the certificate of " + typed + " (SHA-256 " +
                      tls->fingerprint() + ")");
      lines.push_back("Secure connection to " + typed + ": certificate trusted from now on");
      trusted = true;
      asked_to_trust = true;
    } else if (secure) {
      lines.push_back("Secure connection to " + typed + ": known certificate");
    }
    lines.push_back("Server connected: Please login.");
    expect_step(user, lines, "KOVEN Relay Client - Not Logged In", kConnected);
    if (asked_to_trust) {
      // The question shows as a warning box; it holds the fingerprint.
      const auto shown = platform::takeShownMessages();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].text.find(tls->fingerprint()), std::string::npos) << shown[0].text;
      asked_to_trust = false;
    }
  }

  void log_in(User& user, const std::string& name) {
    const QString typed = QString::fromStdString(name);
    choose(user, MenuItem::LogIn, [typed](QDialog& d) { type_and_confirm(d, "loginName", typed); });
    expect_step(user,
                {"Logging in as : " + name, "Login status: Welcome to my world, " + name + "!"},
                "KOVEN Relay Client - " + name, kLoggedIn);
  }

  void send(User& user, const QString& recipient, const QString& text) {
    choose(user, MenuItem::Send, [recipient, text](QDialog& d) {
      d.findChild<QLineEdit*>(QStringLiteral("recipient"))->setText(recipient);
      d.findChild<QPlainTextEdit*>(QStringLiteral("messageText"))->setPlainText(text);
      QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("recipient")), Qt::Key_Return);
    });
  }

  // Waits until the connection is over: the log has grown by `lines` and then the close report,
  // which can come more than once (the client's own close event and the socket's), so every
  // line after them must be that report too.
  void expect_closed(User& user, Lines lines, const Lines& after_close = {}) {
    lines.push_back("Socket close request");
    lines.insert(lines.end(), after_close.begin(), after_close.end());
    ClientWindow& w = *user.window;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return log_lines(w).size() >= user.seen + lines.size() &&
             w.windowTitle() == "KOVEN Relay Client - Not Logged In" &&
             enabled_items(w) == kNotConnected;
    }));
    QTest::qWait(50);
    const Lines all = log_lines(w);
    ASSERT_GE(all.size(), user.seen + lines.size());
    const auto first = all.begin() + static_cast<long>(user.seen);
    EXPECT_THAT(Lines(first, first + static_cast<long>(lines.size())), ElementsAreArray(lines));
    for (auto it = first + static_cast<long>(lines.size()); it != all.end(); ++it) {
      EXPECT_EQ(*it, "Socket close request");
    }
    EXPECT_EQ(enabled_items(w), kNotConnected);
    user.seen = all.size();
  }

  void log_out(User& user, const std::string& name) {
    choose(user, MenuItem::LogOut);
    expect_closed(
        user, {"Sending 'goodbye'", "Connection status: Goodbye, " + name + ", have a nice day!"});
  }

  ServerWindow server{0, GetParam().listen};
  QTemporaryDir files;
  std::unique_ptr<platform::TlsServerContext> tls;
  bool trusted = false;  // a user has trusted the server's certificate
  bool asked_to_trust = false;
  User alice;
  User bob;
};

// A text of more than two receives that passes the server unchanged: the server trims every
// chunk it reads, so no blank may stand at a chunk's edge.
QString long_text() {
  QString text;
  for (int i = 0; text.size() < 3000; ++i) text += QStringLiteral("word%1 ").arg(i);
  text = text.left(3000);
  for (int edge : {1018, 1019, 2042, 2043, 2999}) text[edge] = QLatin1Char('x');
  return text;
}

void save_screenshot(QWidget& window) {
  const QByteArray folder = qgetenv("KIT_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  window.grab().save(
      QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("relayclient.png")));
}

TEST_P(RelayClientEndToEnd, TwoUsersExchangeMessagesThroughTheServer) {
  connect(alice);
  connect(bob);
  log_in(alice, "alice");
  log_in(bob, "bob");

  choose(alice, MenuItem::Who);
  expect_step(alice, {"Submitting request for 'Who' list", "Server info: alice bob"},
              "KOVEN Relay Client - alice", kLoggedIn);

  send(alice, QStringLiteral("bob"), QStringLiteral("Hello, bob!\nSee you at noon."));
  expect_step(alice,
              {"Sending message to: bob", "To bob: Hello, bob!", "See you at noon.",
               "Forwarding data to: bob"},
              "KOVEN Relay Client - alice", kLoggedIn);
  // The line break travels as CR LF and shows as two lines of the log.
  expect_step(bob, {"Msg from alice: ", "Hello, bob!", "See you at noon.", "Msg end"},
              "KOVEN Relay Client - bob", kLoggedIn);

  const QString text = long_text();
  send(alice, QStringLiteral(" bob "), text);
  expect_step(alice,
              {"Sending message to: bob", "To bob: " + text.toStdString(),
               "Forwarding data to: bob"},
              "KOVEN Relay Client - alice", kLoggedIn);
  expect_step(bob, {"Msg from alice: ", text.toStdString(), "Msg end"}, "KOVEN Relay Client - bob",
              kLoggedIn);

  send(bob, QStringLiteral("alice"), QStringLiteral("Thanks!"));
  expect_step(bob, {"Sending message to: alice", "To alice: Thanks!", "Forwarding data to: alice"},
              "KOVEN Relay Client - bob", kLoggedIn);
  expect_step(alice, {"Msg from bob: ", "Thanks!", "Msg end"}, "KOVEN Relay Client - alice",
              kLoggedIn);

  log_out(alice, "alice");
  log_out(bob, "bob");
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// The chat line as a conversation uses it: once welcomed, the caret is in the message and stays
// there while lines arrive; Who fills the list of users, and a name chosen there (Enter or a
// click) is the recipient; Enter sends and empties the message, Ctrl+Enter starts a new line.
TEST_P(RelayClientEndToEnd, TwoUsersChatThroughTheChatLine) {
  for (User* user : {&alice, &bob}) connect(*user);
  log_in(alice, "alice");
  log_in(bob, "bob");
  for (User* user : {&alice, &bob}) {
    EXPECT_TRUE(user->window->chat_line().isEnabled());
    EXPECT_EQ(user->window->focusWidget(), user->window->chat_line().message_field());
  }
  QPlainTextEdit* alice_message = alice.window->chat_line().message_field();
  QPlainTextEdit* bob_message = bob.window->chat_line().message_field();

  choose(alice, MenuItem::Who);
  expect_step(alice, {"Submitting request for 'Who' list", "Server info: alice bob"},
              "KOVEN Relay Client - alice", kLoggedIn);
  QListWidget* users = alice.window->user_list();
  ASSERT_EQ(users->count(), 2);
  users->setFocus();
  users->setCurrentRow(1);
  QTest::keyClick(users, Qt::Key_Return);
  EXPECT_EQ(alice.window->chat_line().recipient_field()->text(), "bob");
  EXPECT_EQ(alice.window->focusWidget(), alice_message);

  QTest::keyClicks(alice_message, "Hello, bob!");
  QTest::keyClick(alice_message, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(alice_message, "Lunch at noon?");
  QTest::keyClick(alice_message, Qt::Key_Return);
  expect_step(alice,
              {"Sending message to: bob", "To bob: Hello, bob!", "Lunch at noon?",
               "Forwarding data to: bob"},
              "KOVEN Relay Client - alice", kLoggedIn);
  EXPECT_EQ(alice_message->toPlainText(), "");
  EXPECT_EQ(alice.window->chat_line().recipient_field()->text(), "bob");
  expect_step(bob, {"Msg from alice: ", "Hello, bob!", "Lunch at noon?", "Msg end"},
              "KOVEN Relay Client - bob", kLoggedIn);
  EXPECT_EQ(bob.window->focusWidget(), bob_message);

  // The sender of a message is offered in the list without a Who.
  QListWidget* bob_users = bob.window->user_list();
  ASSERT_EQ(bob_users->count(), 1);
  QListWidgetItem* sender = bob_users->item(0);
  EXPECT_EQ(sender->text(), "alice");
  QTest::mouseClick(bob_users->viewport(), Qt::LeftButton, {},
                    bob_users->visualItemRect(sender).center());
  EXPECT_EQ(bob.window->chat_line().recipient_field()->text(), "alice");
  QTest::keyClicks(bob_message, "Sure, see you there.");
  QTest::keyClick(bob_message, Qt::Key_Enter);
  expect_step(bob,
              {"Sending message to: alice", "To alice: Sure, see you there.",
               "Forwarding data to: alice"},
              "KOVEN Relay Client - bob", kLoggedIn);
  expect_step(alice, {"Msg from bob: ", "Sure, see you there.", "Msg end"},
              "KOVEN Relay Client - alice", kLoggedIn);
  EXPECT_EQ(alice.window->focusWidget(), alice_message);
  QTest::keyClicks(alice_message, "Great!");
  QTest::keyClick(alice_message, Qt::Key_Return);
  expect_step(alice, {"Sending message to: bob", "To bob: Great!", "Forwarding data to: bob"},
              "KOVEN Relay Client - alice", kLoggedIn);
  expect_step(bob, {"Msg from alice: ", "Great!", "Msg end"}, "KOVEN Relay Client - bob",
              kLoggedIn);
  QTest::keyClicks(alice_message, "Bring the slides");
  save_screenshot(*alice.window);

  // Log Out greys the line again.
  log_out(alice, "alice");
  EXPECT_FALSE(alice.window->chat_line().isEnabled());
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// A user that speaks the protocol from the test itself, so that several users' commands can be
// written at one moment, with no event handled in between.
class ProtocolUser {
 public:
  explicit ProtocolUser(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~ProtocolUser() { ::close(fd_); }
  ProtocolUser(const ProtocolUser&) = delete;
  ProtocolUser& operator=(const ProtocolUser&) = delete;

  bool connected() const { return connected_; }
  bool write(const std::string& command) {
    return ::send(fd_, command.data(), command.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(command.size());
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST_P(RelayClientEndToEnd, MessagesWrittenAtTheSameMomentShowEachUnderItsSender) {
  connect(bob);
  log_in(bob, "bob");
  ProtocolUser alice_user(server.listening_port());
  ProtocolUser carol_user(server.listening_port());
  ASSERT_TRUE(alice_user.connected() && carol_user.connected());
  ASSERT_TRUE(alice_user.write("Halice"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return server.log_view().log().text().find("Logged in new user: alice") != std::string::npos;
  }));
  ASSERT_TRUE(carol_user.write("Hcarol"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return server.log_view().log().text().find("Logged in new user: carol") != std::string::npos;
  }));

  // Each round both write at once; the server forwards the two messages to bob one right
  // behind the other, so they reach his client together.
  const std::string long_one = long_text().toStdString();
  const std::vector<std::pair<std::string, std::string>> rounds = {
      {"first from alice", "first from carol"},
      {long_one, "short from carol"},
      {"short from alice", long_one},
  };
  std::multiset<std::pair<std::string, std::string>> expected;
  for (const auto& [from_alice, from_carol] : rounds) {
    const std::size_t before = server.log_view().log().text().size();
    ASSERT_TRUE(alice_user.write("Ubob " + from_alice));
    ASSERT_TRUE(carol_user.write("Ubob " + from_carol));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const std::string_view log = server.log_view().log().text().substr(before);
      return log.find("Forwarding data to: bob") != log.rfind("Forwarding data to: bob");
    }));
    expected.insert({"alice", from_alice});
    expected.insert({"carol", from_carol});
  }

  // However the records were spread over bob's read events, every text stands right under the
  // line naming its sender.
  ClientWindow& w = *bob.window;
  const auto shown = [&] {
    std::multiset<std::pair<std::string, std::string>> messages;
    const Lines all = log_lines(w);
    Lines lines;
    for (auto it = all.begin() + static_cast<long>(bob.seen); it != all.end(); ++it) {
      if (*it != "Msg end") lines.push_back(*it);
    }
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
      const std::string& header = lines[i];
      if (!header.starts_with("Msg from ") || !header.ends_with(": ")) return messages;
      messages.insert({header.substr(9, header.size() - 11), lines[i + 1]});
    }
    return messages;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown().size() >= expected.size(); }));
  QTest::qWait(50);
  EXPECT_EQ(shown(), expected);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// A message reaching a window the user is not looking at is announced, its peer text plain;
// the user at the window that sent it sees nothing of the kind.
TEST_P(RelayClientEndToEnd, MessageToAWindowInTheBackgroundIsNotified) {
  for (User* user : {&alice, &bob}) connect(*user);
  log_in(alice, "alice");
  log_in(bob, "bob");
  alice.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(alice.window.get()));
  send(alice, QStringLiteral("bob"), QStringLiteral("<b>hi</b> & bye"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bob.notifier.shown.empty(); }, 3000));
  QTest::qWait(MessageAlerts::GATHER_MS);
  EXPECT_EQ(bob.notifier.shown, std::vector<QString>{QStringLiteral(
                                    "Message from alice | &lt;b&gt;hi&lt;/b&gt; &amp; bye")});
  EXPECT_TRUE(alice.notifier.shown.empty());
}

TEST_P(RelayClientEndToEnd, WarningsNameTheWindowTitle) {
  connect(alice);
  log_in(alice, "alice");
  send(alice, QStringLiteral("  "), QStringLiteral("hi"));
  send(alice, QStringLiteral("bob"), QStringLiteral("\n\n"));
  std::vector<platform::ShownMessage> shown;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (platform::ShownMessage& m : platform::takeShownMessages()) shown.push_back(m);
    return shown.size() >= 2;
  }));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "KOVEN Relay Client - alice");
  EXPECT_EQ(shown[0].text, "Recipient name missing");
  EXPECT_EQ(shown[1].caption, "KOVEN Relay Client - alice");
  EXPECT_EQ(shown[1].text, "Cannot send empty buffer message");
  expect_step(alice, {}, "KOVEN Relay Client - alice", kLoggedIn);
}

TEST_P(RelayClientEndToEnd, UnknownRecipientIsAServerError) {
  connect(alice);
  log_in(alice, "alice");
  send(alice, QStringLiteral("carol"), QStringLiteral("hi"));
  expect_step(alice,
              {"Sending message to: carol", "To carol: hi",
               "Server error: Recipient carol not found - ignored"},
              "KOVEN Relay Client - alice", kLoggedIn);
}

TEST_P(RelayClientEndToEnd, ServerGoingAwayLeavesTheClientReadyToConnectAgain) {
  connect(alice);
  log_in(alice, "alice");
  server.close();
  expect_closed(alice, {}, {"Connection closed by the server"});
}

TEST_P(RelayClientEndToEnd, ExitSaysNoGoodbye) {
  connect(alice);
  log_in(alice, "alice");
  const std::size_t before = server.log_view().log().text().size();
  alice.window->exit_action()->trigger();
  EXPECT_FALSE(alice.window->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return server.log_view().log().text().substr(before).find("Socket close request") !=
           std::string_view::npos;
  }));
  // The server read nothing from the client before its close: no goodbye command.
  EXPECT_EQ(server.log_view().log().text().substr(before), "Socket close request\r\n");
}

// A secure connection that cannot be trusted or made: the user is warned, the log says why, and
// the client is ready to connect again. Nothing is sent to a server that was not trusted.
TEST(RelayClientSecureConnection, RefusesWhatCannotBeTrustedWithAWarningAndALogLine) {
  struct Case {
    const char* what;
    int valid_from_days;
    int valid_to_days;
    bool authority;           // the server's certificate is one of the system's authorities
    bool plain_port;          // TLS asked of the plain port
    const char* known_print;  // already trusted for 127.0.0.1, or nullptr
    bool answer;              // to the question, if asked
    std::string reason;       // the log line
    std::string warning;      // a part of the warning
  };
  const Case cases[] = {
      {"changed certificate", 0, 30, false, false, "00:11", true,
       "The certificate of 127.0.0.1 has changed - connection refused",
       "Known SHA-256 fingerprint:\n00:11\nOffered now:\n"},
      {"out of its dates", -20, -10, false, false, nullptr, true,
       "The certificate of 127.0.0.1 is out of its dates - connection refused", "out of its dates"},
      {"another name", 0, 30, true, false, nullptr, true,
       "The certificate offered is not for 127.0.0.1 - connection refused", "not for 127.0.0.1"},
      {"not trusted when asked", 0, 30, false, false, nullptr, false,
       "Certificate of 127.0.0.1 not trusted - connection refused", ""},
      {"no TLS on that port", 0, 30, false, true, nullptr, true,
       "Secure connection to 127.0.0.1 failed: the server does not speak TLS 1.3",
       "does not speak TLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir files;
    const std::string cert = files.filePath(QStringLiteral("cert.pem")).toStdString();
    const std::string key = files.filePath(QStringLiteral("key.pem")).toStdString();
    std::string why;
    ASSERT_TRUE(platform::makeSelfSignedPair(cert, key, "localhost", c.valid_from_days,
                                             c.valid_to_days, &why))
        << why;
    const auto tls = platform::TlsServerContext::load(cert, key, &why);
    ASSERT_NE(tls, nullptr) << why;
    // The client's authorities are read when it first speaks TLS.
    if (c.authority) {
      ::setenv("SSL_CERT_FILE", cert.c_str(), 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
    ServerWindow server(0);
    server.log_view().set_echo(nullptr);
    ASSERT_TRUE(server.start_tls(0, {}, *tls));
    const QString settings = files.filePath(QStringLiteral("relayclient.conf"));
    if (c.known_print != nullptr) {
      KnownServers(KnownServers::beside_settings(settings)).remember("127.0.0.1", c.known_print);
    }
    platform::setQuestionAnswerer([&c](const QString&) { return c.answer; });
    RecordingNotifier notifier;
    ClientWindow window(server.listening_port(), &notifier, settings,
                        c.plain_port ? server.listening_port() : server.tls_listening_port());
    window.log_view().set_echo(nullptr);
    platform::takeShownMessages();
    answer_next_dialog([](QDialog& d) {
      d.findChild<QCheckBox*>(QStringLiteral("secureConnection"))->setChecked(true);
      auto* line = d.findChild<QLineEdit*>(QStringLiteral("serverAddress"));
      line->setText(QStringLiteral("127.0.0.1"));
      QTest::keyClick(line, Qt::Key_Return);
    });
    window.action(MenuItem::Connect)->trigger();
    std::vector<platform::ShownMessage> shown;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (platform::ShownMessage& m : platform::takeShownMessages()) shown.push_back(m);
      const Lines lines = log_lines(window);
      return !lines.empty() && lines.back() == "Socket close request";
    }));
    const Lines lines = log_lines(window);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.reason), lines.end())
        << ::testing::PrintToString(lines);
    if (c.answer) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].text.find(c.warning), std::string::npos) << shown[0].text;
    }
    EXPECT_EQ(enabled_items(window), kNotConnected);
    // The server never got as far as a greeting the client read, let alone a command.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Server connected: Please login."),
              lines.end());
    platform::setQuestionAnswerer({});
  }
  ::unsetenv("SSL_CERT_FILE");
}

INSTANTIATE_TEST_SUITE_P(Transports, RelayClientEndToEnd, ::testing::ValuesIn(kTransports),
                         [](const ::testing::TestParamInfo<Transport>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace relay::client
