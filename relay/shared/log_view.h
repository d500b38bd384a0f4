#pragma once
// The relay log as the window shows it: a read-only, unwrapped, scrolling view over the log's
// own bytes (LogBuffer). Lines go to the buffer and to the echo on standard output as they are
// added; the view catches up on a later pass of the event loop (at most REFRESH_INTERVAL_MS
// apart, or STREAMING_REFRESH_INTERVAL_MS while lines stream in) and paints just the lines in
// sight, so a busy server spends nothing on lines nobody looks at. The echo (EchoWriter:
// terminal-safe text, never blocking) is flushed every REFRESH_INTERVAL_MS (and by the writer
// itself once 64 KiB wait), not after every line nor at every turn of a busy loop: a line
// reaches the terminal within one refresh interval. Save As writes the
// buffer's bytes into a new file.
//
// A screen reader reads the lines the view shows (platform/desktop/accessible_text_view.h):
// offsets start at the oldest line the buffer still holds, so they restart as old lines are
// forgotten. While a reader listens, each refresh tells it what changed since the last one: the
// forgotten lines as removed from the front (their bytes are gone, so the removal carries their
// length in blanks) and the new lines as inserted at the end, which a reader speaks. Nothing is
// told per appended line, and nothing at all while no reader listens.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/accessible_text_view.h"
#include "platform/text/byte_output.h"
#include "relay/shared/echo_writer.h"
#include "relay/shared/log_buffer.h"
#include "common/sliding_queue.h"

namespace relay {

class LogView : public QAbstractScrollArea, public platform::AccessibleTextSource {
  Q_OBJECT

 public:
  static constexpr int REFRESH_INTERVAL_MS = 40;
  // While more than a screenful of lines comes in per interval, the view (and what a screen
  // reader is told) catches up at most this far apart; the echo keeps REFRESH_INTERVAL_MS.
  // Nobody reads lines at that rate, and laying them out is most of what the window costs a
  // busy server.
  static constexpr int STREAMING_REFRESH_INTERVAL_MS = 200;

  explicit LogView(QWidget* parent = nullptr, std::size_t max_bytes = LogBuffer::DEFAULT_MAX_BYTES);
  ~LogView() override;

  // Server: rewrites `text` in place (trimmed, "*****" when empty, CR LF after) and adds it.
  void append_log_line(std::string& text);
  // Server: adds a line that has been rewritten so already (it ends with CR LF).
  void append_rewritten_line(std::string_view line);
  // The same, with `echo_line` (rewritten too) on standard output in its place.
  void append_rewritten_line(std::string_view line, std::string_view echo_line);
  // Client: adds `text` unchanged, then CR LF.
  void append_log_text(std::string_view text);

  // Asks for a file name, proposing the last one chosen, and writes the log into that file if it
  // is new, with each line's time in front while time stamps show. A save that fails is
  // explained in a warning box owned by `owner`. True when saved.
  bool save_log_as(QWidget* owner);

  // Each line remembers when it was added. With time stamps on, the view (and what a screen
  // reader reads, and what is copied) shows that time, "HH:MM:SS " in local time, before each
  // line; the echo on standard output never carries it.
  static constexpr int STAMP_CHARACTERS = 9;
  void set_time_stamps(bool on);
  bool time_stamps() const { return stamps_; }
  // The log's text as Save As writes it: the bytes held, with the stamps while they show.
  std::string saved_text() const;
  // Where the times come from: seconds since the epoch (the system clock unless a test says).
  using Clock = std::int64_t (*)();
  void set_clock(Clock clock) { clock_ = clock; }

  const LogBuffer& log() const { return log_; }
  // Where every added line is echoed (standard output by default); nullptr stops the echo.
  void set_echo(std::unique_ptr<platform::ByteOutput> out);
  // Brings the view up to date with the buffer now. A view at its end scrolls on to the newest
  // line; one scrolled back keeps the lines in sight where they are.
  void refresh();

  // The lines the view shows, one per log entry: only the entry's closing CR LF ends a line, and
  // a CR or LF inside it shows as a mark (so a peer's bytes cannot pass for a line of their own).
  // Lines can be selected with the mouse (or all with Ctrl+A) and copied with Ctrl+C.
  int line_count() const { return static_cast<int>(shown_lines_); }
  QString line_text(int index) const;

  // The screen reader's view. The log has no caret: the reader's caret is a line the view
  // scrolls to, the newest line until the reader picks one.
  int accessibleLineCount() const override;
  QString accessibleLineText(int line) const override;
  qint64 accessibleLineLength(int line) const override;
  qint64 accessibleLineStart(int line) const override;
  int accessibleLineAt(qint64 offset) const override;
  qint64 accessibleCaret() const override;
  void accessibleSelection(qint64* start, qint64* end) const override;
  void accessibleSelect(qint64 start, qint64 end) override;
  bool accessibleReadOnly() const override { return true; }
  void accessibleShowLine(int line) override;
  QString accessibleDefaultName() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  struct Line {
    std::uint64_t start;  // counted from the first byte ever added to the log
    std::uint32_t length;
    std::uint32_t time;   // seconds since the epoch, when it was added
  };

  int stamp_characters() const { return stamps_ ? STAMP_CHARACTERS : 0; }
  // Writes a line as shown (its stamp, then its bytes); returns the end.
  QChar* write_line(QChar* out, const Line& line) const;
  // Characters the lines [from, to) of lines_ take as a reader reads them.
  qint64 characters_of(std::size_t from, std::size_t to) const;

  void added(std::string_view entry) { added(entry, entry); }
  void added(std::string_view entry, std::string_view echo_entry);
  void refresh_when_due();
  void flush_echo();
  void index_line(std::string_view entry);
  void update_scroll_ranges();
  int visible_rows() const;
  int row_at(int y) const;
  // Whole lines are selected and copied, the way a log is read.
  bool is_selected(int index) const;
  void copy_selection() const;
  // Lines shown whose bytes the buffer no longer holds (until the next refresh forgets them).
  std::size_t lines_gone() const;
  // Characters of the lines last told to a reader that the buffer no longer holds.
  qint64 told_characters_gone() const;
  void tell_reader(qint64 forgotten);

  LogBuffer log_;
  std::unique_ptr<EchoWriter> echo_;
  QTimer refresh_timer_;
  QElapsedTimer since_refresh_;
  common::SlidingQueue<Line> lines_;           // every line the buffer still holds
  std::size_t shown_lines_ = 0;      // how many of them the view has taken
  std::uint64_t lines_dropped_ = 0;  // lines forgotten from the front so far
  // The selected lines, counted from the first line ever shown; none while anchor is -1.
  std::int64_t selection_anchor_ = -1;
  std::int64_t selection_end_ = -1;
  // The lines a reader was last told of, counted like the selection: [told_first_, told_end_).
  std::uint64_t told_first_ = 0;
  std::uint64_t told_end_ = 0;
  std::int64_t caret_line_ = -1;    // the reader's caret, counted like the selection; -1: newest
  std::uint64_t bytes_added_ = 0;   // all bytes ever added, dropped ones included
  std::uint32_t longest_line_ = 0;  // in characters, for the horizontal range
  QString last_file_name_;
  bool stamps_ = false;
  Clock clock_;
};

}  // namespace relay
