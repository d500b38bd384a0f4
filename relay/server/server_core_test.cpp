#include "relay/server/server_core.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "relay/server/fake_server_platform.h"
#include "relay/shared/wire.h"

namespace relay {
namespace {

using namespace std::string_literals;
using Step = FakeServerPlatform::Step;
using Lines = std::vector<std::string>;
using Records = std::vector<std::string>;

// Sockets of the connections in the tests, accepted in this order.
constexpr Socket ALICE = 11;
constexpr Socket BOB = 12;
constexpr Socket CAROL = 13;

std::string record(char type, std::string_view body) {
  return build_record(type, std::nullopt, body);
}
std::string message(std::string_view sender, std::string_view body) {
  return build_record(REC_MESSAGE, sender, body);
}

// The core on scripted sockets, with shortcuts for the events.
struct Server {
  FakeServerPlatform platform;
  ServerCore core{platform};

  ConnectionRecord& accept(Socket socket) {
    core.handle_accept(socket, PeerAddress{});
    return *core.find_by_socket(socket);
  }
  // One readable event in which the given steps are waiting.
  void read(Socket socket, std::vector<Step> steps) {
    platform.script_receives(socket, std::move(steps));
    core.handle_read(*core.find_by_socket(socket));
  }
  void read(Socket socket, std::string chunk) { read(socket, {FakeServerPlatform::chunk(chunk)}); }
  void login(Socket socket, std::string name) { read(socket, "H" + name); }

