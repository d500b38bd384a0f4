/*
 * Shows the log as a scrolling list of lines, echoes it to an output and tells an accessibility
 * client what changed. Adding a line stores its bytes in log_, indexes it in lines_ and starts one
 * timer; refresh() then forgets lines whose bytes are gone, sets the scroll ranges and repaints.
 * Line starts count bytes ever added, so bytes_added_ - log_.size() is the start of the oldest
 * byte held. Selection and caret use line numbers counted from the first line ever added, so
 * forgetting lines does not shift them.
 */
#include "relay/shared/log_view.h"

#include <unistd.h>

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/desktop/message_box.h"
#include "platform/text/nonblocking_output.h"
#include "platform/desktop/save_dialog.h"
#include "platform/text/single_byte_codec.h"
#include "platform/text/terminal_text.h"
#include "relay/shared/log_file.h"

namespace relay {

namespace {

constexpr int MARGIN = 3;
constexpr char16_t CR_MARK = 0x240D;  // the Unicode control pictures
constexpr char16_t LF_MARK = 0x240A;

// Writes a line's bytes as shown, a character to a byte, a CR or LF as its mark; returns the end.
QChar* write_shown(QChar* out, std::string_view bytes) {
  for (const char byte : bytes) {
    // char may be signed, and a byte such as 0xC0 would then be negative and miss the test for
    // 0x80 and above.
    const auto code = static_cast<unsigned char>(byte);
    *out++ = code >= 0x80   ? platform::decodeByte(code)
             : code == '\r' ? QChar(CR_MARK)
             : code == '\n' ? QChar(LF_MARK)
                            : QChar(static_cast<char16_t>(code));
  }
  return out;
}

std::int64_t system_clock() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

// "HH:MM:SS " of a time in the local zone, as the stamp before a line.
std::array<char, LogView::STAMP_CHARACTERS + 1> stamp_of(std::uint32_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  // One place more than the stamp, for the NUL that strftime adds; write_line() leaves it out.
  std::array<char, LogView::STAMP_CHARACTERS + 1> text{};
  std::strftime(text.data(), text.size(), "%H:%M:%S ", &local);
  return text;
}

// A line break inside a line is drawn as a small white-on-colour tag with its name, wide enough
// to read at the log's font size; the picture characters themselves are a few pixels high.
QString mark_name(QChar ch) {
  if (ch == QChar(CR_MARK)) return QStringLiteral("CR");
  if (ch == QChar(LF_MARK)) return QStringLiteral("LF");
  return {};
}

QFont mark_font(const QFont& font) {
  QFont small = font;
  small.setBold(true);
  small.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.75));
  // A font set in pixels reports a point size of -1, so the size is taken from its pixels instead:
  // 20 pixels give 15. A font of 12 points gets 9 from the line above.
  if (font.pointSizeF() <= 0) small.setPixelSize(std::max(8, font.pixelSize() * 3 / 4));
  return small;
}

// Draws `text` from (x, baseline) with its marks as tags; returns the x after it.
int draw_marked_text(QPainter& painter, int x, int baseline, const QString& text) {
  const QFontMetrics metrics(painter.font());
  const QFont tag_font = mark_font(painter.font());
  const QFontMetrics tag_metrics(tag_font);
  qsizetype run_start = 0;
  // Draws the plain text since the last mark and moves x past it. Two marks in a row leave an
  // empty run, which is skipped.
  const auto flush = [&](qsizetype end) {
    if (end <= run_start) return;
    const QString run = text.mid(run_start, end - run_start);
    painter.drawText(x, baseline, run);
    x += metrics.horizontalAdvance(run);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QString name = mark_name(text.at(i));
    if (name.isEmpty()) continue;
    flush(i);
    run_start = i + 1;
    // The name gets 2 pixels on either side inside the tag. The tag starts at x + 1 and x then
    // moves by width + 2, which leaves a pixel free before and after it.
    const int width = tag_metrics.horizontalAdvance(name) + 4;
    const QRect tag(x + 1, baseline - metrics.ascent() + 1, width, metrics.height() - 2);
    // The pen, brush and font are put back after the tag, so the next run is drawn in the caller's
    // colour and font.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xB0, 0x3A, 0x2E));
    painter.drawRoundedRect(tag, 3, 3);
    painter.setPen(Qt::white);
    painter.setFont(tag_font);
    painter.drawText(tag, Qt::AlignCenter, name);
    painter.restore();
    x += width + 2;
  }
  flush(text.size());
  return x;
}

}  // namespace

