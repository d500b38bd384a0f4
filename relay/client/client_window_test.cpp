// The client window on its own: how it starts, and how a connection that cannot be made is
// reported and can be tried again.

#include "relay/client/client_window.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "platform/desktop/access_checks.h"
#include "platform/desktop/message_box.h"
#include "platform/desktop/save_dialog.h"
#include "relay/client/client_gui_test_support.h"
#include "relay/shared/wire.h"

namespace relay::client {
namespace {

using testing::answer_next_dialog;
using ::testing::ElementsAre;
using testing::enabled_items;
using testing::log_lines;

// A loopback port where nobody listens: bound once for a number, then given up.
std::uint16_t unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed sin_port asks the kernel to pick a free port when bind runs, and getsockname reads
  // the choice back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // getsockname reads this as the room available and overwrites it with the length used, so it
  // must be set before the call.
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  // The port is stored in network order, while ClientWindow takes host order. Port 40000 is the
  // bytes 9C 40, which a little-endian machine would read unconverted as 16540.
  return ntohs(address.sin_port);
}

// Accepts the address already in the Connect dialog by pressing Return in its field. The answer
// must be set up before the trigger, because the dialog opens and ends inside trigger().
void confirm_connect(ClientWindow& window) {
  answer_next_dialog([](QDialog& d) {
    QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("serverAddress")), Qt::Key_Return);
  });
  window.action(MenuItem::Connect)->trigger();
}

TEST(RelayClientWindow, StartsNotLoggedInWithOnlyConnectSaveAsAndExit) {
  ClientWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), "KOVEN Relay Client - Not Logged In");
  EXPECT_EQ(window.size(), QSize(392, 473));  // 400 x 500 with frame and caption
  EXPECT_EQ(platform::unnamedControls(&window), QStringList());
  EXPECT_EQ(window.log_view().accessibleName(), "Log");
  EXPECT_EQ(window.user_list()->accessibleName(), "Users");
  EXPECT_EQ(window.chat_line().recipient_field()->accessibleName(), "Recipient");
  EXPECT_EQ(window.chat_line().message_field()->accessibleName(), "Message");
  // Tab goes from the log to the users, the recipient and the message, and round again.
  QWidget* const order[] = {&window.log_view(), window.user_list(),
                            window.chat_line().recipient_field(),
                            window.chat_line().message_field(), &window.log_view()};
  // The log stands at both ends of the array, so its five entries give four steps and the last one
  // proves that the chain closes.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    // Qt's focus chain also holds widgets that Tab passes over, such as containers, so those are
    // skipped before comparing.
    QWidget* next = order[i]->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    EXPECT_EQ(next, order[i + 1]) << i;
  }
  // Nothing to type into before the server has welcomed the user.
  EXPECT_FALSE(window.chat_line().isEnabled());
  EXPECT_FALSE(window.user_list()->isEnabled());

  const QList<QAction*> menus = window.menuBar()->actions();
  // An assertion that ends the test on failure, since front() and back() below need a list that is
  // not empty.
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus.front()->text(), "&File");
  EXPECT_EQ(menus.back()->text(), "&View");
  ASSERT_EQ(menus.back()->menu()->actions().size(), 1);
  EXPECT_EQ(menus.back()->menu()->actions().front(), window.time_stamps_action());
  EXPECT_EQ(window.time_stamps_action()->text(), "&Time Stamps");
  EXPECT_EQ(window.time_stamps_action()->data().toInt(), 208);
  EXPECT_FALSE(window.time_stamps_action()->isChecked());
  std::vector<std::string> items;
  for (QAction* action : menus.front()->menu()->actions()) {
    // Each entry pairs the command id carried as the action's data with its text, so a changed id,
    // label or position fails the comparison.
    items.push_back(action->isSeparator() ? "-"
                                          : std::to_string(action->data().toInt()) + " " +
                                                action->text().toStdString());
  }
  EXPECT_THAT(items, ElementsAre("200 &Connect", "201 &Log In", "202 &Who", "203 &Send",
                                 "204 Log &Out", "-", "207 &Notifications", "-", "205 Sa&ve As",
                                 "-", "206 E&xit"));
  EXPECT_EQ(enabled_items(window), (std::set<std::string>{"&Connect", "Sa&ve As", "E&xit"}));
}

