/*
 * Builds an entry row with a recipient and a message field, and converts its contents to a
 * MessageRequest and back. The constructor puts guards and limits on both fields, and typed()
 * still cuts each one to its byte limit through field_bytes(). The message field works with bare
 * LF line breaks: typed() widens them to CR LF and offer() narrows them again. Enter in the
 * message emits send_requested() and leaves the text alone, so it stays until clear_message() is
 * called.
 */
#include "relay/client/chat_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/desktop/byte_input_guard.h"
#include "platform/text/single_byte_codec.h"
#include "relay/client/client_dialogs.h"
#include "relay/client/message_text_limit.h"

namespace relay::client {
namespace {

// In the message, Enter asks for the send; with Ctrl or Shift it starts a new line.
class MessageLineKeys : public QObject {
 public:
  // The edit is the filter's QObject parent, so the filter is destroyed together with the field it
  // watches.
  MessageLineKeys(QPlainTextEdit* edit, ChatLine* line) : QObject(edit), line_(line) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
      static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\n"));
    } else {
      emit line_->send_requested();
    }
    // True swallows the key; otherwise the field would add a line break of its own after the send
    // or the insert.
    return true;
  }

 private:
  ChatLine* line_;
};

}  // namespace

ChatLine::ChatLine(QWidget* parent)
    : QWidget(parent),
      recipient_(new QLineEdit(this)),
      message_(new QPlainTextEdit(this)),
      left_(new QLabel(this)) {
  recipient_->setObjectName(QStringLiteral("chatRecipient"));
  recipient_->setAccessibleName(QStringLiteral("Recipient"));
  recipient_->setPlaceholderText(QStringLiteral("Recipient"));
  recipient_->setMaxLength(NAME_TEXT_LIMIT);
  // Integer division makes this 14 * 2 / 3 + 2 = 9 + 2 = 11 widths of the letter m.
  recipient_->setFixedWidth(recipient_->fontMetrics().horizontalAdvance(QLatin1Char('m')) *
                            (NAME_TEXT_LIMIT * 2 / 3 + 2));
  platform::refuseUnencodableInput(recipient_);
  // Enter in the recipient goes on to the message, as a name is typed before its text.
  connect(recipient_, &QLineEdit::returnPressed, this, &ChatLine::focus_message);

  message_->setObjectName(QStringLiteral("chatMessage"));
  message_->setAccessibleName(QStringLiteral("Message"));
  message_->setPlaceholderText(QStringLiteral("Message: Enter sends, Ctrl+Enter starts a new line"));
  message_->setTabChangesFocus(true);
  message_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Two lines of text: enough to see a line break, little of the log's room.
  const QFontMetrics metrics(message_->font());
  message_->setFixedHeight(metrics.lineSpacing() * 2 +
                           static_cast<int>(message_->document()->documentMargin() * 2) +
                           message_->frameWidth() * 2);
  recipient_->setFixedHeight(message_->height());
  message_->installEventFilter(new MessageLineKeys(message_, this));
  platform::refuseUnencodableInput(message_);

  left_->setObjectName(QStringLiteral("chatCharactersLeft"));
  limit_message_text(message_, MESSAGE_TEXT_LIMIT, left_, MESSAGE_LEFT_SHOWN_BELOW);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(1);
  auto* row = new QHBoxLayout;
  row->setSpacing(3);
  row->addWidget(recipient_, 0, Qt::AlignTop);
  row->addWidget(message_, 1);
  column->addLayout(row);
  column->addWidget(left_, 0, Qt::AlignRight);
  setTabOrder(recipient_, message_);
  // Giving focus to the whole widget puts the caret in the message.
  setFocusProxy(message_);
}

MessageRequest ChatLine::typed() const {
  QString text = message_->toPlainText();
  // The breaks are widened before the cut, so the limit counts them as two bytes: a, break, b
  // makes four.
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return {field_bytes(recipient_->text(), NAME_TEXT_LIMIT),
          field_bytes(text, MESSAGE_TEXT_LIMIT)};
}

void ChatLine::set_recipient(std::string_view name) {
  recipient_->setText(platform::decodeSingleByte(name));
}

void ChatLine::clear_message() {
  message_->clear();
}

void ChatLine::offer(const MessageRequest& message) {
  // Only the message text is looked at, so a recipient typed on its own is replaced.
  if (!message_->toPlainText().isEmpty()) return;
  set_recipient(message.recipient);
  QString text = platform::decodeSingleByte(message.text);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  message_->setPlainText(text);
  // setPlainText() leaves the caret at the start, where further typing would go before the offered
  // text.
  message_->moveCursor(QTextCursor::End);
}

void ChatLine::focus_message() {
  message_->setFocus();
  message_->moveCursor(QTextCursor::End);
}

}  // namespace relay::client