LogView::LogView(QWidget* parent, std::size_t max_bytes)
    : QAbstractScrollArea(parent), log_(max_bytes), clock_(system_clock) {
  auto echo = std::make_unique<platform::NonBlockingOutput>(STDOUT_FILENO);
  if (!echo->refusal().empty()) {
    // Said once, so a user who expected the log on standard output knows why it stays empty.
    const std::string note = QCoreApplication::applicationName().toStdString() +
                             ": the log is not written to standard output: " + echo->refusal() +
                             "\n";
    // A failed write here is ignored, as there is no further place to report it.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, note.data(), note.size());
  }
  set_echo(std::move(echo));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // The timer fires once per start; added() and refresh_when_due() start it again when there is
  // more to do.
  refresh_timer_.setSingleShot(true);
  connect(&refresh_timer_, &QTimer::timeout, this, &LogView::refresh_when_due);
  platform::installAccessibleTextViews();
}

// The echo writes what standard output takes at once and leaves the rest.
LogView::~LogView() = default;

void LogView::set_echo(std::unique_ptr<platform::ByteOutput> out) {
  // The old writer is destroyed before the new one is made, so two never exist together. A null
  // output leaves the echo off.
  echo_.reset();
  if (out) echo_ = std::make_unique<EchoWriter>(std::move(out), platform::appendTerminalText);
}

void LogView::flush_echo() {
  if (echo_) echo_->flush();
}

void LogView::append_log_line(std::string& text) {
  // The relay:: prefix is needed because the member function hides the free one of the same name.
  // It rewrites the caller's text, so what is indexed and echoed next is the finished line with
  // its CR LF.
  relay::append_log_line(log_, text);
  added(text);
}

// The line must already end with CR LF, because nothing adds it here and the offset sums count two
// bytes of line end for each line.
void LogView::append_rewritten_line(std::string_view line) {
  log_.append(line);
  added(line);
}

// The log and the view get one wording and the echo another; both stand for the same entry.
void LogView::append_rewritten_line(std::string_view line, std::string_view echo_line) {
  log_.append(line);
  added(line, echo_line);
}

void LogView::append_log_text(std::string_view text) {
  relay::append_log_text(log_, text);
  // The entry is read back from the buffer, where CR LF has been added. The newest entry is always
  // kept, so its number is sure to be held.
  added(log_.text_from(log_.appended_count() - 1));
}

void LogView::added(std::string_view entry, std::string_view echo_entry) {
  index_line(entry);
  if (echo_) echo_->append_line(echo_entry);
  // The refresh already waiting will take this line in too, so a burst of lines costs one refresh.
  if (refresh_timer_.isActive()) return;
  // The next pass of the event loop, unless the view was brought up to date just now.
  const qint64 since = since_refresh_.isValid() ? since_refresh_.elapsed() : REFRESH_INTERVAL_MS;
  refresh_timer_.start(static_cast<int>(std::max<qint64>(0, REFRESH_INTERVAL_MS - since)));
}

// Every entry is one line, ended by its CR LF.
void LogView::index_line(std::string_view entry) {
  // The start is taken before the size is added. An entry "ab\r\n" added at 10 gets start 10 and
  // length 2, and the next one starts at 14.
  const std::uint64_t start = bytes_added_;
  bytes_added_ += entry.size();
  if (entry.ends_with("\r\n")) entry.remove_suffix(2);
  const auto length = static_cast<std::uint32_t>(entry.size());
  lines_.push_back({start, length, static_cast<std::uint32_t>(clock_())});
  longest_line_ = std::max(longest_line_, length);
}

void LogView::refresh_when_due() {
  // More lines are waiting than fit in the view, so drawing each step would show text that scrolls
  // off at once. Such refreshes are held to the longer streaming interval.
  const bool streaming = lines_.size() - shown_lines_ > static_cast<std::size_t>(visible_rows());
  const qint64 since =
      since_refresh_.isValid() ? since_refresh_.elapsed() : STREAMING_REFRESH_INTERVAL_MS;
  if (streaming && since < STREAMING_REFRESH_INTERVAL_MS) {
    flush_echo();
    // The wait is cut to the shorter interval, so the echo is still flushed while the view holds
    // back.
    refresh_timer_.start(static_cast<int>(
        std::min<qint64>(REFRESH_INTERVAL_MS, STREAMING_REFRESH_INTERVAL_MS - since)));
    return;
  }
  refresh();
}

