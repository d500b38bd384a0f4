// The client logic driven through the scripted platform: the normal exchange step by step, the
// failures, and the cases where reading, trimming or the connection's end go wrong easily.

#include "relay/client/relay_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "relay/client/fake_client_platform.h"
#include "relay/shared/wire.h"

namespace relay::client {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeClientPlatform;
using testing::ipv6_loopback;
using ::testing::IsEmpty;

using Lines = std::vector<std::string>;
using Items = std::set<MenuItem>;

// Spelled out in full, not built with client_title, so that a change to the title's prefix or to
// the logged-out wording makes these tests fail. It has to stay above kErrorCaption, which is
// built from it: globals of one file are initialized in the order they are defined.
const std::string kNotLoggedIn = "KOVEN Relay Client - Not Logged In";

// The empty middle argument means the record carries no sender field at all. A message record
// built this way is what the server forwards for the second and later parts of a long text.
std::string record(char type, std::string_view body) {
  return build_record(type, {}, body);
}
// Unlike record(), this one fills the sender field, which marks the start of a message: the client
// logs "Msg from bob: " from it and offers the name to note_sender.
std::string message_record(std::string_view sender, std::string_view text) {
  return build_record(REC_MESSAGE, sender, text);
}

// Drives one client through one scripted platform. Each helper first queues what a dialog or the
// server will answer, then calls the client, then runs the event queue, because the client's
// commands only store bytes and post an event; nothing reaches the wire until that event is
// delivered. A test that needs to look at the state between the call and the event calls the
// client directly and leaves run() for later.
class Harness {
 public:
  // Must be declared before the client, which keeps a reference to it: members are constructed in
  // this order and destroyed in reverse, so the platform outlives its user.
  FakeClientPlatform platform;
  RelayClient client{platform};

  // Events posted while the queue is being worked off are delivered in the same call.
  // SendWouldBlock depends on this: handling its first write event posts the second, and one run
  // carries out both.
  void run() { platform.run(client); }

  // The server's bytes arrive and the socket layer reports them.
  void receive(std::string bytes) {
    platform.server_sends(std::move(bytes));
    // One read event is enough for several records, since read_records goes on receiving until the
    // socket has no more, fails, closes, or the last record taken from the reader is one that ends
    // the event.
    platform.socket_reports(client, FD_READ);
    run();
  }

  // Ends with the connect call started but the server not yet heard: connect() posts FD_CONNECT,
  // and run() delivers it to on_connect_event. The state's server_connected stays false until a
  // greeting record has been read and its reply notice handled.
  void connect(std::string address = "127.0.0.1") {
    // The answer has to be waiting before the call, since connect() asks for the address and uses
    // it before it returns.
    platform.address_answers.push_back(std::move(address));
    client.connect();
    run();
  }
  // Sends the login command only. The title and the menu change when a login status record
  // follows, so a test that needs a logged-in window must also receive one, as logged_in() does.
  void log_in(std::string name) {
    platform.login_answers.push_back(std::move(name));
    client.log_in();
    run();
  }
  // Goes through the Send Message dialog, so the text becomes the draft before it is checked. The
  // chat line's send_line skips that step and leaves the draft alone when it refuses a message.
  void send(std::string recipient, std::string text) {
    platform.message_answers.push_back(MessageRequest{std::move(recipient), std::move(text)});
    client.send_message();
    run();
  }

  // Connected and logged in as `name`, with the records and lines of getting there dropped.
  void logged_in(const std::string& name = "alice") {
    connect();
    // The count of 14 keeps the NUL after the 13 characters of "Please login."; without it the
    // string would end at the full stop. The log line expected for this record shows the text
    // without the NUL.
    receive(record(REC_SERVER_CONNECTED, std::string("Please login.\0", 14)));
    log_in(name);
    // The reply notice queued by this record is what enables Who, Send and Log Out and puts the
    // name in the title, so error boxes in later steps carry the name too.
    receive(record(REC_LOGIN_STATUS, "Welcome to my world, " + name + "!"));
    // The log, the sends and the socket calls of getting here are dropped, but not the boxes: an
    // error reported during the login still shows up in a test that checks them.
    platform.take_log();
    platform.sent.clear();
    platform.take_socket_calls();
  }
};

// ---------------------------------------------------------------------------------------------
// The normal exchange, as the log and the window show it at each step.

struct ExchangeStep {
  std::string what;
  // Runs against the state the steps before have left, so a step cannot be moved or taken out
  // without changing what the later ones expect.
  std::function<void(Harness&)> act;
  // Holds the lines of this step alone, because reading the log empties it after each step. The
  // sends are likewise this step's own, while the title and the enabled items are the whole state
  // after it.
  Lines log;
  Lines sent;
  std::string title;
  Items enabled;
};

// Follows the menu through one session: Connect alone, then Log In alone after the greeting, then
// Who, Send and Log Out after the welcome, and Connect alone again after the goodbye. The items
// change on the reply notices that records queue, not on the commands, which is why "log in" by
// itself leaves title and menu as they were.
TEST(RelayClientExchange, LogTitleAndMenuFollowEachStep) {
  const std::vector<ExchangeStep> steps = {
      {"connect, address confirmed",
       [](Harness& h) { h.connect("127.0.0.1"); },
       {"Connection host addr: 127.0.0.1"},
       {},
       kNotLoggedIn,
       {MenuItem::Connect}},
      {"greeting read",
       [](Harness& h) {
         h.receive(record(REC_SERVER_CONNECTED, std::string("Please login.\0", 14)));
       },
       {"Server connected: Please login."},
       {},
       kNotLoggedIn,
       {MenuItem::LogIn}},
      {"log in",
       [](Harness& h) { h.log_in("alice"); },
       {"Logging in as : alice"},
       {"Halice"},
       kNotLoggedIn,
       {MenuItem::LogIn}},
      {"login status read",
       [](Harness& h) { h.receive(record(REC_LOGIN_STATUS, "Welcome to my world, alice!")); },
       {"Login status: Welcome to my world, alice!"},
       {},
       "KOVEN Relay Client - alice",
       {MenuItem::Who, MenuItem::Send, MenuItem::LogOut}},
      {"who",
       [](Harness& h) {
         // The command waits as the pending send until run() delivers its write event. The answer
         // is logged with no "Msg end" after it, because a server info record ends the read event
         // before another receive could find the socket empty.
         h.client.who();
         h.run();
         h.receive(record(REC_SERVER_INFO, "alice bob"));
       },
       {"Submitting request for 'Who' list", "Server info: alice bob"},
       {"W"},
       "KOVEN Relay Client - alice",
       {MenuItem::Who, MenuItem::Send, MenuItem::LogOut}},
      {"send",
       [](Harness& h) {
         h.send("bob", "Hello");
         // This notice takes the message off the unconfirmed list. If it were left out, the close
         // in the last step would also log "Message to bob may not have arrived" and offer the
         // text again.
         h.receive(record(REC_FORWARD_NOTICE, "Forwarding data to: bob"));
       },
       {"Sending message to: bob", "To bob: Hello", "Forwarding data to: bob"},
       {"Ubob Hello"},
       "KOVEN Relay Client - alice",
       {MenuItem::Who, MenuItem::Send, MenuItem::LogOut}},
      {"a message from bob",
       [](Harness& h) { h.receive(message_record("bob", "Hi alice")); },
       {"Msg from bob: ", "Hi alice", "Msg end"},
       {},
       "KOVEN Relay Client - alice",
       {MenuItem::Who, MenuItem::Send, MenuItem::LogOut}},
      {"log out",
       [](Harness& h) {
         // Sets the goodbye flag as well as sending the command, so the close that follows is not
         // logged as a lost connection.
         h.client.log_out();
         h.run();
         h.platform.server_sends(record(REC_CONNECTION_STATUS, "Goodbye, alice, have a nice day!"));
         // The read event ends at the goodbye record, before the stream's end is received. The
         // record's reply notice then posts FD_CLOSE, and close_steps, which first reads off what
         // is still there, meets the end of the stream.
         h.platform.server_closes();
         h.platform.socket_reports(h.client, FD_READ);
         h.run();
       },
       {"Sending 'goodbye'", "Connection status: Goodbye, alice, have a nice day!",
        "Socket close request"},
       {"B"},
       kNotLoggedIn,
       {MenuItem::Connect}},
  };

  Harness h;
  for (const ExchangeStep& step : steps) {
    SCOPED_TRACE(step.what);
    // Reading the sends does not empty them as take_log() empties the log, so they are cleared by
    // hand before each step.
    h.platform.sent.clear();
    step.act(h);
    EXPECT_THAT(h.platform.take_log(), ElementsAreArray(step.log));
    EXPECT_THAT(h.platform.sent, ElementsAreArray(step.sent));
    EXPECT_EQ(h.platform.title, step.title);
    EXPECT_EQ(h.platform.enabled, step.enabled);
    EXPECT_THAT(h.platform.take_boxes(), IsEmpty());
  }
  EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
  EXPECT_THAT(h.platform.open_sockets, IsEmpty());
  EXPECT_EQ(h.platform.connected_to, (ServerAddress{0x7F000001u, RELAY_PORT}));
}

// ---------------------------------------------------------------------------------------------
// Failures: each is reported or absorbed, and the client goes on.

struct FailureCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest demands of parameter names.
  std::string name;
  // Starts from a fresh, unconnected client in each case; those that need a session call
  // logged_in() first.
  std::function<void(Harness&)> act;
  Lines boxes;  // "caption | text"
  Lines log;
  // May be left empty. It runs after the boxes and the log have been taken, so it can look only at
  // what else the failure left: sockets, sends and the client's state.
  std::function<void(Harness&)> check;
};

