#pragma once
// Messages that arrive while the user looks elsewhere are announced: the window asks for
// attention (the task bar's urgency hint) and, unless switched off, a desktop notification names
// the sender and the start of the text. A burst of messages makes one notification ("3 messages
// from alice"), and after one has shown the next waits a few seconds, gathering what comes, so a
// flood shows a few notifications, never hundreds.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace relay::client {

// What the alerts need from the window.
class AlertPlatform {
 public:
  virtual ~AlertPlatform() = default;
  // The client's window is the active window: the user sees the log.
  virtual bool window_active() const = 0;
  // The task bar's urgency hint, until the window is activated.
  virtual void request_attention() = 0;
  // A desktop notification; both texts are the kit's single-byte text, as peers sent it.
  virtual void show_notification(std::string_view summary, std::string_view body) = 0;
  // on_timer() after `milliseconds`; the timer is never started while it runs.
  virtual void start_alert_timer(int milliseconds) = 0;
};

class MessageAlerts {
 public:
  // Messages this close together make one notification.
  static constexpr int GATHER_MS = 400;
  // After a notification the next one waits this long.
  static constexpr int QUIET_MS = 4000;
  // The most bytes of message text a notification shows.
  static constexpr std::size_t TEXT_START_BYTES = 100;
  // The most senders a notification names.
  static constexpr std::size_t NAMES_SHOWN = 3;

  explicit MessageAlerts(AlertPlatform& platform) : platform_(platform) {}

  // A message from `sender` came in and was logged.
  void on_message(std::string_view sender, std::string_view text);
  // The timer started through the platform has run out.
  void on_timer();
  // The window became the active window: what waited has been seen in the log.
  void on_window_activated();

  void set_notifications_enabled(bool enabled);
  bool notifications_enabled() const { return enabled_; }

 private:
  void start_timer(int milliseconds);
  std::string summary() const;
  std::string body() const;

  AlertPlatform& platform_;
  bool enabled_ = true;
  bool timer_running_ = false;
  // The messages gathered for the next notification.
  std::size_t count_ = 0;
  // Each sender once, in the order they first wrote; the set answers "seen already?" at once,
  // since a burst from many peers would make a search of the list grow with its square.
  std::vector<std::string> senders_;
  std::unordered_set<std::string> senders_seen_;
  std::string last_sender_;
  std::string last_text_;
};

}  // namespace relay::client