void LogView::refresh() {
  // A direct call, as from set_time_stamps(), makes a waiting timer needless.
  refresh_timer_.stop();
  since_refresh_.start();
  flush_echo();
  const bool reader = platform::readerListening();
  // This must be counted before the loop below forgets the lines, because it needs their starts
  // and lengths.
  const qint64 forgotten = reader ? told_characters_gone() : 0;
  // A reader scrolled back keeps the lines in sight; at the end the view follows the new ones.
  QScrollBar* vertical = verticalScrollBar();
  // Read before the ranges change, as new lines raise the maximum and a view at the end would then
  // seem scrolled back.
  const bool following = vertical->value() >= vertical->maximum();
  const std::uint64_t dropped_before = lines_dropped_;
  // Forget the lines of entries the buffer no longer holds.
  const std::uint64_t first_held = bytes_added_ - log_.size();
  while (!lines_.empty() && lines_.front().start < first_held) {
    lines_.pop_front();
    ++lines_dropped_;
  }
  // From here on the lines added since the last refresh can be drawn, selected and read.
  shown_lines_ = lines_.size();
  // Setting a smaller range may clamp the scroll value, so the old one is kept first.
  const int top = vertical->value();
  update_scroll_ranges();
  if (following) {
    vertical->setValue(vertical->maximum());
  } else {
    // The rows above the first one in sight that were forgotten take the view with them.
    const std::uint64_t forgotten_rows = lines_dropped_ - dropped_before;
    // With row 50 on top and 8 rows forgotten the view moves to 42 and shows the same text; with
    // row 5 on top that text is gone and it moves to 0.
    vertical->setValue(forgotten_rows >= static_cast<std::uint64_t>(top)
                           ? 0
                           : top - static_cast<int>(forgotten_rows));
  }
  viewport()->update();
  if (reader) tell_reader(forgotten);
  // Recorded even when no reader listens, so one that starts later is told only what changes from
  // here on.
  told_first_ = lines_dropped_;
  told_end_ = lines_dropped_ + shown_lines_;
}

QString LogView::line_text(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= shown_lines_) return {};
  const Line& line = lines_[static_cast<std::size_t>(index)];
  const std::uint64_t first_held = bytes_added_ - log_.size();
  // The buffer may have dropped this line after the last refresh. It reads as empty until the next
  // refresh forgets it.
  if (line.start < first_held) return {};
  // The string starts uninitialised, so write_line() must fill exactly this many characters; it
  // can, since each byte is shown as one character.
  QString text(line.length + stamp_characters(), Qt::Uninitialized);
  write_line(text.data(), line);
  return text;
}

// The line must still be held: for a dropped one the unsigned difference below would wrap around.
// Callers check this or pass lines that are known to be held.
QChar* LogView::write_line(QChar* out, const Line& line) const {
  if (stamps_) {
    for (const char c : stamp_of(line.time)) {
      if (c != '\0') *out++ = QLatin1Char(c);
    }
  }
  const std::uint64_t first_held = bytes_added_ - log_.size();
  return write_shown(
      out, log_.text().substr(static_cast<std::size_t>(line.start - first_held), line.length));
}

// Counts the shown characters of lines from up to but not including to, with a "\n" between them
// but none at the end. For "ab" and "cde" starting at 0 and 4, that is 4 - 1 + 3 = 6, the length
// of "ab\ncde".
qint64 LogView::characters_of(std::size_t from, std::size_t to) const {
  if (to <= from) return 0;
  const Line& last = lines_[to - 1];
  const auto count = static_cast<qint64>(to - from);
  // Between the starts of two lines there are two bytes (CR LF) for the one "\n" a reader reads.
  return static_cast<qint64>(last.start - lines_[from].start) - (count - 1) + last.length +
         count * stamp_characters();
}

void LogView::set_time_stamps(bool on) {
  if (on == stamps_) return;
  // A reader is told the whole text anew: every offset moves.
  if (platform::readerListening() && told_end_ > told_first_) {
    // Counted while stamps_ still has its old value, because the reader's text was built with it.
    const qint64 told = characters_of(static_cast<std::size_t>(told_first_ - lines_dropped_),
                                      static_cast<std::size_t>(told_end_ - lines_dropped_));
    QAccessibleTextRemoveEvent removed(this, 0, QString(told, QLatin1Char(' ')));
    platform::tellReader(removed);
  }
  stamps_ = on;
  // An empty told range makes the refresh below announce the whole text as newly inserted.
  told_first_ = told_end_ = lines_dropped_;
  refresh();
}

