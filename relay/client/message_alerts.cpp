/*
 * Gathers messages that come in while the window is inactive and turns each batch into one
 * notification. on_message() counts and starts a timer if none runs; on_timer() shows the batch,
 * empties it and starts the quiet spell on the same timer. Activating the window or switching
 * notifications off empties the batch but leaves the timer running, so a later expiry may find
 * nothing.
 */
#include "relay/client/message_alerts.h"

#include <algorithm>

namespace relay::client {

void MessageAlerts::on_message(std::string_view sender, std::string_view text) {
  if (platform_.window_active()) return;
  platform_.request_attention();
  if (!enabled_) return;
  ++count_;
  if (senders_seen_.emplace(sender).second) senders_.emplace_back(sender);
  last_sender_ = sender;
  // One byte more than is shown, so body() can tell a cut text: of 150 bytes 101 stay, and 100 and
  // "..." are shown.
  last_text_ = text.substr(0, TEXT_START_BYTES + 1);
  if (!timer_running_) start_timer(GATHER_MS);
}

void MessageAlerts::on_timer() {
  timer_running_ = false;
  if (count_ == 0) return;  // a quiet spell has ended with nothing waiting
  if (enabled_ && !platform_.window_active()) platform_.show_notification(summary(), body());
  on_window_activated();
  start_timer(QUIET_MS);
}

void MessageAlerts::on_window_activated() {
  count_ = 0;
  senders_.clear();
  senders_seen_.clear();
  last_sender_.clear();
  last_text_.clear();
}

void MessageAlerts::set_notifications_enabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) on_window_activated();
}

void MessageAlerts::start_timer(int milliseconds) {
  timer_running_ = true;
  platform_.start_alert_timer(milliseconds);
}

std::string MessageAlerts::summary() const {
  if (count_ == 1) return "Message from " + last_sender_;
  std::string names;
  const std::size_t shown = std::min(senders_.size(), NAMES_SHOWN);
  for (std::size_t i = 0; i < shown; ++i) {
    // " and " only before the last sender of all; with five, the three named keep commas, as "and
    // 2 others" follows.
    if (i > 0) names += i + 1 == senders_.size() ? " and " : ", ";
    names += senders_[i];
  }
  if (senders_.size() > shown) {
    const std::size_t others = senders_.size() - shown;
    names += " and " + std::to_string(others) + (others == 1 ? " other" : " others");
  }
  return std::to_string(count_) + " messages from " + names;
}

std::string MessageAlerts::body() const {
  std::string text = last_text_.substr(0, TEXT_START_BYTES);
  if (last_text_.size() > TEXT_START_BYTES) text += "...";
  // Among several senders the text shown is told by whom.
  if (senders_.size() > 1) return last_sender_ + ": " + text;
  return text;
}

}  // namespace relay::client