TEST(RelayClientWindow, ControlsStayLegibleOnADarkDesktop) {
  // The palette belongs to the whole application, so it is kept here and put back for the tests
  // that follow.
  const QPalette light = QApplication::palette();
  QApplication::setPalette(platform::darkDesktopPalette());
  {
    // The inner scope destroys the window while the dark palette is still set. The check below
    // does not end the test on failure, so the palette is restored either way.
    ClientWindow window;
    window.show();
    EXPECT_EQ(platform::illegibleColours(&window), QStringList());
  }
  QApplication::setPalette(light);
}

TEST(RelayClientWindow, RefusedConnectionIsReportedAndConnectCanBeTriedAgain) {
  const std::uint16_t port = unused_port();
  ClientWindow window(port);
  window.log_view().set_echo(nullptr);
  window.show();
  // Taking the boxes empties the store they are recorded in, so whatever was shown earlier is not
  // counted as this connection's warning.
  platform::takeShownMessages();

  // In Winsock's numbering event 16 is FD_CONNECT and 10061 is the refusal, so the box reports the
  // failed connect event itself.
  const std::string refused =
      "wsaAsyncEventErr:  16 failed: 10061: WSAECONNREFUSED: Connection refused";
  // The second round uses the same window, which shows that a failure leaves no state behind that
  // would block or alter another attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    confirm_connect(window);
    std::vector<platform::ShownMessage> shown;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      // The predicate runs repeatedly and each call empties the store, so the boxes are moved to a
      // list that outlives the call.
      for (platform::ShownMessage& m : platform::takeShownMessages()) shown.push_back(m);
      return !shown.empty();
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(shown[0].caption, "KOVEN Relay Client - Not Logged In - Winsock error");
    EXPECT_EQ(shown[0].text, refused);
    EXPECT_EQ(enabled_items(window), (std::set<std::string>{"&Connect", "Sa&ve As", "E&xit"}));
  }
  const std::string failed =
      "Could not connect to 127.0.0.1 port " + std::to_string(port) + ": Connection refused";
  // Both attempts write to one log, hence four lines. The port appears only here, not in the
  // warning box.
  EXPECT_THAT(log_lines(window), ElementsAre("Connection host addr: 127.0.0.1", failed,
                                             "Connection host addr: 127.0.0.1", failed));
}

// A secure connection goes to the TLS port, and the log names that port, not the plain one.
TEST(RelayClientWindow, ARefusedSecureConnectionNamesTheTlsPort) {
  // The dialog's fields are remembered in the settings file, so a temporary one keeps the ticked
  // box away from the default settings that other tests start with.
  const QTemporaryDir folder;
  const std::uint16_t plain = unused_port();
  const std::uint16_t tls = unused_port();
  ClientWindow window(plain, nullptr, folder.filePath(QStringLiteral("relayclient.conf")), tls);
  window.log_view().set_echo(nullptr);
  window.show();
  platform::takeShownMessages();
  answer_next_dialog([](QDialog& d) {
    // The box is ticked before Return is pressed, because Return confirms the dialog with the
    // choices as they then stand.
    d.findChild<QCheckBox*>(QStringLiteral("secureConnection"))->setChecked(true);
    QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("serverAddress")), Qt::Key_Return);
  });
  window.action(MenuItem::Connect)->trigger();
  // The window swaps in the TLS port only when it connects, so this line shows that the message
  // follows the port really tried.
  const std::string failed =
      "Could not connect to 127.0.0.1 port " + std::to_string(tls) + ": Connection refused";
  EXPECT_TRUE(QTest::qWaitFor([&] {
    platform::takeShownMessages();
    const auto lines = log_lines(window);
    return std::find(lines.begin(), lines.end(), failed) != lines.end();
  })) << ::testing::PrintToString(log_lines(window));
}