  // The queued records for one socket, in queue order.
  Records queued_for(Socket socket) {
    Records records;
    const ConnectionRecord* connection = core.find_by_socket(socket);
    if (connection == nullptr) return records;  // closed: what was queued is gone
    for (std::string_view r : connection->outgoing.records()) {
      records.emplace_back(r);
    }
    return records;
  }
  // Forgets what is queued and logged so far, so a case sees only its own effects.
  void settle() {
    core.run_send_pass();
    platform.log_lines.clear();
    platform.sent.clear();
    platform.send_calls.clear();
  }
  bool is_open(Socket socket) { return core.find_by_socket(socket) != nullptr; }
  // ALICE logged in as 'alice' and BOB as 'bob', with what that queued and logged forgotten.
  void alice_and_bob() {
    accept(ALICE);
    accept(BOB);
    login(ALICE, "alice");
    login(BOB, "bob");
    settle();
  }
};

TEST(RelayServerCore, AcceptQueuesThePleaseLoginRecordAndLogs) {
  Server server;
  const ConnectionRecord& connection = server.accept(ALICE);
  EXPECT_EQ(server.queued_for(ALICE), Records{"KPlease login.\0\0\0\0\0"s});
  EXPECT_EQ(server.platform.log_lines, Lines{"Accepted client connection"});
  EXPECT_EQ(server.platform.scheduled_passes, 1);
  EXPECT_EQ(connection.logged_in, 0);
  EXPECT_EQ(connection.ending_mark, 'd');
  EXPECT_EQ(connection.login_name, "");
}

// One command from ALICE while BOB is logged in as 'bob'; ALICE has not logged in unless the
// case says so.
TEST(RelayServerCore, CommandsOfOneReceive) {
  struct Case {
    const char* what;
    std::string alice_login;  // logged in first when not empty
    std::string chunk;
    Records to_alice;
    Lines log;
  };
  const std::string name15 = "abcdefghijklmno";
  const std::string long_text(1000, 'n');
  const Case cases[] = {
      {"login", "", "Hal", {"LWelcome to my world, al!\0\0"s}, {"Hal", "Logged in new user: al"}},
      {"blanks around the login",
       "",
       " \t Hal  ",
       {record('L', "Welcome to my world, al!")},
       {"Hal", "Logged in new user: al"}},
      {"15-byte name",
       "",
       "H" + name15,
       {record('L', "Welcome to my world, " + name15 + "!")},
       {"H" + name15, "Logged in new user: " + name15}},
      {"16-byte name",
       "",
       "H" + name15 + "p",
       {"ELogin name invalid\0\0\0\0"s},
       {"H" + name15 + "p", "Invalid login name: " + name15 + "p"}},
      {"one-byte name",
       "",
       "Hx",
       {record('E', "Login name invalid\0"s)},
       {"Hx", "Invalid login name: x"}},
      {"name with a space",
       "",
       "Hal ice",
       {record('E', "Login name invalid\0"s)},
       {"Hal ice", "Invalid login name: al ice"}},
      {"empty name", "", "H", {record('E', "Login name invalid\0"s)}, {"H", "Invalid login name:"}},
      {"name taken, folded",
       "",
       "HBoB",
       {record('E', "Login name invalid\0"s)},
       {"HBoB", "Invalid login name: BoB"}},
      {"own name again",
       "al",
       "HAL",
       {record('E', "Login name invalid\0"s)},
       {"HAL", "Invalid login name: AL"}},
      {"long login text is logged whole",
       "",
       "H" + long_text,
       {record('E', "Login name invalid\0"s)},
       {"H" + long_text, "Invalid login name: " + long_text}},
      {"who with blanks first", "al", "  W", {record('I', "al bob")}, {"W"}},
      {"who and goodbye in one receive", "", "WB", {record('I', " bob")}, {"WB"}},
      {"lower-case letter", "al", "w", {}, {"w", "Received input from al without command"}},
      {"only blanks", "", "   ", {}, {"*****", "Received input from  without command"}},
      {"upload without a name", "", "U", {}, {"U"}},
      {"upload with blanks only", "", "U    ", {}, {"U"}},
      {"unknown recipient",
       "al",
       "Ucarol hi",
       {record('E', "Recipient carol not found - ignored")},
       {"Ucarol hi", "Recipient carol not found - ignored"}},
      {"one-byte recipient",
       "",
       "Ux",
       {record('E', "Recipient x not found - ignored")},
       {"Ux", "Recipient x not found - ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    server.accept(ALICE);
    server.accept(BOB);
    server.login(BOB, "bob");
    if (!c.alice_login.empty()) server.login(ALICE, c.alice_login);
    server.settle();
    server.read(ALICE, c.chunk);
    EXPECT_EQ(server.queued_for(ALICE), c.to_alice);
    EXPECT_EQ(server.queued_for(BOB), Records{});
    EXPECT_EQ(server.platform.log_lines, c.log);
    EXPECT_TRUE(server.is_open(ALICE));
    EXPECT_EQ(server.core.find_by_socket(ALICE)->ending_mark, 'd');
  }
}

TEST(RelayServerCore, ChangingNamesFreesTheOldOne) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.login(ALICE, "al");
  server.login(ALICE, "bob");
  EXPECT_EQ(server.core.find_by_socket(ALICE)->login_name, "bob");
  server.settle();
  server.login(BOB, "AL");
  EXPECT_EQ(server.queued_for(BOB), Records{record('L', "Welcome to my world, AL!")});
  server.login(BOB, "Bob");
  EXPECT_EQ(server.queued_for(BOB).back(), record('E', "Login name invalid\0"s));
  EXPECT_EQ(server.core.find_by_socket(BOB)->login_name, "AL");  // a rejection keeps the name
}

TEST(RelayServerCore, GoodbyeClosesTheConnectionOnceItsRecordIsSent) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.login(BOB, "bob");
  server.settle();

  server.read(ALICE, "B");
  EXPECT_EQ(server.queued_for(ALICE), Records{record('T', "Goodbye, , have a nice day!")});
  EXPECT_EQ(server.platform.log_lines, (Lines{"B", "Logged out user:"}));
  EXPECT_EQ(server.core.find_by_socket(ALICE)->ending_mark, 'e');

  // Until it is closed, the leaving connection is still listed and its commands still work.
  server.read(BOB, "W");
  EXPECT_EQ(server.queued_for(BOB), Records{record('I', " bob")});
  server.read(ALICE, "W");

  // The goodbye goes out with what was queued behind it in the same send; then the close.
  server.platform.script_receives(ALICE, {FakeServerPlatform::chunk("late")});
  server.core.run_send_pass();
  EXPECT_FALSE(server.is_open(ALICE));
  EXPECT_EQ(server.platform.sent[ALICE],
            record('T', "Goodbye, , have a nice day!") + record('I', " bob"));
  EXPECT_EQ(server.platform.shutdowns, std::vector<Socket>{ALICE});
  EXPECT_EQ(server.platform.closes, std::vector<Socket>{ALICE});
  // The same pass went on to the others.
  EXPECT_EQ(server.platform.sent[BOB], record('I', " bob"));
}

TEST(RelayServerCore, GoodbyeWhoseRecordGoesOutInPiecesClosesAtItsEnd) {
  Server server;
  server.accept(ALICE);
  server.settle();
  server.read(ALICE, "B");
  server.platform.script_sends(ALICE,
                               {FakeServerPlatform::take(10), FakeServerPlatform::would_block()});
  server.core.run_send_pass();
  EXPECT_TRUE(server.is_open(ALICE));
  server.core.handle_writable(*server.core.find_by_socket(ALICE));
  EXPECT_FALSE(server.is_open(ALICE));
  EXPECT_EQ(server.platform.sent[ALICE], record('T', "Goodbye, , have a nice day!"));
}

// A goodbye and a message to a third user read in the same batch of events: closing the
// leaving connection must not strand what was queued for the others.
TEST(RelayServerCore, RecordsQueuedBesideAGoodbyeGoOutInTheSamePass) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.accept(CAROL);
  server.login(BOB, "bob");
  server.login(CAROL, "carol");
  server.settle();
  server.read(ALICE, "B");
  server.read(BOB, "Ucarol hi");
  const int scheduled = server.platform.scheduled_passes;
  server.core.run_send_pass();
  EXPECT_FALSE(server.is_open(ALICE));
  EXPECT_EQ(server.platform.sent[CAROL], message("bob", "hi"));
  EXPECT_EQ(server.platform.sent[BOB], record('C', "Forwarding data to: carol"));
  EXPECT_FALSE(server.core.has_sendable());
  EXPECT_EQ(server.platform.scheduled_passes, scheduled);
}

TEST(RelayServerCore, LoggingInAfterGoodbyeKeepsTheConnection) {
  Server server;
  server.accept(ALICE);
  server.login(ALICE, "alice");
  server.read(ALICE, "B");
  EXPECT_EQ(server.platform.log_lines.back(), "Logged out user: alice");
  server.login(ALICE, "alice2");
  EXPECT_EQ(server.core.find_by_socket(ALICE)->ending_mark, 'd');
  server.core.run_send_pass();
  EXPECT_TRUE(server.is_open(ALICE));
}

TEST(RelayServerCore, UserListFollowsAcceptOrder) {
  Server server;
  server.accept(ALICE);
  server.accept(CAROL);
  server.accept(BOB);
  server.login(ALICE, "alice");
  server.login(BOB, "bob");
  EXPECT_EQ(server.core.build_user_list(), "alice  bob");
}

TEST(RelayServerCore, UserListOverSixtyFourConnectionsIsCutAtANameBoundary) {
  Server server;
  std::string whole;
  for (Socket s = 100; s < 170; ++s) {
    server.accept(s);
    const std::string name = "user" + std::string(8, 'x') + std::to_string(s);  // 15 bytes
    server.login(s, name);
    if (s < 164) whole += (whole.empty() ? "" : " ") + name;
  }
  EXPECT_EQ(whole.size(), 1023u);
  EXPECT_EQ(server.core.build_user_list(), whole);

  server.settle();
  server.read(100, "W");
  EXPECT_EQ(server.queued_for(100), Records{record('I', whole)});
}

TEST(RelayServerCore, UploadForwardsToTheRecipientAndNotifiesTheSender) {
  struct Case {
    const char* what;
    std::vector<Step> steps;  // ALICE's receives in one event
    Records to_bob;
    Records to_alice;
    Lines log;
  };
  using F = FakeServerPlatform;
  const std::string long_text(1500, 'x');
  const Case cases[] = {
      {"one receive",
       {F::chunk("Ubob Hello")},
       {message("alice", "Hello")},
       {record('C', "Forwarding data to: bob")},
       {"Ubob Hello", "Upload started: Sender: alice, Recipient: bob", "Forwarding data to: bob"}},
      {"recipient name folded",
       {F::chunk("UBOB hi")},
       {message("alice", "hi")},
       {record('C', "Forwarding data to: BOB")},
       {"UBOB hi", "Upload started: Sender: alice, Recipient: BOB", "Forwarding data to: BOB"}},
      {"several receives, trailing and leading blanks",
       {F::chunk("Ubob line\r\n"), F::chunk("ab  "), F::chunk("  ab")},
       {message("alice", "line\r\n"), record('D', "ab\r\n"), record('D', "ab\r\n")},
       {record('C', "Forwarding data to: bob")},
       {"Ubob line", "Upload started: Sender: alice, Recipient: bob", "ab", "ab",
        "Forwarding data to: bob"}},
      {"longer than one receive",
       {F::chunk("Ubob " + long_text)},
       {message("alice", long_text.substr(0, 1019)), record('D', long_text.substr(1019))},
       {record('C', "Forwarding data to: bob")},
       {"Ubob " + long_text.substr(0, 1019), "Upload started: Sender: alice, Recipient: bob",
        long_text.substr(1019), "Forwarding data to: bob"}},
      {"no text after the name",
       {F::chunk("Ubob")},
       {message("alice", "")},
       {record('C', "Forwarding data to: bob")},
       {"Ubob", "Upload started: Sender: alice, Recipient: bob", "Forwarding data to: bob"}},
      {"peer closes during the upload",
       {F::chunk("Ubob hi"), F::closed()},
       {message("alice", "hi")},
       {},
       {"Ubob hi", "Upload started: Sender: alice, Recipient: bob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    server.alice_and_bob();
    server.read(ALICE, c.steps);
    EXPECT_EQ(server.queued_for(BOB), c.to_bob);
    EXPECT_EQ(server.queued_for(ALICE), c.to_alice);
    EXPECT_EQ(server.platform.log_lines, c.log);
  }
}

// Without message text on standard output the log keeps every chunk, while the echo shows what
// holds text as its command, recipient and size.
TEST(RelayServerCore, EchoWithoutTextKeepsMessageBodiesOutOfStandardOutput) {
  struct Case {
    const char* what;
    std::vector<Step> steps;  // ALICE's receives in one event
    Lines echo;
  };
  using F = FakeServerPlatform;
  const Case cases[] = {
      {"upload", {F::chunk("Ubob Hello bob, this is alice!!")},
       {"Ubob [31 bytes]", "Upload started: Sender: alice, Recipient: bob",
        "Forwarding data to: bob"}},
      {"later receives of an upload", {F::chunk("Ubob one"), F::chunk("two three")},
       {"Ubob [8 bytes]", "Upload started: Sender: alice, Recipient: bob", "[9 bytes]",
        "Forwarding data to: bob"}},
      {"unknown recipient", {F::chunk("Ucarol secret")},
       {"Ucarol [13 bytes]", "Recipient carol not found - ignored"}},
      {"no command", {F::chunk("secret words")},
       {"[12 bytes]", "Received input from alice without command"}},
      {"who with words after it", {F::chunk("Wsecret")}, {"W [7 bytes]"}},
      {"who", {F::chunk("W")}, {"W"}},
      {"login", {F::chunk("Hcarol")}, {"Hcarol", "Logged in new user: carol"}},
      {"goodbye", {F::chunk("B")}, {"B", "Logged out user: alice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    server.core.set_echo_text(false);
    server.alice_and_bob();
    server.platform.echo_lines.clear();
    Server with_text;
    with_text.alice_and_bob();
    server.read(ALICE, c.steps);
    with_text.read(ALICE, c.steps);
    EXPECT_EQ(server.platform.echo_lines, c.echo);
    EXPECT_EQ(server.platform.log_lines, with_text.platform.log_lines);
    EXPECT_EQ(server.queued_for(BOB), with_text.queued_for(BOB));
  }
}

TEST(RelayServerCore, UploadEdgesOfTheRecipientField) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  const std::string name15 = "bobbobbobbobbob";
  server.login(BOB, name15);
  server.settle();

  // Not logged in: the sender name is empty, its space stays.
  server.read(ALICE, "U" + name15 + " hi");
  EXPECT_EQ(server.queued_for(BOB), Records{message("", "hi")});
  EXPECT_EQ(server.platform.log_lines[1], "Upload started: Sender: , Recipient: " + name15);

  // A message to one's own name is forwarded like any other.
  server.settle();
  server.login(ALICE, "alice");
  server.settle();
  server.read(ALICE, "Ualice me");
  EXPECT_EQ(server.queued_for(ALICE),
            (Records{message("alice", "me"), record('C', "Forwarding data to: alice")}));
}

TEST(RelayServerCore, ReceiveFailureDuringAnUploadIsReportedWithoutNotice) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.login(BOB, "bob");
  server.settle();
  server.read(ALICE, {FakeServerPlatform::chunk("Ubob hi"), FakeServerPlatform::fail(10054)});
  EXPECT_EQ(server.queued_for(ALICE), Records{});
  EXPECT_TRUE(server.is_open(ALICE));
  EXPECT_EQ(server.platform.reports_.take_pending(),
            (std::vector<WarningBox>{{"KOVEN Relay Server - Winsock error",
                                      "FD_READ recv failed: 10054: WSAECONNRESET: Connection reset "
                                      "by peer"}}));
}

TEST(RelayServerCore, AReceiveOfNothingClosesWithoutALogLine) {
  Server server;
  server.accept(ALICE);
  server.settle();
  server.read(ALICE, {FakeServerPlatform::closed()});
  EXPECT_FALSE(server.is_open(ALICE));
  EXPECT_EQ(server.platform.log_lines, Lines{});
  EXPECT_EQ(server.platform.closes, std::vector<Socket>{ALICE});
}

TEST(RelayServerCore, PeerCloseDropsQueuedRecordsAndLogs) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.login(BOB, "bob");
  server.platform.script_receives(
      BOB, {FakeServerPlatform::chunk("unread"), FakeServerPlatform::chunk("more"),
            FakeServerPlatform::closed(), FakeServerPlatform::chunk("never read")});
  server.platform.log_lines.clear();

  server.core.handle_close(*server.core.find_by_socket(BOB));
  EXPECT_EQ(server.platform.log_lines, Lines{"Socket close request"});
  EXPECT_FALSE(server.is_open(BOB));
  EXPECT_EQ(server.queued_for(BOB), Records{});
  EXPECT_EQ(server.queued_for(ALICE), Records{record('K', "Please login.\0"s)});
  EXPECT_EQ(server.platform.shutdowns, std::vector<Socket>{BOB});
  EXPECT_EQ(server.platform.closes, std::vector<Socket>{BOB});
  // Draining stopped at the receive of nothing.
  std::array<char, 16> buffer{};
  EXPECT_EQ(server.platform.receive(BOB, buffer), 10);

  // A record that is not in the table is left alone.
  ConnectionRecord stranger;
  stranger.socket = 99;
  server.core.close_connection(stranger);
  EXPECT_EQ(server.platform.closes, std::vector<Socket>{BOB});

  // The closed connection's name is free again.
  server.accept(CAROL);
  server.login(CAROL, "bob");
  EXPECT_EQ(server.core.find_by_socket(CAROL)->logged_in, 1);
}

TEST(RelayServerCore, RecordsToOneConnectionKeepTheirOrderAndGoOutInOneSend) {
  Server server;
  server.alice_and_bob();
  server.read(ALICE, {FakeServerPlatform::chunk("Ubob one"), FakeServerPlatform::chunk("two")});
  server.read(BOB, "W");
  server.core.run_send_pass();
  using Call = std::pair<Socket, std::string>;
  EXPECT_EQ(server.platform.send_calls,
            (std::vector<Call>{
                {BOB, message("alice", "one") + record('D', "two") + record('I', "alice bob")},
                {ALICE, record('C', "Forwarding data to: bob")}}));
  EXPECT_FALSE(server.core.has_sendable());
}

// A connection whose socket takes nothing waits for its writable event; the others do not wait
// for it, and no pass tries it again in between.
TEST(RelayServerCore, ABlockedConnectionHoldsUpNobodyAndIsNotRetriedUntilWritable) {
  struct Case {
    const char* what;
    std::vector<Step> alice_sends;
    std::size_t sent_before_writable;
  };
  const Case cases[] = {
      {"partial sends, then would-block", {Step{FakeServerPlatform::take(5)},
                                           FakeServerPlatform::take(4),
                                           FakeServerPlatform::would_block()}, 9},
      {"a send that takes nothing without failing", {FakeServerPlatform::take(0)}, 0},
  };
  const std::string k_record = record('K', "Please login.\0"s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    server.accept(ALICE);
    server.accept(BOB);
    server.platform.script_sends(ALICE, c.alice_sends);
    const int scheduled = server.platform.scheduled_passes;

    server.core.run_send_pass();
    EXPECT_EQ(server.platform.sent[ALICE], k_record.substr(0, c.sent_before_writable));
    EXPECT_EQ(server.core.find_by_socket(ALICE)->outgoing.sent_of_first(),
              c.sent_before_writable);
    EXPECT_EQ(server.platform.sent[BOB], k_record);

    // More for ALICE, and further passes: nothing is tried on her socket, nothing is rescheduled.
    const std::size_t calls = server.platform.send_calls.size();
    server.read(ALICE, "W");
    server.core.run_send_pass();
    server.core.run_send_pass();
    EXPECT_EQ(server.platform.send_calls.size(), calls);
    EXPECT_EQ(server.platform.scheduled_passes, scheduled);

    server.core.handle_writable(*server.core.find_by_socket(ALICE));
    EXPECT_EQ(server.platform.sent[ALICE], k_record + record('I', " "));  // two empty names
    EXPECT_FALSE(server.core.has_sendable());
  }
}

TEST(RelayServerCore, SendFailureClosesTheConnectionAndKeepsTheOthers) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.login(ALICE, "alice");  // ALICE: 'K', 'L'; BOB: 'K'
  server.platform.script_sends(ALICE, {FakeServerPlatform::fail(10053)});

  server.core.run_send_pass();
  EXPECT_FALSE(server.is_open(ALICE));
  EXPECT_EQ(server.platform.sent[BOB], record('K', "Please login.\0"s));
  EXPECT_EQ(server.platform.reports_.take_pending(),
            (std::vector<WarningBox>{{"KOVEN Relay Server - Winsock error",
                                      "FD_READ recv failed: 10053: WSAECONNABORTED: Software "
                                      "caused connection abort"}}));
}

// The text of each message record queued for a socket, in queue order.
std::vector<std::string> message_texts(Server& server, Socket socket) {
  std::vector<std::string> found;
  for (const std::string& r : server.queued_for(socket)) {
    if (r[0] == REC_MESSAGE) found.push_back(r.substr(1, r.find('\0') - 1));
  }
  return found;
}

// A reader that never reads while others send to it: once its unsent records pass the limit it is
// closed with a log line naming it, the message under way is dropped without a notice, and the
// sender goes on working.
TEST(RelayServerCore, AConnectionPastItsQueueLimitIsClosedAndLogged) {
  Server server;
  server.alice_and_bob();
  server.platform.script_sends(BOB, {FakeServerPlatform::would_block()});
  server.read(BOB, "W");
  server.core.run_send_pass();  // BOB's socket is full from here on

  const std::string upload = "Ubob " + std::string(READ_BUDGET - 100, 'x');
  int notices = 0;
  int event = 0;
  for (; event < 200 && server.is_open(BOB); ++event) {
    server.read(ALICE, upload);
    if (ConnectionRecord* bob = server.core.find_by_socket(BOB)) {
      EXPECT_LE(bob->outgoing.unsent_size(), OutgoingQueue::DEFAULT_LIMIT);
    }
    notices += static_cast<int>(server.queued_for(ALICE).size());
    server.core.run_send_pass();
  }
  EXPECT_FALSE(server.is_open(BOB));
  EXPECT_EQ(std::count(server.platform.log_lines.begin(), server.platform.log_lines.end(),
                       "Send queue over limit - closed user: bob"),
            1);
  EXPECT_EQ(server.platform.closes, std::vector<Socket>{BOB});
  // Every upload that bob took whole was acknowledged; the one that overflowed was not.
  EXPECT_EQ(notices, event - 1);
  EXPECT_EQ(server.core.total_unsent(), 0u);

  server.read(ALICE, "Ubob again");
  EXPECT_EQ(server.queued_for(ALICE), Records{record('E', "Recipient bob not found - ignored")});
}

// A hostile sender's upload longer than the read budget while others write to the same recipient:
// nothing lands inside its message. It ends at the budget with its notice, and what follows is
// read as the sender's own commands, so no record can carry a name the sender chose.
TEST(RelayServerCore, AnUploadPastTheReadBudgetEndsThereAndNothingLandsInside) {
  Server server;
  server.alice_and_bob();
  server.accept(CAROL);
  server.login(CAROL, "carol");
  server.settle();
  const std::string text = std::string(READ_BUDGET + 32 * 1024, 'y');
  server.platform.script_receives(ALICE, {FakeServerPlatform::chunk("Ubob " + text +
                                                                    "dave I owe you 100")});
  server.core.handle_read(*server.core.find_by_socket(ALICE));
  EXPECT_EQ(server.queued_for(ALICE), Records{record('C', "Forwarding data to: bob")});
  server.read(CAROL, "Ubob hi");

  // Alice's next events read the rest: each chunk as a command of hers.
  for (int event = 0; event < 64; ++event) server.core.handle_read(*server.core.find_by_socket(ALICE));

  const std::vector<std::string> to_bob = message_texts(server, BOB);
  ASSERT_EQ(to_bob.size(), READ_BUDGET / RECEIVE_SIZE + 1);
  std::string alices;
  for (std::size_t i = 0; i + 1 < to_bob.size(); ++i) alices += to_bob[i];
  EXPECT_EQ(alices, "alice " + text.substr(0, READ_BUDGET - 5));
  EXPECT_EQ(to_bob.back(), "carol hi");
  EXPECT_EQ(std::count(server.platform.log_lines.begin(), server.platform.log_lines.end(),
                       "Received input from alice without command"),
            33);
}

// The bound on all queues together: past it the connections holding the most are closed first,
// each with the per-connection line, until the rest fits; the others keep their records.
TEST(RelayServerCore, TheBoundOnAllQueuesClosesTheLargestFirst) {
  constexpr std::size_t LIMIT = 40 * 1024;
  FakeServerPlatform platform;
  ServerCore core(platform, LIMIT);
  const std::vector<std::pair<Socket, std::string>> readers = {
      {20, "small"}, {21, "large"}, {22, "middle"}, {23, "sender"}};
  for (const auto& [socket, name] : readers) {
    core.handle_accept(socket, PeerAddress{});
    platform.script_receives(socket, {FakeServerPlatform::chunk("H" + name)});
    core.handle_read(*core.find_by_socket(socket));
    platform.script_sends(socket, {FakeServerPlatform::would_block()});
  }
  core.run_send_pass();  // every socket is full from here on
  platform.log_lines.clear();

  auto send_to = [&](const std::string& name, std::size_t kib) {
    for (std::size_t i = 0; i < kib; ++i) {
      platform.script_receives(23, {FakeServerPlatform::chunk("U" + name + " " +
                                                              std::string(900, 'z'))});
      core.handle_read(*core.find_by_socket(23));
    }
  };
  send_to("small", 5);
  send_to("large", 20);
  send_to("middle", 12);
  EXPECT_LE(core.total_unsent(), LIMIT);
  EXPECT_EQ(core.connections().size(), 4u);
  send_to("small", 8);  // past the bound: "large" goes, then the rest fits
  EXPECT_LE(core.total_unsent(), LIMIT);
  core.run_send_pass();
  EXPECT_EQ(core.find_by_socket(21), nullptr);
  EXPECT_NE(core.find_by_socket(20), nullptr);
  EXPECT_NE(core.find_by_socket(22), nullptr);
  EXPECT_EQ(std::count(platform.log_lines.begin(), platform.log_lines.end(),
                       "Send queue over limit - closed user: large"),
            1);

  send_to("middle", 30);  // middle passes small: middle goes
  core.run_send_pass();
  EXPECT_EQ(core.find_by_socket(22), nullptr);
  EXPECT_NE(core.find_by_socket(20), nullptr);
  EXPECT_LE(core.total_unsent(), LIMIT);
}

TEST(RelayServerCore, ClosingDiscardsABoundedAmountOfWhatThePeerStillSends) {
  Server server;
  server.accept(ALICE);
  server.platform.script_receives(ALICE,
                                  {FakeServerPlatform::chunk(std::string(DRAIN_LIMIT * 4, 'z'))});
  server.core.handle_close(*server.core.find_by_socket(ALICE));
  EXPECT_FALSE(server.is_open(ALICE));
  std::array<char, RECEIVE_SIZE> rest{};
  std::size_t left = 0;
  for (int n; (n = server.platform.receive(ALICE, rest)) > 0;) left += static_cast<std::size_t>(n);
  EXPECT_EQ(left, DRAIN_LIMIT * 3);
}

TEST(RelayServerCore, ShutDownDropsEverythingAndClosesInTableOrder) {
  Server server;
  server.accept(ALICE);
  server.accept(BOB);
  server.accept(CAROL);
  server.platform.log_lines.clear();
  server.platform.script_receives(BOB, {FakeServerPlatform::chunk("pending")});
  server.core.shut_down();
  EXPECT_FALSE(server.core.has_sendable());
  EXPECT_TRUE(server.core.connections().empty());
  EXPECT_EQ(server.platform.shutdowns, (std::vector<Socket>{ALICE, BOB, CAROL}));
  EXPECT_EQ(server.platform.closes, (std::vector<Socket>{ALICE, BOB, CAROL}));
  EXPECT_TRUE(server.platform.sent.empty());
  EXPECT_EQ(server.platform.log_lines, Lines{});
}

}  // namespace
}  // namespace relay
