#include "relay/shared/log_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/message_box.h"
#include "platform/save_dialog.h"
#include "platform/single_byte_codec.h"
#include "relay/shared/log_file.h"

namespace relay {

LogView::LogView(QWidget* parent, std::size_t max_bytes) : QPlainTextEdit(parent), log_(max_bytes) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  refresh_timer_.setSingleShot(true);
  refresh_timer_.setInterval(0);
  connect(&refresh_timer_, &QTimer::timeout, this, &LogView::refresh);
}

void LogView::append_log_line(std::string& text) {
  relay::append_log_line(log_, text);
  added(text);
}

void LogView::append_log_text(std::string_view text) {
  relay::append_log_text(log_, text);
  added(log_.text_from(log_.appended_count() - 1));
}

void LogView::added(std::string_view entry) {
  if (echo_ != nullptr) {
    // One terminal line per log line: the closing CR LF becomes a plain line feed.
    if (entry.ends_with("\r\n")) entry.remove_suffix(2);
    std::fwrite(entry.data(), 1, entry.size(), echo_);
    std::fputc('\n', echo_);
    std::fflush(echo_);
  }
  if (!refresh_timer_.isActive()) refresh_timer_.start();
}

void LogView::refresh() {
  refresh_timer_.stop();
  // Drop the lines of entries the buffer no longer holds.
  int drop_lines = 0;
  while (shown_ - lines_per_entry_.size() < log_.dropped_count() && !lines_per_entry_.empty()) {
    drop_lines += lines_per_entry_.front();
    lines_per_entry_.pop_front();
  }
  if (shown_ < log_.dropped_count()) shown_ = log_.dropped_count();
  if (drop_lines > 0) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop_lines);
    if (cursor.atEnd() && document()->blockCount() <= drop_lines) {
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
  }

  if (shown_ >= log_.appended_count()) return;
  // Entry by entry, so the view knows how many of its lines each one made.
  QString text;
  std::string_view rest = log_.text_from(shown_);
  for (; shown_ < log_.appended_count(); ++shown_) {
    const std::string_view later = log_.text_from(shown_ + 1);
    std::string_view entry = rest.substr(0, rest.size() - later.size());
    rest = later;
    if (entry.ends_with("\r\n")) entry.remove_suffix(2);
    QString lines = platform::decodeSingleByte(entry);
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += lines;
    lines_per_entry_.push_back(
        1 + static_cast<int>(lines.count(QLatin1Char('\n')) + lines.count(QLatin1Char('\r'))));
  }
  appendPlainText(text);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool LogView::save_log_as(QWidget* owner) {
  platform::SaveRequest request;
  request.caption = QStringLiteral("Save As");
  request.filters = {QStringLiteral("Log Files (*.log)"), QStringLiteral("All Files (*.*)")};
  request.proposedName = last_file_name_;
  request.confirmOverwrite = false;  // an existing file is never written, so no need to ask
  const std::optional<QString> chosen = platform::askSaveFileName(owner, request);
  if (!chosen) return false;
  last_file_name_ = *chosen;

  const std::string path = chosen->toLocal8Bit().toStdString();
  const SaveOutcome outcome = save_log_to_new_file(path, log_.text());
  if (outcome == SaveOutcome::Saved) return true;
  platform::showMessage(owner, platform::MessageKind::Warning, SAVE_FAILURE_CAPTION,
                        save_failure_text(outcome, platform::encodeSingleByte(*chosen)));
  return false;
}

}  // namespace relay
