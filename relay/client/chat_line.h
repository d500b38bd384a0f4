#pragma once
// The line under the client's log where a conversation is typed: the recipient and the message.
// Enter in the message sends (the window decides what becomes of it), Ctrl+Enter or Shift+Enter
// starts a new line; Enter in the recipient goes on to the message. The fields hold what a message can carry: the recipient the name field's characters,
// the message its bytes (a line break counts two, as it goes out as CR LF); characters without
// a byte of their own are refused as they are typed or pasted.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <string>
#include <string_view>

#include "relay/client/client_platform.h"

class QLabel;

namespace relay::client {

class ChatLine : public QWidget {
  Q_OBJECT

 public:
  explicit ChatLine(QWidget* parent = nullptr);

  // What is typed, as the kit's single-byte text; line breaks as CR LF.
  MessageRequest typed() const;
  void set_recipient(std::string_view name);
  void clear_message();
  // A message proposed again: it fills the line unless something else is being typed there.
  void offer(const MessageRequest& message);
  // The caret goes to the message, at its end.
  void focus_message();

  QLineEdit* recipient_field() const { return recipient_; }
  QPlainTextEdit* message_field() const { return message_; }

 signals:
  void send_requested();

 private:
  QLineEdit* recipient_;
  QPlainTextEdit* message_;
  QLabel* left_;
};

}  // namespace relay::client