// The caption takes the window title of the moment, so a failure before the login is matched
// against this one and a failure after it against the one with the name. Warnings about a missing
// recipient or text carry the bare title, with no "Winsock error".
const std::string kErrorCaption = kNotLoggedIn + " - Winsock error | ";
const std::string kAliceErrorCaption = "KOVEN Relay Client - alice - Winsock error | ";

// GoogleTest finds this by argument type and prints the case's name when a test fails; without it
// the struct would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class RelayClientFailure : public ::testing::TestWithParam<FailureCase> {};

// Boxes and log are compared whole and in order, so a second report of the same failure, or an
// extra line, fails the case just as a missing one does.
TEST_P(RelayClientFailure, IsReportedAndLeavesAWorkingState) {
  const FailureCase& c = GetParam();
  Harness h;
  c.act(h);
  EXPECT_THAT(h.platform.take_boxes(), ElementsAreArray(c.boxes));
  EXPECT_THAT(h.platform.take_log(), ElementsAreArray(c.log));
  if (c.check) c.check(h);
}

const FailureCase kFailures[] = {
    {"SocketFails",
     [](Harness& h) {
       // open_socket reports the error and gives back NO_SOCKET, and connect() returns there. The
       // address the harness has queued is never asked for.
       h.platform.create_error = 10024;
       h.connect();
     },
     {kErrorCaption + "Socket failed: 10024: WSAEMFILE: Too many open files"},
     {},
     [](Harness& h) {
       EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
       // The socket is made before the address is asked for, so a failure here must end the
       // command without opening a dialog.
       EXPECT_EQ(h.platform.dialogs_shown, 0);
     }},
    {"SelectFailsAndTheNewSocketIsClosed",
     [](Harness& h) {
       // Here a socket does exist when the failure comes. open_socket has to close it itself, as
       // it hands back NO_SOCKET and its caller could no longer reach it.
       h.platform.select_error = 10022;
       h.connect();
     },
     {kErrorCaption + "WSAAsyncSelect failed: 10022: WSAEINVAL: Invalid argument"},
     {},
     [](Harness& h) {
       EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
       EXPECT_THAT(h.platform.open_sockets, IsEmpty());
       EXPECT_EQ(h.platform.dialogs_shown, 0);
     }},
    {"NameThatDoesNotResolveIsNoAddress",
     [](Harness& h) { h.connect("no-such-host.invalid"); },
     {kErrorCaption + "Invalid host address failed: 0: [0] No Error"},
     {"Connection host addr: no-such-host.invalid",
      "Could not connect to no-such-host.invalid port 3210: Host name not found"},
     [](Harness& h) {
       // A failed lookup leaves the socket made for it in place, unconnected; the next Connect
       // closes and replaces it. The box shows code 0 because on_host_resolved gets an empty list
       // and no error code to pass on.
       EXPECT_NE(h.client.state().current_socket, NO_SOCKET);
       EXPECT_THAT(h.platform.socket_calls, IsEmpty());
     }},
    {"AllOnesAddressIsRefused",
     [](Harness& h) { h.connect("255.255.255.255"); },
     {kErrorCaption + "Invalid host address failed: 0: [0] No Error"},
     {"Connection host addr: 255.255.255.255",
      "Could not connect to 255.255.255.255 port 3210: Invalid host address"},
     [](Harness& h) { EXPECT_THAT(h.platform.socket_calls, IsEmpty()); }},
    {"ConnectFailsAtOnce",
     [](Harness& h) {
       // The connect call itself fails with a code other than would-block. The only address was
       // already taken off the list, so try_next_address finds none and on_connect_event makes the
       // report. connect_issued stays false, since no connect is under way.
       h.platform.connect_error = 10051;
       h.connect();
     },
     {kErrorCaption + "FD_CONNECT failed: 10051: WSAENETUNREACH: Network is unreachable"},
     {"Connection host addr: 127.0.0.1",
      "Could not connect to 127.0.0.1 port 3210: Network is unreachable"},
     [](Harness& h) { EXPECT_FALSE(h.client.state().connect_issued); }},
    {"NobodyListens",
     [](Harness& h) {
       h.connect();
       // Here the connect was started and its end brings the bad news, so the report comes from
       // on_socket_event and names the event: the 16 in the box is the value of FD_CONNECT.
       h.platform.socket_reports(h.client, FD_CONNECT, 10061);
       h.run();
     },
     {kErrorCaption + "wsaAsyncEventErr:  16 failed: 10061: WSAECONNREFUSED: Connection refused"},
     {"Connection host addr: 127.0.0.1",
      "Could not connect to 127.0.0.1 port 3210: Connection refused"},
     [](Harness& h) {
       EXPECT_EQ(h.platform.enabled, Items{MenuItem::Connect});
       // A single connect call and no close: the refused socket stays until the next Connect
       // replaces it, and the error event must not start a second connect on it.
       EXPECT_THAT(h.platform.take_socket_calls(), ElementsAre("connect 3"));
     }},
    {"SendWouldBlock",
     [](Harness& h) {
       h.logged_in();
       // Each script entry settles one send: a negative one fails with that code, zero takes
       // nothing, a positive one takes at most that many bytes. When the script has run out, a
       // send takes all it is offered.
       h.platform.send_script = {-WOULD_BLOCK_ERROR};
       h.client.who();
       h.platform.run(h.client);
     },
     {kAliceErrorCaption + "send failed: 10035: WSAEWOULDBLOCK: Operation would block"},
     {"Submitting request for 'Who' list"},
     [](Harness& h) {
       // The write event queued after the report sent the command.
       EXPECT_THAT(h.platform.sent, ElementsAre("W"));
       // The pending bytes outlive the blocked attempt and are dropped only once they have gone
       // out whole, here on the second write event.
       EXPECT_FALSE(h.client.state().pending_send.has_value());
     }},
    {"SocketTakesNothingAndTheRestFollowsLater",
     [](Harness& h) {
       h.logged_in();
       // A send that returns zero is no error, so no box is expected. send_pending posts another
       // write event and returns, because trying again in its own loop would hold up the client's
       // queue for as long as the socket takes nothing.
       h.platform.send_script = {0};
       h.client.who();
       h.run();
     },
     {},
     {"Submitting request for 'Who' list"},
     [](Harness& h) { EXPECT_THAT(h.platform.sent, ElementsAre("W")); }},
    {"SendFailsAndClosesWithoutAReport",
     [](Harness& h) {
       h.logged_in();
       // Any failure but would-block gives the connection up. send_pending stores the code as
       // close_reason and posts FD_CLOSE with error 0, so the reason appears in the log's closing
       // line in place of a box.
       h.platform.send_script = {-10053};
       h.client.who();
       h.run();
     },
     {},
     {"Submitting request for 'Who' list", "Socket close request",
      "Connection closed: Software caused connection abort"},
     [](Harness& h) {
       EXPECT_FALSE(h.client.state().pending_send.has_value());
       EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
     }},
    {"ReceiveFails",
     [](Harness& h) {
       h.logged_in();
       // A receive that fails with a real error is reported and ends the read event, without "Msg
       // end", which is logged just for would-block. The connection is not closed at this point;
       // that is left to a close event.
       h.platform.incoming.push_back({{}, 10054, false});
       h.platform.socket_reports(h.client, FD_READ);
       h.run();
     },
     {kAliceErrorCaption + "FD_READ recv failed: 10054: WSAECONNRESET: Connection reset by peer"},
     {},
     [](Harness& h) { EXPECT_NE(h.client.state().current_socket, NO_SOCKET); }},
    {"ServerClosesWithoutGoodbye",
     [](Harness& h) {
       h.logged_in();
       // The next receive returns 0 and read_records posts FD_CLOSE. No goodbye was exchanged, so
       // on_close counts the end as unexpected, and with no error code at hand it names the server
       // as the one that closed.
       h.platform.server_closes();
       h.platform.socket_reports(h.client, FD_READ);
       h.run();
     },
     {},
     {"Socket close request", "Connection closed by the server"},
     [](Harness& h) {
       EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
       EXPECT_THAT(h.platform.open_sockets, IsEmpty());
     }},
    {"RecipientOnlyBlanks",
     [](Harness& h) {
       h.logged_in();
       // Trimming leaves nothing of the recipient, and the check stands before the log line and
       // the command, so the warning is the only trace of the attempt.
       h.send(" \t ", "hi");
     },
     {"KOVEN Relay Client - alice | Recipient name missing"},
     {},
     [](Harness& h) { EXPECT_THAT(h.platform.sent, IsEmpty()); }},
    {"MessageOfOnlyLineBreaks",
     [](Harness& h) {
       h.logged_in();
       // Line breaks count as blanks for the trimming, so a text made of them is as empty as one
       // of spaces.
       h.send("bob", "\r\n\r\n \r\n");
     },
     {"KOVEN Relay Client - alice | Cannot send empty buffer message"},
     {},
     [](Harness& h) { EXPECT_THAT(h.platform.sent, IsEmpty()); }},
};

