// The announcement of incoming messages through a scripted window: when it is asked for, what a
// notification says, and how a burst becomes one notification.

#include "relay/client/message_alerts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay::client {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands in for the window and its timer: it records what the alerts ask for, and no real time
// passes, since a timer runs out only when a test calls expire().
class FakeAlertWindow : public AlertPlatform {
 public:
  bool active = false;
  int attention_requests = 0;
  std::vector<std::string> shown;  // "summary | body"
  std::vector<int> timers;         // each timer started, in milliseconds
  bool timer_running = false;

  bool window_active() const override { return active; }
  void request_attention() override { ++attention_requests; }
  void show_notification(std::string_view summary, std::string_view body) override {
    shown.push_back(std::string(summary) + " | " + std::string(body));
  }
  void start_alert_timer(int milliseconds) override {
    // Holds the alerts to the interface's rule that a timer is not started while one runs.
    EXPECT_FALSE(timer_running) << "a timer started while one runs";
    timer_running = true;
    timers.push_back(milliseconds);
  }
  // The running timer runs out.
  void expire(MessageAlerts& alerts) {
    ASSERT_TRUE(timer_running);
    // Cleared before on_timer(), which may start the quiet timer from inside the call; otherwise
    // the check in start_alert_timer() would fail.
    timer_running = false;
    alerts.on_timer();
  }
};

// The window is declared first because members are initialised in that order and the alerts keep a
// reference to it.
struct Fixture {
  FakeAlertWindow window;
  MessageAlerts alerts{window};
};

TEST(MessageAlerts, InactiveWindowAsksForAttentionAndNotifiesActiveWindowDoesNeither) {
  Fixture f;
  f.window.active = true;
  f.alerts.on_message("bob", "seen in the log");
  EXPECT_EQ(f.window.attention_requests, 0);
  EXPECT_THAT(f.window.timers, IsEmpty());

  f.window.active = false;
  f.alerts.on_message("bob", "Hi alice");
  EXPECT_EQ(f.window.attention_requests, 1);
  EXPECT_THAT(f.window.shown, IsEmpty());  // gathered first
  f.window.expire(f.alerts);
  EXPECT_THAT(f.window.shown, ElementsAre("Message from bob | Hi alice"));
  EXPECT_THAT(f.window.timers, ElementsAre(MessageAlerts::GATHER_MS, MessageAlerts::QUIET_MS));
  // With nothing counted, on_timer() returns before starting another timer, so the chain of timers
  // ends here.
  f.window.expire(f.alerts);  // a quiet spell with nothing new
  EXPECT_EQ(f.window.shown.size(), 1u);
  EXPECT_FALSE(f.window.timer_running);
}

TEST(MessageAlerts, BurstMakesOneNotificationNamingItsSenders) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> messages;
    std::string shown;
  };
  // 150 bytes are over the 100 a notification shows and get "..."; the case with exactly 100 bytes
  // must come out without it.
  const std::string long_text(150, 'x');
  const Case cases[] = {
      {{{"bob", "one"}, {"bob", "two"}, {"bob", "three"}}, "3 messages from bob | three"},
      {{{"bob", "one"}, {"carol", "two"}}, "2 messages from bob and carol | carol: two"},
      {{{"bob", "1"}, {"carol", "2"}, {"bob", "3"}, {"dave", "4"}},
       "4 messages from bob, carol and dave | dave: 4"},
      {{{"a1", "1"}, {"a2", "2"}, {"a3", "3"}, {"a4", "4"}, {"a5", "5"}},
       "5 messages from a1, a2, a3 and 2 others | a5: 5"},
      {{{"a1", "1"}, {"a2", "2"}, {"a3", "3"}, {"a4", "4"}},
       "4 messages from a1, a2, a3 and 1 other | a4: 4"},
      {{{"bob", long_text}}, "Message from bob | " + long_text.substr(0, 100) + "..."},
      {{{"bob", long_text.substr(0, 100)}}, "Message from bob | " + long_text.substr(0, 100)},
      {{{"", "from a connection never logged in"}},
       "Message from  | from a connection never logged in"},
  };
  // A new fixture for each case, so no sender, count or running timer carries over from the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Fixture f;
    for (const auto& [sender, text] : c.messages) f.alerts.on_message(sender, text);
    f.window.expire(f.alerts);
    EXPECT_THAT(f.window.shown, ElementsAre(c.shown));
    // Attention is asked for once per message, while the whole burst starts a single gathering
    // timer.
    EXPECT_EQ(f.window.attention_requests, static_cast<int>(c.messages.size()));
    EXPECT_THAT(f.window.timers, ElementsAre(MessageAlerts::GATHER_MS, MessageAlerts::QUIET_MS));
  }
}

// A flood: after a notification, what comes during the quiet spell is gathered into the next.
TEST(MessageAlerts, FloodShowsOneNotificationPerQuietSpell) {
  Fixture f;
  f.alerts.on_message("bob", "first");
  f.window.expire(f.alerts);
  // The quiet timer is already running, so these 500 messages start none; they are only counted,
  // and the last text replaces the earlier ones.
  for (int i = 0; i < 500; ++i) f.alerts.on_message("bob", "more " + std::to_string(i));
  f.window.expire(f.alerts);
  // The second expiry showed the 500 and began another quiet spell; this one ends it with nothing
  // waiting.
  f.window.expire(f.alerts);
  EXPECT_THAT(f.window.shown,
              ElementsAre("Message from bob | first", "500 messages from bob | more 499"));
  EXPECT_FALSE(f.window.timer_running);
}

TEST(MessageAlerts, ActivatingTheWindowDropsWhatWaited) {
  Fixture f;
  f.alerts.on_message("bob", "one");
  f.alerts.on_window_activated();
  // Activation emptied the batch but did not stop the timer. Its expiry finds a count of zero and
  // starts no quiet spell, so the next message starts a gathering timer of its own.
  f.window.expire(f.alerts);
  EXPECT_THAT(f.window.shown, IsEmpty());
  // Active when the timer runs out: nothing shows either.
  f.alerts.on_message("bob", "two");
  f.window.active = true;
  // Here a message is still counted; the window's state at expiry, not at arrival, keeps it from
  // being shown.
  f.window.expire(f.alerts);
  EXPECT_THAT(f.window.shown, IsEmpty());
}

TEST(MessageAlerts, SwitchedOffOnlyTheUrgencyHintRemains) {
  Fixture f;
  f.alerts.on_message("bob", "gathered before switching off");
  // Switching off drops the message already gathered, though its timer still runs.
  f.alerts.set_notifications_enabled(false);
  f.alerts.on_message("bob", "two");
  // Neither message is counted any more, so the expiry shows nothing and leaves no timer running.
  // That lets carol's message below start one, and its notification names her alone.
  f.window.expire(f.alerts);
  EXPECT_THAT(f.window.shown, IsEmpty());
  EXPECT_EQ(f.window.attention_requests, 2);
  f.alerts.set_notifications_enabled(true);
  f.alerts.on_message("carol", "back on");
  f.window.expire(f.alerts);
  EXPECT_THAT(f.window.shown, ElementsAre("Message from carol | back on"));
}

}  // namespace
}  // namespace relay::client