std::string LogView::saved_text() const {
  // Without stamps the buffer's bytes are saved as they are; with stamps the text is rebuilt line
  // by line, CR LF included, since a line's length leaves its end out.
  if (!stamps_) return std::string(log_.text());
  const std::uint64_t first_held = bytes_added_ - log_.size();
  std::string text;
  text.reserve(log_.size() + lines_.size() * STAMP_CHARACTERS);
  for (const Line& line : lines_) {
    // Dropped from the buffer but not yet forgotten by a refresh, so its bytes cannot be read.
    if (line.start < first_held) continue;
    text.append(stamp_of(line.time).data(), STAMP_CHARACTERS);
    text.append(log_.text().substr(static_cast<std::size_t>(line.start - first_held),
                                   line.length));
    text.append("\r\n");
  }
  return text;
}

// Every entry ends with CR LF, which the shown text replaces by one "\n": between the starts of
// two lines there are two bytes more than characters for each line.
std::size_t LogView::lines_gone() const {
  const std::uint64_t first_held = bytes_added_ - log_.size();
  // Counts the shown lines whose bytes have been dropped since the last refresh. Starts only grow
  // along lines_, so a binary search can find the first held one.
  if (lines_.empty() || lines_.front().start >= first_held) return 0;
  const auto end = lines_.begin() + static_cast<std::ptrdiff_t>(shown_lines_);
  return static_cast<std::size_t>(
      std::partition_point(lines_.begin(), end,
                           [&](const Line& line) { return line.start < first_held; }) -
      lines_.begin());
}

int LogView::accessibleLineCount() const {
  return line_count() - static_cast<int>(lines_gone());
}

QString LogView::accessibleLineText(int line) const {
  return line_text(line + static_cast<int>(lines_gone()));
}

qint64 LogView::accessibleLineLength(int line) const {
  if (line < 0 || line >= accessibleLineCount()) return 0;
  return lines_[lines_gone() + static_cast<std::size_t>(line)].length + stamp_characters();
}

qint64 LogView::accessibleLineStart(int line) const {
  if (line <= 0 || line >= accessibleLineCount()) return 0;
  const std::size_t first = lines_gone();
  const std::uint64_t bytes =
      lines_[first + static_cast<std::size_t>(line)].start - lines_[first].start;
  return static_cast<qint64>(bytes) - line + static_cast<qint64>(line) * stamp_characters();
}