INSTANTIATE_TEST_SUITE_P(Table, RelayClientFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& row) { return row.param.name; });

// ---------------------------------------------------------------------------------------------
// Commands: what goes on the wire for what was typed.

TEST(RelayClientCommands, BlanksAroundNamesAreTrimmedButLoggedAsTyped) {
  // The two commands treat the typed text differently. log_in logs it before trimming, blanks
  // included, while a message is trimmed first, so its log lines show the recipient and the text
  // as they go out.
  Harness h;
  h.connect();
  h.receive(record(REC_SERVER_CONNECTED, std::string("Please login.\0", 14)));
  h.platform.take_log();

  h.log_in("  bob\t ");
  EXPECT_THAT(h.platform.take_log(), ElementsAre("Logging in as :   bob\t "));
  EXPECT_THAT(h.platform.sent, ElementsAre("Hbob"));
  h.receive(record(REC_LOGIN_STATUS, "Welcome to my world, bob!"));
  // The title's name comes from the trimmed login name the client stored when it sent the command;
  // the welcome text is logged but not searched for a name.
  EXPECT_EQ(h.platform.title, "KOVEN Relay Client - bob");

  h.platform.sent.clear();
  h.platform.take_log();
  // Only the ends are trimmed: the tab in front and the two line breaks behind go, the one between
  // the lines stays.
  h.send("  alice ", "\tline one\r\nline two\r\n\r\n");
  EXPECT_THAT(h.platform.take_log(),
              ElementsAre("Sending message to: alice", "To alice: line one\r\nline two"));
  EXPECT_THAT(h.platform.sent, ElementsAre("Ualice line one\r\nline two"));
}

TEST(RelayClientCommands, NameOfOnlyBlanksSendsNothingAndWarnsNothing) {
  Harness h;
  h.connect();
  h.platform.take_log();
  // The entry is logged and then dropped before the login name is stored or a command queued.
  // Unlike a message without a recipient, it brings up no warning.
  h.log_in("   ");
  EXPECT_THAT(h.platform.take_log(), ElementsAre("Logging in as :    "));
  EXPECT_THAT(h.platform.sent, IsEmpty());
  EXPECT_THAT(h.platform.queue, IsEmpty());
  EXPECT_THAT(h.platform.take_boxes(), IsEmpty());
}

TEST(RelayClientCommands, CancelledDialogsDoNothing) {
  Harness h;
  h.platform.address_answers.push_back(std::nullopt);
  // Called on the client itself, with no run() after it, so that the queue can be checked for
  // events the cancelled command might have posted.
  h.client.connect();
  EXPECT_EQ(h.client.state().current_socket, 3);  // made and kept, unconnected
  EXPECT_THAT(h.platform.queue, IsEmpty());

  h.platform.login_answers.push_back(std::nullopt);
  h.client.log_in();
  h.platform.message_answers.push_back(std::nullopt);
  h.client.send_message();
  EXPECT_THAT(h.platform.queue, IsEmpty());
  // Each command asks first and logs afterwards, so a cancelled one leaves no line.
  EXPECT_THAT(h.platform.log, IsEmpty());
}