TEST(RelayClientWindow, ResetByTheServerIsReportedThenTheConnectionIsLost) {
  // A stand-in server on a raw socket that greets the client and then resets the connection.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

  ClientWindow window(ntohs(address.sin_port));
  window.log_view().set_echo(nullptr);
  window.show();
  platform::takeShownMessages();
  confirm_connect(window);
  int peer = -1;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Until the connection arrives accept returns -1 at once, and qWaitFor runs the event loop
    // before asking again.
    peer = ::accept(listener, nullptr, nullptr);
    return peer >= 0;
  }));
  const std::string greeting = build_record(REC_SERVER_CONNECTED, {}, "Please login.");
  ASSERT_EQ(::send(peer, greeting.data(), greeting.size(), 0),
            static_cast<ssize_t>(greeting.size()));
  // Log In becoming enabled proves that the greeting was read. A reset sent sooner could discard
  // it unread and change the log expected below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.action(MenuItem::LogIn)->isEnabled(); }));

  // Lingering switched on with a time of zero makes close send a reset instead of the usual
  // orderly end of the stream.
  const linger reset{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(peer);
  ::close(listener);
  std::vector<platform::ShownMessage> shown;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (platform::ShownMessage& m : platform::takeShownMessages()) shown.push_back(m);
    return !shown.empty();
  }));
  EXPECT_EQ(shown[0].text,
            "wsaAsyncEventErr:  32 failed: 10054: WSAECONNRESET: Connection reset by peer");
  EXPECT_THAT(log_lines(window),
              ElementsAre("Connection host addr: 127.0.0.1", "Server connected: Please login.",
                          "Socket close request", "Connection closed: Connection reset by peer"));
  EXPECT_EQ(enabled_items(window), (std::set<std::string>{"&Connect", "Sa&ve As", "E&xit"}));
  // The lost socket must be forgotten as well as closed, or later events and sends could still
  // refer to it.
  EXPECT_EQ(window.client().state().current_socket, NO_SOCKET);
}