int LogView::accessibleLineAt(qint64 offset) const {
  // The last line that starts at or before the offset.
  int low = 0;
  int high = accessibleLineCount();
  // Line low starts at or before the offset, and high is past the answer. An offset beyond the
  // text ends at the last line, and an empty log gives 0.
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (accessibleLineStart(middle) <= offset) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

qint64 LogView::accessibleCaret() const {
  const int count = accessibleLineCount();
  const auto first = static_cast<std::int64_t>(lines_dropped_ + lines_gone());
  // The caret is kept as a number from the first line ever added. If it was never set or its line
  // is gone, the start of the last line is given.
  const std::int64_t line = caret_line_ - first;
  if (caret_line_ >= 0 && line >= 0 && line < count) {
    return accessibleLineStart(static_cast<int>(line));
  }
  return accessibleLineStart(count - 1);
}

void LogView::accessibleSelection(qint64* start, qint64* end) const {
  *start = *end = 0;
  if (selection_anchor_ < 0) return;
  const auto first = static_cast<std::int64_t>(lines_dropped_ + lines_gone());
  const std::int64_t count = accessibleLineCount();
  const std::int64_t from =
      std::max(std::min(selection_anchor_, selection_end_) - first, std::int64_t{0});
  const std::int64_t to = std::max(selection_anchor_, selection_end_) - first;
  // The selection lies wholly among lines that are gone, or past the shown ones, so the empty
  // range set above stands.
  if (to < from || from >= count) return;
  const int last = static_cast<int>(std::min(to, count - 1));
  *start = accessibleLineStart(static_cast<int>(from));
  *end = accessibleLineStart(last) + accessibleLineLength(last);
}

// Whole lines are selected, from the line of `start` to the line of the last character before
// `end`.
void LogView::accessibleSelect(qint64 start, qint64 end) {
  if (accessibleLineCount() == 0) return;
  const auto first = static_cast<std::int64_t>(lines_dropped_ + lines_gone());
  const int caret = accessibleLineAt(end);
  caret_line_ = first + caret;
  if (start == end) {
    // -1 stands for no selection; is_selected() and the mouse handler test the anchor for it.
    selection_anchor_ = selection_end_ = -1;
  } else {
    selection_anchor_ = first + accessibleLineAt(std::min(start, end));
    // The end offset is exclusive, so one is taken off: a range ending right at the start of a
    // line does not select that line.
    selection_end_ = first + accessibleLineAt(std::max(start, end) - 1);
  }
  accessibleShowLine(caret);
  viewport()->update();
}

void LogView::accessibleShowLine(int line) {
  QScrollBar* vertical = verticalScrollBar();
  const int row = line + static_cast<int>(lines_gone());
  // A row already in sight does not move the view; another one is brought to the top, as far as
  // the scroll range allows.
  if (row < vertical->value() || row >= vertical->value() + visible_rows()) {
    vertical->setValue(row);
  }
}

QString LogView::accessibleDefaultName() const {
  return QStringLiteral("Log");
}

// Tells how many characters the text last told to the reader has lost at its front. With "ab" and
// "cde" told and "ab" gone, that is 3: two letters and the "\n".
qint64 LogView::told_characters_gone() const {
  const std::uint64_t first_held = bytes_added_ - log_.size();
  // Refreshes forget lines only up to the first line told, so the told lines are all here.
  const std::size_t from = static_cast<std::size_t>(told_first_ - lines_dropped_);
  const std::size_t to = static_cast<std::size_t>(told_end_ - lines_dropped_);
  std::size_t kept = from;
  while (kept < to && lines_[kept].start < first_held) ++kept;
  if (kept == from) return 0;
  // The forgotten lines and, when lines stay, the "\n" after the last forgotten one.
  return characters_of(from, kept) + (kept < to ? 1 : 0);
}

// After a refresh has forgotten the lines gone: the front removed, then the new lines inserted.
void LogView::tell_reader(qint64 forgotten) {
  if (forgotten > 0) {
    // Spaces stand in for the removed text, whose bytes the buffer no longer holds; their number
    // keeps the reader's offsets right.
    QAccessibleTextRemoveEvent removed(this, 0, QString(forgotten, QLatin1Char(' ')));
    platform::tellReader(removed);
  }
  // If more lines were dropped than had been told, told_end_ lies before the first line left; the
  // larger value then gives kept 0 instead of a wrapped difference.
  const std::uint64_t kept_end = std::max(told_end_, lines_dropped_);
  const auto kept = static_cast<int>(kept_end - lines_dropped_);
  const int count = accessibleLineCount();
  if (kept >= count) return;
  // The new lines are written into the text at once, each after a "\n" but the first one, unless
  // lines were told before them.
  const qint64 position =
      kept > 0 ? accessibleLineStart(kept - 1) + accessibleLineLength(kept - 1) : 0;
  // With "ab" told and "cde" new, position is 2 and the text ends at 6, so 4 characters are
  // written: "\n" and "cde". The loop below must fill exactly this length.
  const qint64 length = accessibleLineStart(count - 1) + accessibleLineLength(count - 1) - position;
  QString text(length, Qt::Uninitialized);
  QChar* out = text.data();
  for (int index = kept; index < count; ++index) {
    if (index > 0) *out++ = QLatin1Char('\n');
    out = write_line(out, lines_[static_cast<std::size_t>(index)]);
  }
  QAccessibleTextInsertEvent inserted(this, static_cast<int>(std::min<qint64>(position, INT_MAX)),
                                      text);
  platform::tellReader(inserted);
}

int LogView::visible_rows() const {
  // Both lower bounds matter: one prevents a division by zero, the other gives a very low view a
  // page step of at least one row.
  return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

void LogView::update_scroll_ranges() {
  const int rows = visible_rows();
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  // The scroll value is the index of the top row, so 100 lines with 20 rows in sight allow 0 to
  // 80.
  verticalScrollBar()->setRange(0, std::max(0, line_count() - rows));
  // The width comes from the longest line ever added, even if it has since been dropped, so the
  // range does not shrink when that line goes.
  const int text_width = (static_cast<int>(longest_line_) + stamp_characters()) *
                         fontMetrics().horizontalAdvance(QLatin1Char('M'));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('M')));
  horizontalScrollBar()->setRange(0, std::max(0, text_width + 2 * MARGIN - viewport()->width()));
}