// What the next Send Message dialog opens with, after each way the last one ended.
TEST(RelayClientCommands, SendDialogKeepsWhatWasNotSentAndTheLastRecipient) {
  struct Step {
    std::optional<MessageRequest> answer;
    Lines boxes;
    Lines sent;
    // What the client holds as the draft after this step, and so what the dialog of the following
    // step must open with.
    MessageRequest next_draft;
  };
  const std::string warning = "KOVEN Relay Client - alice | ";
  // The order matters, as each entry starts from the draft the one before left. A refused message
  // is kept exactly as typed, blanks included, because send_message stores it before the checks.
  // One that goes out leaves its trimmed recipient and no text, so " bob " comes back as "bob".
  const Step steps[] = {
      {MessageRequest{"  ", "hello\r\nthere"},
       {warning + "Recipient name missing"},
       {},
       {"  ", "hello\r\nthere"}},
      {MessageRequest{"bob", "\r\n  "},
       {warning + "Cannot send empty buffer message"},
       {},
       {"bob", "\r\n  "}},
      {std::nullopt, {}, {}, {"bob", "\r\n  "}},  // Cancel keeps the draft as it was
      {MessageRequest{" bob ", "hi "}, {}, {"Ubob hi"}, {"bob", ""}},
      {MessageRequest{"carol", "ho"}, {}, {"Ucarol ho"}, {"carol", ""}},
  };
  Harness h;
  h.logged_in();
  EXPECT_EQ(h.client.state().draft, MessageRequest{});
  for (const Step& step : steps) {
    h.platform.message_answers.push_back(step.answer);
    h.client.send_message();
    h.run();
    EXPECT_THAT(h.platform.take_boxes(), ElementsAreArray(step.boxes));
    EXPECT_THAT(h.platform.sent, ElementsAreArray(step.sent));
    h.platform.sent.clear();
    EXPECT_EQ(h.client.state().draft, step.next_draft)
        << "after " << (step.answer ? step.answer->recipient + "/" + step.answer->text : "Cancel");
  }
  // Each dialog opened with the draft the step before left.
  ASSERT_EQ(h.platform.drafts.size(), std::size(steps));
  // Starts at 1 because the first dialog opened with the empty draft, which was checked before the
  // loop.
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    EXPECT_EQ(h.platform.drafts[i], steps[i - 1].next_draft) << i;
  }
}

// The address, the name and the recipient are remembered once the server has taken them: the
// address when it greets, the name when it welcomes, the recipient when the message goes out.
TEST(RelayClientCommands, FieldsAreRememberedOnceTheServerTakesThem) {
  Harness h;
  h.connect("192.0.2.9");  // never greets: replaced by the next Connect
  h.connect("10.0.0.1");
  EXPECT_THAT(h.platform.remembered, IsEmpty());
  h.receive(record(REC_SERVER_CONNECTED, std::string("Please login.\0", 14)));
  h.log_in(" bob ");
  // A server error record queues no reply notice, so the refused "bob" is not remembered even
  // though the client already holds it as the login name. The 19 counts the 18 characters of the
  // text and the NUL after them.
  h.receive(record(REC_SERVER_ERROR, std::string("Login name invalid\0", 19)));
  EXPECT_EQ(h.platform.remembered,
            (std::map<RememberedField, std::string>{{RememberedField::ServerAddress, "10.0.0.1"}}));
  h.log_in(" alice ");
  h.receive(record(REC_LOGIN_STATUS, "Welcome to my world, alice!"));
  h.send("", "no recipient");
  // The recipient is remembered in its trimmed form and without waiting for the server's answer,
  // unlike the address and the login name, which wait for a record.
  h.send(" carol ", "hi");
  EXPECT_EQ(h.platform.remembered, (std::map<RememberedField, std::string>{
                                       {RememberedField::ServerAddress, "10.0.0.1"},
                                       {RememberedField::LoginName, "alice"},
                                       {RememberedField::Recipient, "carol"}}));
}

TEST(RelayClientCommands, LongMessageGoesOutInPiecesOfAtMost1024Bytes) {
  Harness h;
  h.logged_in();
  std::string text;
  // Numbered words make the text differ all along its length, so a piece lost, repeated or out of
  // order shows when the pieces are joined again.
  for (int i = 0; text.size() < 3000; ++i) text += "word" + std::to_string(i) + ' ';
  // Ends the text in something other than a blank; the loop's last space would be trimmed before
  // sending, and the joined pieces would no longer match.
  text += "end";
  // The first send takes only part of what it is offered; the rest follows in order.
  h.platform.send_script = {700};
  h.send("bob", text);

  std::string joined;
  for (const std::string& piece : h.platform.sent) {
    EXPECT_LE(piece.size(), 1024u);
    joined += piece;
  }
  EXPECT_EQ(joined, "Ubob " + text);
  EXPECT_EQ(h.platform.sent.front().size(), 700u);
  // After the short first send the client offers a full piece again, starting at byte 700, and not
  // just the 324 bytes left of the first piece.
  EXPECT_EQ(h.platform.sent[1].size(), 1024u);
  EXPECT_FALSE(h.client.state().pending_send.has_value());
}

TEST(RelayClientCommands, NewCommandReplacesOneNotYetSent) {
  Harness h;
  h.logged_in();
  // Two commands with no run() between them. There is room for one pending send, so the goodbye
  // takes the place of "W". Both commands post a write event: the first sends "B", and the second
  // finds nothing pending and does nothing.
  h.client.who();
  h.client.log_out();
  h.run();
  EXPECT_THAT(h.platform.sent, ElementsAre("B"));
}

// ---------------------------------------------------------------------------------------------
// Reading records.

