#pragma once
// The two warning boxes of the relay programs: the socket error report, with its table of error
// texts, and the plain warning. Logic never shows a box itself: it hands the box to a ReportSink,
// which the window implements and which shows it after the current operation has finished, so
// no socket event can run inside the operation that raised the box.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

// The socket error code that means "no bytes are waiting" or "the socket takes no bytes now".
inline constexpr int WOULD_BLOCK_ERROR = 10035;

// One warning box (warning icon, OK button): caption and text are single-byte texts.
struct WarningBox {
  std::string caption;
  std::string text;
  bool operator==(const WarningBox&) const = default;
};

class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // The main window's title; socket error reports put it into their caption.
  virtual std::string window_title() const = 0;

  // Takes one box. This is called from inside logic operations: an implementation must neither
  // show the box nor run an event loop here, only keep it and show it once the operation is done.
  virtual void post_warning(WarningBox box) = 0;
};

// A ReportSink that keeps the boxes in order until the window takes them, at most MAX_PENDING
// of them: while a box waits for its click, peers that keep failing must not grow memory, and
// what is beyond the bound is only counted. `on_posted` (may be
// empty) is called after each box is kept, so a window can schedule showing them, e.g. with a
// zero-time timer that runs after the current event.
class QueuedReports : public ReportSink {
 public:
  explicit QueuedReports(std::string title = {}) : title_(std::move(title)) {}

  std::string window_title() const override { return title_; }
  void set_window_title(std::string title) { title_ = std::move(title); }
  void post_warning(WarningBox box) override;

  static constexpr std::size_t MAX_PENDING = 100;

  // The boxes kept since the last call, oldest first.
  std::vector<WarningBox> take_pending();
  bool has_pending() const { return !pending_.empty(); }
  // How many boxes were dropped at the bound since the last call.
  std::uint64_t take_dropped_count();

  std::function<void()> on_posted;

 private:
  std::string title_;
  std::vector<WarningBox> pending_;
  std::uint64_t dropped_ = 0;
};

// The text of a socket error code: code 0 reads as "[0] No Error"; codes from 10000 on are looked
// up in the table of 51 texts; every other code gives "*** Unknown error ***".
std::string_view error_text_for_code(int code);

// The socket error box: caption "<window title> - Winsock error" (the title cut to 49 bytes),
// text "<label> failed: <code>: <error text>". `code` is the last socket error, read by the
// caller before anything else.
WarningBox make_socket_error_box(std::string_view window_title, std::string_view label, int code);

void report_socket_error(ReportSink& sink, std::string_view label, int code);
void show_warning(ReportSink& sink, std::string_view text, std::string_view caption);

}  // namespace relay