void LogView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const QFontMetrics metrics = fontMetrics();
  const int first = verticalScrollBar()->value();
  const int x = MARGIN - horizontalScrollBar()->value();
  int y = MARGIN + metrics.ascent();
  // The test uses the top of the row, so a row cut off by the lower edge is still drawn.
  for (int index = first; index < line_count() && y - metrics.ascent() < viewport()->height();
       ++index) {
    if (is_selected(index)) {
      painter.fillRect(0, y - metrics.ascent(), viewport()->width(), metrics.lineSpacing(),
                       palette().color(QPalette::Highlight));
      painter.setPen(palette().color(QPalette::HighlightedText));
      draw_marked_text(painter, x, y, line_text(index));
      // The next row may not be selected and needs the normal text colour again.
      painter.setPen(palette().color(QPalette::Text));
    } else {
      draw_marked_text(painter, x, y, line_text(index));
    }
    y += metrics.lineSpacing();
  }
}

int LogView::row_at(int y) const {
  const int row =
      verticalScrollBar()->value() + (y - MARGIN) / std::max(1, fontMetrics().lineSpacing());
  // With row 10 on top, a line spacing of 16 and y at 40, the row is 10 + 37 / 16 = 12. A drag can
  // leave the view on either side, so the result is held to rows that exist.
  return std::clamp(row, 0, std::max(0, line_count() - 1));
}

bool LogView::is_selected(int index) const {
  if (selection_anchor_ < 0) return false;
  const auto line = static_cast<std::int64_t>(lines_dropped_) + index;
  // Both ends belong to the selection, and a drag upwards puts the end before the anchor, hence
  // the min and max.
  return line >= std::min(selection_anchor_, selection_end_) &&
         line <= std::max(selection_anchor_, selection_end_);
}

void LogView::copy_selection() const {
  QStringList selected;
  for (int index = 0; index < line_count(); ++index) {
    if (is_selected(index)) selected << line_text(index);
  }
  // Lines are copied as displayed, with stamps if they are on. With nothing selected the clipboard
  // keeps what it had.
  if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected.join(QLatin1Char('\n')));
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || line_count() == 0) return;
  setFocus();
  // Stored with lines_dropped_ added, so the selection stays on the same text when older lines are
  // forgotten.
  selection_anchor_ =
      static_cast<std::int64_t>(lines_dropped_) + row_at(event->position().toPoint().y());
  selection_end_ = selection_anchor_;
  viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || selection_anchor_ < 0) return;
  selection_end_ =
      static_cast<std::int64_t>(lines_dropped_) + row_at(event->position().toPoint().y());
  viewport()->update();
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Read before the ranges change, because another height moves the maximum; a view at the end is
  // then put back there.
  const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  update_scroll_ranges();
  if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy_selection();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::SelectAll) && line_count() > 0) {
    selection_anchor_ = static_cast<std::int64_t>(lines_dropped_);
    // Both ends are inclusive: 5 lines from number 10 on give 10 to 14. Lines that arrive later
    // are not part of it.
    selection_end_ = selection_anchor_ + line_count() - 1;
    viewport()->update();
    event->accept();
    return;
  }
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  switch (event->key()) {
    case Qt::Key_Up:
      vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Down:
      vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case Qt::Key_Home:
      vertical->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      vertical->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    case Qt::Key_Left:
      horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Right:
      horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    default:
      // Keys without a meaning here go to the base class, which decides whether the event is
      // accepted.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

bool LogView::save_log_as(QWidget* owner) {
  platform::SaveRequest request;
  request.caption = QStringLiteral("Save As");
  request.filters = {QStringLiteral("Log Files (*.log)"), QStringLiteral("All Files (*.*)")};
  request.proposedName = last_file_name_;
  request.confirmOverwrite = false;  // an existing file is never written, so no need to ask
  const std::optional<QString> chosen = platform::askSaveFileName(owner, request);
  if (!chosen) return false;
  // Remembered before the save is tried, so after a failure the next dialog proposes the same name
  // again.
  last_file_name_ = *chosen;

  const std::string path = chosen->toLocal8Bit().toStdString();
  std::string reason;
  // With stamps on, the file gets them too, and lines still waiting for a refresh are included.
  const SaveOutcome outcome = save_log_to_new_file(path, saved_text(), &reason);
  if (outcome == SaveOutcome::Saved) return true;
  // The name is encoded twice: in the local encoding for the file system above, and as single-byte
  // text for the message here.
  platform::showMessage(owner, platform::MessageKind::Warning, SAVE_FAILURE_CAPTION,
                        save_failure_text(outcome, platform::encodeSingleByte(*chosen), reason));
  return false;
}

}  // namespace relay