// Names go to the system's resolver while the window runs on: localhost from the hosts file is
// connected to (here a port where nothing listens, so the attempt is refused), a name that does
// not resolve is refused as an invalid address.
TEST(RelayClientWindow, HostNamesAreLookedUp) {
  // A port of loopback that is taken but not listening: a connection to it is refused.
  const int reserved = ::socket(AF_INET, SOCK_STREAM, 0);
  // This socket stays bound until both cases are done, so no other program can take the port and
  // start listening on it meanwhile.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(reserved, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(reserved, reinterpret_cast<sockaddr*>(&address), &length);

  struct Case {
    const char* typed;
    const char* box;
    const char* reason;
  };
  // The first name resolves and fails at the connect; the second fails before any connect, so its
  // box carries code 0. The top-level domain "invalid" is reserved and never resolves.
  const Case cases[] = {
      {"localhost", "wsaAsyncEventErr:  16 failed: 10061: WSAECONNREFUSED", "Connection refused"},
      {"nosuch.invalid", "Invalid host address failed: 0: [0] No Error", "Host name not found"},
  };
  for (const Case& c : cases) {
    // A new window for each case starts with an empty log, so exactly two lines are expected each
    // time.
    ClientWindow window(ntohs(address.sin_port));
    window.log_view().set_echo(nullptr);
    window.show();
    platform::takeShownMessages();
    answer_next_dialog([&c](QDialog& d) {
      auto* edit = d.findChild<QLineEdit*>(QStringLiteral("serverAddress"));
      edit->setText(QString::fromLatin1(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    window.action(MenuItem::Connect)->trigger();
    std::vector<platform::ShownMessage> shown;
    // The wait is 30 seconds, well above Qt's default of five, because the system's resolver may
    // be slow to give up on a name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          shown = platform::takeShownMessages();
          return !shown.empty();
        },
        30000))
        << c.typed;
    EXPECT_THAT(shown[0].text, ::testing::StartsWith(c.box)) << c.typed;
    // The log shows the name as typed, not the address it resolved to.
    EXPECT_THAT(log_lines(window),
                ElementsAre(std::string("Connection host addr: ") + c.typed,
                            std::string("Could not connect to ") + c.typed + " port " +
                                std::to_string(ntohs(address.sin_port)) + ": " + c.reason));
  }
  ::close(reserved);
}

// View > Time Stamps puts the time before each line, and the next start remembers it.
TEST(RelayClientWindow, TimeStampsAreShownAndRemembered) {
  {
    ClientWindow window(unused_port());
    window.log_view().set_echo(nullptr);
    window.show();
    confirm_connect(window);
    window.log_view().refresh();
    ASSERT_GE(window.log_view().line_count(), 1);
    EXPECT_EQ(window.log_view().line_text(0), "Connection host addr: 127.0.0.1");
    // The line was logged before the switch, so this also checks that stamps appear on lines
    // already in the log.
    window.time_stamps_action()->trigger();
    EXPECT_THAT(window.log_view().line_text(0).toStdString(),
                ::testing::MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] Connection host addr: "
                                        "127\\.0\\.0\\.1"));
    platform::takeShownMessages();
  }
  // The first window is gone by now, so the setting can only have come from the settings file that
  // both use by default.
  ClientWindow next;
  EXPECT_TRUE(next.time_stamps_action()->isChecked());
  EXPECT_TRUE(next.log_view().time_stamps());
  // Switching it off again restores the stored default, which the start-up test expects to find
  // unchecked.
  next.time_stamps_action()->trigger();
  // Read through a separate ClientSettings while the window is still open, so the change must be
  // stored when the item is toggled, not on closing.
  EXPECT_FALSE(ClientSettings().values().time_stamps);
}

TEST(RelayClientWindow, ClosingWithADialogOpenCancelsIt) {
  ClientWindow window;
  window.log_view().set_echo(nullptr);
  window.show();
  // As a termination signal does: the window closes from the event loop under the dialog.
  answer_next_dialog([&window](QDialog&) { window.close(); });
  // trigger() returns once the close has ended the dialog, so the checks below see the window
  // after it was shut.
  window.action(MenuItem::Connect)->trigger();
  EXPECT_FALSE(window.isVisible());
  // An accepted address would have logged a "Connection host addr" line; an empty log shows that
  // the dialog counted as cancelled.
  EXPECT_TRUE(log_lines(window).empty());
  EXPECT_EQ(window.client().state().current_socket, NO_SOCKET);
}

TEST(RelayClientWindow, SaveAsWritesTheLogIntoANewFile) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("client"));
  // The provider stands in for the save dialog and holds path by reference. It is cleared right
  // after use, before an assertion can leave the test with it still installed.
  platform::setSaveFileNameProvider([&](const platform::SaveRequest&) { return path; });
  ClientWindow window(unused_port());
  window.log_view().set_echo(nullptr);
  window.show();
  confirm_connect(window);
  window.save_as_action()->trigger();
  platform::setSaveFileNameProvider({});

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The saved lines end in CR LF. The refusal is missing because its socket event is handled
  // later, from the event loop.
  EXPECT_EQ(file.readAll().toStdString(), "Connection host addr: 127.0.0.1\r\n");
  // A widget has focus only in an active window, so the focus is checked only where the desktop
  // made this window active.
  EXPECT_TRUE(window.log_view().hasFocus() || !window.isActiveWindow());
  platform::takeShownMessages();
}

}  // namespace
}  // namespace relay::client