struct ReadCase {
  std::string name;
  std::vector<std::string> receives;  // the chunks one read event receives in turn
  Lines log;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class RelayClientRead : public ::testing::TestWithParam<ReadCase> {};

// All chunks are in place before the single read event, so the log shows how one event splits and
// joins what it receives, and in what order a message and the records after it appear.
TEST_P(RelayClientRead, LogsEachRecordOfOneReadEvent) {
  const ReadCase& c = GetParam();
  Harness h;
  h.logged_in();
  for (const std::string& chunk : c.receives) h.platform.server_sends(chunk);
  h.platform.socket_reports(h.client, FD_READ);
  h.run();
  EXPECT_THAT(h.platform.take_log(), ElementsAreArray(c.log));
}

// Runs through the alphabet again and again, so 28 bytes give a to z and then "ab". A missing or
// doubled stretch breaks the run, unless its length is a multiple of 26.
std::string long_text(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The records the server forwards when `sender` sends `text` to the harness's user, alice: one
// record for each receive of the command, the first with the sender's name. (The texts here
// hold no blanks, which the server would trim at a receive's edge.)
std::string forwarded(std::string_view sender, std::string_view text) {
  // The command reads "Ualice " and then the text, so 7 bytes of the first receive are not text.
  // For 3000 bytes of text the command is 3007 long and the receives carry 1017, 1024 and 959
  // bytes of it.
  const std::string command = build_upload_command("alice", text);
  std::string records;
  for (std::size_t at = 0; at < command.size(); at += RECEIVE_SIZE) {
    const std::string_view received = std::string_view(command).substr(at, RECEIVE_SIZE);
    // Skips the command letter, "alice" and the blank, 7 bytes in all. Later receives hold nothing
    // but text and go on without a sender, which is how the client knows them for continuations.
    records += at == 0 ? build_record(REC_MESSAGE, sender, received.substr(7))
                       : build_record(REC_MESSAGE, std::nullopt, received);
  }
  return records;
}

// "Msg end" stands in a case when the event ended by finding the socket empty. It is missing where
// the last record was one with its own log line, such as server info, because read_records then
// leaves without another receive. A message's text is held back until something ends the message,
// so its parts appear as one line. In the flood case 70 * 1024 is 71680 bytes; with 6144 of them
// cut, 65536 are shown.
const ReadCase kReads[] = {
    {"Message", {message_record("alice", "hello")}, {"Msg from alice: ", "hello", "Msg end"}},
    {"MessageKeepsItsLineBreaks",
     {message_record("alice", "one\r\ntwo")},
     {"Msg from alice: ", "one\r\ntwo", "Msg end"}},
    {"NothingToRead", {}, {"Msg end"}},
    {"TwoRecordsInOneReceive",
     {record(REC_SERVER_INFO, "alice bob") + record(REC_FORWARD_NOTICE, "Forwarding data to: bob")},
     {"Server info: alice bob", "Forwarding data to: bob"}},
    {"RecordCutAcrossTwoReceives",
     {"ISer", std::string("ver list\0\0\0", 11)},
     {"Server info: Server list"}},
    {"MessageThenInfoInOneReceive",
     {message_record("bob", "hi") + record(REC_SERVER_INFO, "alice bob")},
     {"Msg from bob: ", "hi", "Server info: alice bob"}},
    {"LongMessageInSeveralRecordsArrivesWhole",
     // The server forwards a long text as a record with the sender, then records without it.
     {message_record("alice", long_text(3000).substr(0, 1017)) +
      record(REC_MESSAGE, long_text(3000).substr(1017, 1024)) +
      record(REC_MESSAGE, long_text(3000).substr(2041))},
     {"Msg from alice: ", long_text(3000), "Msg end"}},
    {"FifteenByteSender",
     {message_record("abcdefghijklmno", "hi there")},
     {"Msg from abcdefghijklmno: ", "hi there", "Msg end"}},
    {"SenderNeverLoggedIn", {message_record("", "hi")}, {"Msg from : ", "hi", "Msg end"}},
    {"NoSenderField",
     {record(REC_MESSAGE, "abcdefghijklmnopqrstuvwxyz more")},
     {"Msg from : ", "abcdefghijklmnopqrstuvwxyz more", "Msg end"}},
    {"TwoMessagesFromOneSender",
     {forwarded("carol", "first") + forwarded("carol", "second")},
     {"Msg from carol: ", "first", "Msg from carol: ", "second", "Msg end"}},
    {"MessagesFromTwoSenders",
     {forwarded("bob", "hi") + forwarded("carol", "hello")},
     {"Msg from bob: ", "hi", "Msg from carol: ", "hello", "Msg end"}},
    {"LongMessageThenAShortOneFromSomeoneElse",
     {forwarded("bob", long_text(3000)) + forwarded("carol", "short")},
     {"Msg from bob: ", long_text(3000), "Msg from carol: ", "short", "Msg end"}},
    {"MessageOneByteShortOfAFullReceiveThenAnother",
     {forwarded("bob", long_text(1016)) + forwarded("carol", "hi")},
     {"Msg from bob: ", long_text(1016), "Msg from carol: ", "hi", "Msg end"}},
    {"FullReceiveShortenedByTheServersTrimming",
     // Three blanks at the receive's edge became CR LF and a NUL; the record's length on the
     // wire still shows a full receive.
     {build_record(REC_MESSAGE, "bob", long_text(1014) + "\r\n" + '\0') +
      record(REC_MESSAGE, "rest")},
     {"Msg from bob: ", long_text(1014) + "\r\nrest", "Msg end"}},
    {"ShortMessageEndingInALineBreakThenAnother",
     {message_record("bob", "hi\r\n") + forwarded("carol", "next")},
     {"Msg from bob: ", "hi\r\n", "Msg from carol: ", "next", "Msg end"}},
    {"ContinuationFloodIsCutAtTheBound",
     {forwarded("bob", long_text(70 * 1024))},
     {"Msg from bob: ",
      long_text(IncomingMessages::MAX_TEXT_BYTES) + " [6144 more bytes cut]", "Msg end"}},
    {"UnknownRecordIsIgnored", {record('Z', "stray")}, {"Msg end"}},
    {"UnknownRecordAfterAMessageIsMoreText",
     {message_record("bob", "one") + record('Z', "two")},
     {"Msg from bob: ", "oneZtwo", "Msg end"}},
};

INSTANTIATE_TEST_SUITE_P(Table, RelayClientRead, ::testing::ValuesIn(kReads),
                         [](const auto& row) { return row.param.name; });

// The half record yields nothing to show, so the first event logs just "Msg end". The reader keeps
// the bytes between events, and the second event completes the record. Clearing the reader at the
// end of an event would lose it.
TEST(RelayClientRead, RecordCutAcrossReadEventsIsReadWhenItsRestArrives) {
  Harness h;
  h.logged_in();
  h.receive("LWelcome to my ");
  EXPECT_THAT(h.platform.take_log(), ElementsAre("Msg end"));
  h.receive(std::string("world, alice!\0\0", 15));
  EXPECT_THAT(h.platform.take_log(), ElementsAre("Login status: Welcome to my world, alice!"));
}

TEST(RelayClientRead, MessageGoingOnInTheNextReadEventIsShownUnderItsSenderAgain) {
  Harness h;
  h.logged_in();
  const std::string text = long_text(2000);
  const std::string records = forwarded("bob", text);
  // The length of bob's first record on the wire: one type byte, four for "bob" and the byte after
  // it, and the 1017 bytes of text that fit the first receive, with the record's padding on top.
  // Cutting there ends the first read event exactly between two records.
  const std::size_t first_record = padded_length(1 + 4 + 1017);
  h.receive(records.substr(0, first_record));
  h.receive(records.substr(first_record) + forwarded("carol", "hi"));
  EXPECT_THAT(h.platform.take_log(),
              ElementsAre("Msg from bob: ", text.substr(0, 1017), "Msg end", "Msg from bob: ",
                          text.substr(1017), "Msg from carol: ", "hi", "Msg end"));
}

// Each message is announced once, after it is logged; its rest in a later read event is not a
// new message.
TEST(RelayClientRead, EachNewMessageIsAnnouncedOnceWithItsSenderAndText) {
  Harness h;
  h.logged_in();
  const std::string text = long_text(2000);
  const std::string records = forwarded("bob", text);
  const std::size_t first_record = padded_length(1 + 4 + 1017);
  // Three messages in one event, the last of them incomplete. Each is announced when its text is
  // shown, and bob's is shown at the end of the event with the 1017 bytes that have come so far.
  h.receive(forwarded("carol", "hi") + forwarded("dave", "one\r\ntwo") +
            records.substr(0, first_record));
  h.receive(records.substr(first_record));
  h.receive(record(REC_SERVER_INFO, "alice bob"));
  using Message = std::pair<std::string, std::string>;
  // Three entries and no fourth: the remainder of bob's text was logged in the later event but not
  // announced, and the user list is no message.
  EXPECT_THAT(h.platform.messages,
              ElementsAre(Message{"carol", "hi"}, Message{"dave", "one\r\ntwo"},
                          Message{"bob", text.substr(0, 1017)}));
}

TEST(RelayClientRead, ServerClosingMidMessageStillShowsItsText) {
  Harness h;
  h.logged_in();
  h.platform.server_sends(message_record("bob", "bye"));
  // The receive after the message returns 0. read_records ends the message before it posts
  // FD_CLOSE, so the text is logged ahead of the closing lines, and there is no "Msg end" because
  // the socket was closed, not empty.
  h.platform.server_closes();
  h.platform.socket_reports(h.client, FD_READ);
  h.run();
  EXPECT_THAT(h.platform.take_log(), ElementsAre("Msg from bob: ", "bye", "Socket close request",
                                                 "Connection closed by the server"));
}

// ---------------------------------------------------------------------------------------------
// The chat line: the same command, log lines and guards as Send.

TEST(RelayClientChatLine, SendsAsSendDoesAndRefusesWhatSendRefuses) {
  struct Case {
    MessageRequest typed;
    bool sent;
    Lines log;
    Lines wire;
    Lines boxes;
  };
  // With "Ubob " in front the command is 4099 bytes long: four pieces of 1024 and a last one of 3.
  // The first piece holds 1019 bytes of text, so the later ones start at 1019, 2043, 3067 and
  // 4091.
  const std::string long_text(4094, 'x');
  const Case cases[] = {
      {{"bob", "hi"}, true, {"Sending message to: bob", "To bob: hi"}, {"Ubob hi"}, {}},
      {{" bob ", "two\r\nlines\r\n"},
       true,
       {"Sending message to: bob", "To bob: two\r\nlines"},
       {"Ubob two\r\nlines"},
       {}},
      {{"bob", long_text},
       true,
       {"Sending message to: bob", "To bob: " + long_text},
       {"Ubob " + long_text.substr(0, 1019), long_text.substr(1019, 1024),
        long_text.substr(2043, 1024), long_text.substr(3067, 1024), long_text.substr(4091)},
       {}},
      {{" ", "hi"}, false, {}, {}, {"KOVEN Relay Client - alice | Recipient name missing"}},
      {{"bob", "\r\n "},
       false,
       {},
       {},
       {"KOVEN Relay Client - alice | Cannot send empty buffer message"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.recipient + "|" + c.typed.text.substr(0, 20));
    Harness h;
    h.logged_in();
    // Logging in has already shown dialogs, so the count is taken here and compared afterwards:
    // the chat line must open none of its own, whether it sends or refuses.
    const int dialogs = h.platform.dialogs_shown;
    EXPECT_EQ(h.client.send_line(c.typed), c.sent);
    h.run();
    EXPECT_THAT(h.platform.take_log(), ElementsAreArray(c.log));
    EXPECT_THAT(h.platform.sent, ElementsAreArray(c.wire));
    EXPECT_THAT(h.platform.take_boxes(), ElementsAreArray(c.boxes));
    EXPECT_EQ(h.platform.dialogs_shown, dialogs);
    // A message that went out leaves its recipient for the next one, in the dialog too.
    if (c.sent) {
      EXPECT_EQ(h.client.state().draft, (MessageRequest{"bob", {}}));
    }
  }
}

// A message is the user's until the server has answered for it: when the connection ends
// first, the log says so and the next send proposes it again.
TEST(RelayClientChatLine, MessageNotAnsweredBeforeTheConnectionEndsIsOfferedAgain) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> after_send;
    Lines log;
    std::vector<MessageRequest> offered;
  };
  // The same message is sent in every case; the cases differ only in what happens before the
  // server's answer for it, or in place of that answer.
  const MessageRequest typed{"bob", "half-written message"};
  const auto server_closes = [](Harness& h) {
    h.platform.server_closes();
    h.platform.socket_reports(h.client, FD_READ);
    h.run();
  };
  const Case cases[] = {
      {"ServerGoneBeforeTheNotice", server_closes,
       {"Socket close request", "Connection closed by the server",
        "Message to bob may not have arrived"},
       {typed}},
      {"NoticeCameFirst",
       [&](Harness& h) {
         // The forward notice clears the message from the unconfirmed list, so the close after it
         // has nothing to name in the log and nothing to offer.
         h.receive(record(REC_FORWARD_NOTICE, "Forwarding data to: bob"));
         server_closes(h);
       },
       {"Forwarding data to: bob", "Socket close request", "Connection closed by the server"},
       {}},
      {"RecipientUnknown",
       [](Harness& h) { h.receive(record(REC_SERVER_ERROR, "Recipient bob not found - ignored")); },
       {"Server error: Recipient bob not found - ignored"},
       {typed}},
      {"SendFailed",
       [](Harness& h) {
         // The message itself has already gone out; it is the later Who that fails. The close this
         // causes still finds the message unanswered, because being sent is not enough to take it
         // off the list.
         h.platform.send_script = {-10053};
         h.client.who();
         h.run();
       },
       {"Submitting request for 'Who' list", "Socket close request",
        "Connection closed: Software caused connection abort",
        "Message to bob may not have arrived"},
       {typed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.logged_in();
    ASSERT_TRUE(h.client.send_line(typed));
    h.run();
    // Drops the lines of the send itself, so that each case lists just what followed.
    h.platform.take_log();
    c.after_send(h);
    EXPECT_THAT(h.platform.take_log(), ElementsAreArray(c.log));
    EXPECT_THAT(h.platform.offered, ElementsAreArray(c.offered));
    // The Send Message dialog proposes it too.
    h.platform.message_answers.push_back(std::nullopt);
    // Cancelled at once: the dialog is opened only to record the draft it was given. When nothing
    // was offered again, that draft is the recipient alone, as any message that went out leaves
    // it.
    h.client.send_message();
    ASSERT_FALSE(h.platform.drafts.empty());
    const MessageRequest proposed = c.offered.empty() ? MessageRequest{"bob", {}} : c.offered[0];
    EXPECT_EQ(h.platform.drafts.back(), proposed);
  }
}

// The server dies while the Send Message dialog is open; OK then sends into no connection.
TEST(RelayClientChatLine, MessageConfirmedAfterTheServerDiedIsNotLost) {
  Harness h;
  h.logged_in();
  h.platform.server_closes();
  h.platform.socket_reports(h.client, FD_READ);
  h.run();
  EXPECT_THAT(h.platform.take_log(),
              ElementsAre("Socket close request", "Connection closed by the server"));
  // The command is accepted and queued although there is no socket. Its write event fails to send,
  // which posts a close event, and on_close then finds the message on the unconfirmed list. No
  // reason for the close is logged, since there was no connection left to lose.
  h.send("bob", "half-written message");
  EXPECT_THAT(h.platform.take_log(),
              ElementsAre("Sending message to: bob", "To bob: half-written message",
                          "Socket close request", "Message to bob may not have arrived"));
  EXPECT_THAT(h.platform.offered, ElementsAre(MessageRequest{"bob", "half-written message"}));
  h.platform.message_answers.push_back(std::nullopt);
  h.client.send_message();
  EXPECT_EQ(h.platform.drafts.back(), (MessageRequest{"bob", "half-written message"}));
}

TEST(RelayClientChatLine, EveryMessageNotAnsweredIsNamedAndTheFirstOfferedAgain) {
  Harness h;
  h.logged_in();
  ASSERT_TRUE(h.client.send_line({"bob", "one"}));
  ASSERT_TRUE(h.client.send_line({"carol", "two"}));
  ASSERT_TRUE(h.client.send_line({"bob", "three"}));
  h.run();
  // The server answers the first message to carol: it had read the one before it too.
  h.receive(record(REC_FORWARD_NOTICE, "Forwarding data to: carol"));
  h.platform.take_log();
  h.platform.server_closes();
  h.platform.socket_reports(h.client, FD_READ);
  h.run();
  // answered() looks from the oldest message for the first one to carol, the second of three, and
  // removes it with everything before it. Of the two messages to bob, only "three" is left to be
  // named and offered.
  EXPECT_THAT(h.platform.take_log(),
              ElementsAre("Socket close request", "Connection closed by the server",
                          "Message to bob may not have arrived"));
  EXPECT_THAT(h.platform.offered, ElementsAre(MessageRequest{"bob", "three"}));
}

TEST(RelayClientUsers, ListIsTheLastUserListAndTheSendersSince) {
  Harness h;
  h.logged_in();
  // No list is shown until the server sends one or a message arrives; greeting and login do not
  // touch it.
  EXPECT_FALSE(h.platform.users.has_value());
  // A connection not logged in stands in the list as an empty name.
  h.receive(record(REC_SERVER_INFO, "alice  bob carol "));
  // The two blanks after "alice" enclose an empty name, which plausible_name refuses because it is
  // shorter than two bytes.
  EXPECT_EQ(h.platform.users, (Lines{"alice", "bob", "carol"}));
  h.receive(message_record("dave", "hi"));
  h.receive(message_record("bob", "hi again"));
  // dave is added at the end because he has written and was not listed. bob has written too, but a
  // name already there is not added again.
  EXPECT_EQ(h.platform.users, (Lines{"alice", "bob", "carol", "dave"}));
  // What no user could be called is left out: too short, too long, control bytes.
  h.receive(record(REC_SERVER_INFO, "alice x \x1b[2Jred erin sixteen-letters-"));
  // A new list replaces the old one, senders included, so bob, carol and dave are gone. "x" has
  // one byte where two are needed, the second name holds an escape byte, and "sixteen-letters-" is
  // 16 bytes long, one over the limit.
  EXPECT_EQ(h.platform.users, (Lines{"alice", "erin"}));
  h.receive(record(REC_SERVER_INFO, ""));
  EXPECT_EQ(h.platform.users, Lines{});
}

// ---------------------------------------------------------------------------------------------
// The connection's end, and connecting again.

TEST(RelayClientConnection, EndTheUserDidNotAskForIsSaidOnce) {
  Harness h;
  h.logged_in();
  h.platform.server_closes();
  h.platform.socket_reports(h.client, FD_READ);
  // Two close events reach the client, this one and the one read_records posts on reading the end.
  // The first to arrive closes the socket and gives the reason; the other finds NO_SOCKET and logs
  // just the request.
  h.platform.socket_reports(h.client, FD_CLOSE);
  h.run();
  EXPECT_THAT(h.platform.take_log(),
              ElementsAre("Socket close request", "Connection closed by the server",
                          "Socket close request"));
}

TEST(RelayClientConnection, LostConnectionReturnsTheWindowToNotConnected) {
  Harness h;
  h.logged_in();
  h.platform.server_closes();
  h.platform.socket_reports(h.client, FD_READ);
  h.run();
  EXPECT_EQ(h.platform.title, kNotLoggedIn);
  EXPECT_EQ(h.platform.enabled, Items{MenuItem::Connect});
  EXPECT_THAT(h.platform.take_socket_calls(), ElementsAre("shutdown 3", "close 3"));
  // Has to be reset with the socket. If it stayed true, the next close would read from its socket
  // first and could take a connection that was never greeted for one lost.
  EXPECT_FALSE(h.client.state().server_connected);

  // And the client can connect again.
  h.platform.incoming.clear();
  h.connect();
  // The new attempt has a socket of its own, number 4, and nothing more is done to number 3, which
  // was closed when the connection was lost.
  EXPECT_THAT(h.platform.take_socket_calls(), ElementsAre("connect 4"));
}

TEST(RelayClientConnection, ResetIsReportedThenHandledAsALostConnection) {
  Harness h;
  h.logged_in();
  // FD_CLOSE is the one event that is still carried out after its error is reported; for the
  // others on_socket_event returns. The event's own code gives the reason in the log, and the 32
  // in the box is the value of FD_CLOSE.
  h.platform.socket_reports(h.client, FD_CLOSE, 10054);
  h.run();
  EXPECT_THAT(h.platform.take_boxes(),
              ElementsAre(kAliceErrorCaption +
                          "wsaAsyncEventErr:  32 failed: 10054: WSAECONNRESET: Connection reset "
                          "by peer"));
  EXPECT_THAT(h.platform.take_log(), ElementsAre("Socket close request",
                                                 "Connection closed: Connection reset by peer"));
  EXPECT_EQ(h.platform.enabled, Items{MenuItem::Connect});
  EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
  EXPECT_THAT(h.platform.open_sockets, IsEmpty());
}

TEST(RelayClientConnection, ConnectAfterAFailedAttemptStartsAFreshConnect) {
  Harness h;
  h.connect();
  // The refused connect leaves connect_issued set. Replacing the socket clears it; otherwise
  // on_connect_event would take the new socket's event for the end of a connect already started
  // and never call connect.
  h.platform.socket_reports(h.client, FD_CONNECT, 10061);
  h.run();
  h.platform.take_boxes();
  h.connect();
  // The refused socket is closed and connect is started on the new one.
  EXPECT_THAT(h.platform.take_socket_calls(),
              ElementsAre("connect 3", "shutdown 3", "close 3", "connect 4"));
  EXPECT_EQ(h.platform.open_sockets, std::set<Socket>{4});
  EXPECT_TRUE(h.client.state().connect_issued);
}

TEST(RelayClientConnection, SecondConnectBeforeTheGreetingClosesTheFirstSocket) {
  Harness h;
  h.connect();
  h.connect();
  EXPECT_EQ(h.client.state().current_socket, 4);
  EXPECT_EQ(h.platform.open_sockets, std::set<Socket>{4});
  // A late event of the first socket is applied to the current one, and the one connect
  // already started on it is not started again.
  h.platform.queue.push_back({false, 3, FD_CONNECT, 0, 0, 0, {}});
  h.run();
  EXPECT_THAT(h.platform.take_socket_calls(),
              ElementsAre("connect 3", "shutdown 3", "close 3", "connect 4"));
}

// Dotted and IPv6 addresses are read at once; anything else that is no number goes to the
// resolver, and its answer, when it names an address, starts the connection as an address does.
// An IPv6 address needs a socket of its own family in place of the one Connect made.
TEST(RelayClientConnection, AddressTextsAreReadOrLookedUp) {
  struct Case {
    std::string text;
    Lines lookups;
    // Empty when the text must lead to no connection. The port is left 0 in the table and filled
    // in before the comparison, since the client sets it whatever the address came with.
    std::optional<ServerAddress> connected_to;
    Lines socket_calls;
    Lines boxes;
    std::string failure;  // the reason the log gives when it fails
  };
  const std::string invalid = kErrorCaption + "Invalid host address failed: 0: [0] No Error";
  // Three labels of 63 bytes, one of 61 and three dots: 253 bytes, the longest host name DNS
  // allows, with labels of the longest kind.
  const std::string name_253 = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                               std::string(63, 'c') + "." + std::string(61, 'd');
  const Lines on_first = {"connect 3"};
  // Connect has made an IPv4 socket, number 3, before it knows the address. For an IPv6 address
  // try_next_address closes it unused and connects on a new one, number 4.
  const Lines on_ipv6 = {"shutdown 3", "close 3", "connect 4"};
  const ServerAddress chat = {0xC0A80007, 0};
  const ServerAddress longest = {0xC0A80008, 0};
  const Case cases[] = {
      {"127.0.0.1", {}, ServerAddress{0x7F000001, 0}, on_first, {}, {}},
      {"10.1.2.3", {}, ServerAddress{0x0A010203, 0}, on_first, {}, {}},
      // The longest dotted address and the longest host name arrive whole.
      {"127.100.100.100", {}, ServerAddress{0x7F646464, 0}, on_first, {}, {}},
      {name_253, {name_253}, longest, on_first, {}, {}},
      {"::1", {}, ipv6_loopback(), on_ipv6, {}, {}},
      {"[::1]", {}, ipv6_loopback(), on_ipv6, {}, {}},
      {"localhost", {"localhost"}, ServerAddress{0x7F000001, 0}, on_first, {}, {}},
      {"chat.example", {"chat.example"}, chat, on_first, {}, {}},
      {"six.example", {"six.example"}, ipv6_loopback(), on_ipv6, {}, {}},
      {"no-such-host.invalid", {"no-such-host.invalid"}, std::nullopt, {}, {invalid},
       "Host name not found"},
      // Numbers the dotted reader refuses are not names either.
      {"255.255.255.255", {}, std::nullopt, {}, {invalid}, "Invalid host address"},
      {"1.2.3.256", {}, std::nullopt, {}, {invalid}, "Invalid host address"},
      {"0xffffffff", {}, std::nullopt, {}, {invalid}, "Invalid host address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Harness h;
    h.platform.hosts.emplace("chat.example", std::vector{chat});
    h.platform.hosts.emplace("six.example", std::vector{ipv6_loopback()});
    h.platform.hosts.emplace(name_253, std::vector{longest});
    h.connect(c.text);
    EXPECT_THAT(h.platform.lookups, ElementsAreArray(c.lookups));
    EXPECT_THAT(h.platform.take_boxes(), ElementsAreArray(c.boxes));
    // The log shows the text as entered, whatever it turned out to be, and why it failed.
    Lines log = {"Connection host addr: " + c.text};
    if (!c.failure.empty()) {
      log.push_back("Could not connect to " + c.text + " port 3210: " + c.failure);
    }
    EXPECT_THAT(h.platform.take_log(), ElementsAreArray(log));
    EXPECT_THAT(h.platform.take_socket_calls(), ElementsAreArray(c.socket_calls));
    if (c.connected_to) {
      ServerAddress expected = *c.connected_to;
      expected.port = RELAY_PORT;
      EXPECT_EQ(h.platform.connected_to, expected);
      // Checks the socket as well as the address: an IPv6 address given to the IPv4 socket could
      // not be reached, yet the address comparison alone would pass.
      EXPECT_EQ(h.platform.socket_families.at(h.client.state().current_socket),
                expected.family);
    } else {
      EXPECT_EQ(h.client.state().current_socket, 3);  // kept, unconnected
    }
  }
}

// A name's addresses are tried in the resolver's order, each on a fresh socket once the one
// before has failed, whether the failure comes at once or as the connect's end; only the last
// failure is reported. A connection made to one of them ends the trying.
TEST(RelayClientConnection, NameAddressesAreTriedInOrderUntilOneAnswers) {
  const ServerAddress first = ipv6_loopback();
  const ServerAddress second = {0xC0A80007, 0};
  const ServerAddress third = {0x0A000001, 0};
  const std::string refused =
      kErrorCaption + "wsaAsyncEventErr:  16 failed: 10061: WSAECONNREFUSED: Connection refused";
  Harness h;
  // The families are mixed on purpose: going from the first address to the second changes the
  // family, and going on to the third keeps it but still needs a new socket, because the one
  // before has failed.
  h.platform.hosts.emplace("many.example", std::vector{first, second, third});
  h.connect("many.example");
  EXPECT_THAT(h.platform.take_socket_calls(), ElementsAre("shutdown 3", "close 3", "connect 4"));
  EXPECT_EQ(h.platform.connected_to.family, AddressFamily::Ipv6);

  h.platform.socket_reports(h.client, FD_CONNECT, 10061);
  // Set before run(), while the refusal is still waiting in the queue. The second address then
  // fails inside the connect call, so both ways to the next address are taken: from
  // on_socket_event for the first and from on_connect_event for the second.
  h.platform.connect_script = {10051};  // the next fails at once
  h.run();
  // Reaching socket 6 also shows that the list survives a change of socket. replace_current_socket
  // clears the untried addresses, so try_next_address has to set the rest aside and put it back;
  // otherwise the trying would stop after the second.
  EXPECT_THAT(h.platform.take_socket_calls(),
              ElementsAre("shutdown 4", "close 4", "connect 5", "shutdown 5", "close 5",
                          "connect 6"));
  EXPECT_EQ(h.platform.connected_to, (ServerAddress{third.address, RELAY_PORT}));
  EXPECT_EQ(h.platform.socket_families.at(6), AddressFamily::Ipv4);
  // The two failures so far are not reported, because each still had an address after it.
  EXPECT_THAT(h.platform.take_boxes(), IsEmpty());

  h.platform.socket_reports(h.client, FD_CONNECT, 10061);
  h.run();
  EXPECT_THAT(h.platform.take_boxes(), ElementsAre(refused));
  // With the list used up, the last socket is left open and unconnected, just as after the refusal
  // of a single address.
  EXPECT_THAT(h.platform.take_socket_calls(), IsEmpty());

  // Once the server has greeted the client, a later name starts its list afresh.
  Harness answered;
  answered.platform.hosts.emplace("many.example", std::vector{second, third});
  answered.connect("many.example");
  answered.receive(record(REC_SERVER_CONNECTED, "Please login."));
  EXPECT_THAT(answered.platform.take_socket_calls(), ElementsAre("connect 3"));
  // Set by the greeting's reply notice, not by the end of the connect call, so it shows that the
  // server has really answered.
  EXPECT_TRUE(answered.client.state().server_connected);
}

// A lookup still under way when its socket is replaced or closed has nobody to answer.
TEST(RelayClientConnection, LateLookupAnswerIsDropped) {
  Harness h;
  h.platform.address_answers.push_back("localhost");
  h.client.connect();  // its answer waits in the queue
  h.platform.address_answers.push_back("10.0.0.9");
  // Replacing the socket sets the awaited lookup back to 0, and the dotted address starts none.
  // The answer for the first lookup, delivered by the run() below, then matches nothing and is
  // dropped.
  h.client.connect();
  h.run();
  EXPECT_THAT(h.platform.take_socket_calls(), ElementsAre("shutdown 3", "close 3", "connect 4"));
  EXPECT_EQ(h.platform.connected_to.address, 0x0A000009u);

  Harness closed;
  closed.platform.address_answers.push_back("localhost");
  closed.client.connect();
  // Also forgets the lookup under way. Without that, the answer would start a connection after the
  // program's end had closed everything.
  closed.client.shut_down();
  closed.run();
  EXPECT_THAT(closed.platform.take_socket_calls(), ElementsAre("shutdown 3", "close 3"));
  EXPECT_THAT(closed.platform.take_boxes(), IsEmpty());
}

TEST(RelayClientConnection, LogOutClosesAndLaterCloseEventsOnlyLog) {
  Harness h;
  h.logged_in();
  h.client.log_out();
  h.run();
  h.platform.server_sends(record(REC_CONNECTION_STATUS, "Goodbye, alice, have a nice day!"));
  h.platform.server_closes();
  h.platform.socket_reports(h.client, FD_READ);
  h.run();
  // The socket layer's own close event comes after the client's.
  h.platform.socket_reports(h.client, FD_CLOSE);
  h.run();
  EXPECT_THAT(
      h.platform.take_log(),
      ElementsAre("Sending 'goodbye'", "Connection status: Goodbye, alice, have a nice day!",
                  "Socket close request", "Socket close request"));
  EXPECT_EQ(h.platform.enabled, Items{MenuItem::Connect});
  EXPECT_THAT(h.platform.take_boxes(), IsEmpty());
}

TEST(RelayClientConnection, ProgramEndClosesWithoutGoodbye) {
  Harness h;
  h.logged_in();
  // Takes close_steps directly and not on_close, which is why neither the log nor the window
  // changes; what is still to be read is discarded and the socket shut down and closed at once,
  // with no event to wait for.
  h.client.shut_down();
  EXPECT_THAT(h.platform.sent, IsEmpty());
  EXPECT_THAT(h.platform.take_socket_calls(), ElementsAre("shutdown 3", "close 3"));
  EXPECT_THAT(h.platform.open_sockets, IsEmpty());
  EXPECT_THAT(h.platform.take_log(), IsEmpty());
  // The closed socket's number is never used again.
  EXPECT_EQ(h.client.state().current_socket, NO_SOCKET);
}

}  // namespace
}  // namespace relay::client
