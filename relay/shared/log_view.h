#pragma once
// The relay log as the window shows it: a read-only, unwrapped text view over the log's own
// bytes (LogBuffer). Lines go to the buffer and to standard output at once; the view catches up
// once per pass of the event loop, since a text widget is slow to take lines one by one. Save As
// writes the buffer's bytes into a new file.

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "relay/shared/log_buffer.h"

namespace relay {

class LogView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr, std::size_t max_bytes = LogBuffer::DEFAULT_MAX_BYTES);

  // Server: rewrites `text` in place (trimmed, "*****" when empty, CR LF after) and adds it.
  void append_log_line(std::string& text);
  // Client: adds `text` unchanged, then CR LF.
  void append_log_text(std::string_view text);

  // Asks for a file name, proposing the last one chosen, and writes the log into that file if it
  // is new. A save that fails is explained in a warning box owned by `owner`. True when saved.
  bool save_log_as(QWidget* owner);

  const LogBuffer& log() const { return log_; }
  // Where every added line is echoed (standard output by default); nullptr stops the echo.
  void set_echo(std::FILE* out) { echo_ = out; }
  // Brings the view up to date with the buffer now.
  void refresh();

 private:
  void added(std::string_view entry);

  LogBuffer log_;
  std::FILE* echo_ = stdout;
  QTimer refresh_timer_;
  std::uint64_t shown_ = 0;  // entries of the buffer the view has taken
  // Lines of the view per entry shown and still held, oldest first, to drop them with it.
  std::deque<int> lines_per_entry_;
  QString last_file_name_;
};

}  // namespace relay
