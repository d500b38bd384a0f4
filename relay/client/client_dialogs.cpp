#include "relay/client/client_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "platform/desktop/byte_input_guard.h"
#include "platform/text/single_byte_codec.h"
#include "relay/client/message_text_limit.h"

namespace relay::client {
namespace {

// Places controls in dialog units, as the dialog templates give them: a horizontal unit is a
// quarter of the font's average character width, a vertical one an eighth of its height.
class DialogUnits {
 public:
  explicit DialogUnits(const QWidget& dialog) {
    const QFontMetrics metrics(dialog.font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    x_ = metrics.horizontalAdvance(letters) / 52.0 / 4.0;
    y_ = metrics.height() / 8.0;
  }
  QRect rect(int x, int y, int width, int height) const {
    return {px(x, x_), px(y, y_), px(width, x_), px(height, y_)};
  }
  QSize size(int width, int height) const { return {px(width, x_), px(height, y_)}; }

 private:
  static int px(int units, double unit) { return static_cast<int>(units * unit + 0.5); }
  double x_ = 1.5;
  double y_ = 1.625;
};

// The frame shared by the three dialogs: caption, fixed size, and the OK and Cancel buttons.
class RelayDialog : public QDialog {
 public:
  RelayDialog(QWidget* owner, const QString& caption, int width, int height)
      : QDialog(owner), units_(*this) {
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(units_.size(width, height));
  }

  QLineEdit* add_line_edit(const char* name, QRect where, const QString& text,
                           int limit = NAME_TEXT_LIMIT) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(limit);
    edit->setGeometry(where);
    platform::refuseUnencodableInput(edit);
    return edit;
  }

  // OK and Cancel, in that order after the edits in the tab order. OK is what Enter presses.
  void add_buttons(QRect ok_at, QRect cancel_at) {
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(ok_at);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(cancel_at);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }

  QLabel* add_label(const QString& text, QRect where) {
    auto* label = new QLabel(text, this);
    label->setGeometry(where);
    return label;
  }

  // Opens at the top-left corner of the owner's client area; true when confirmed.
  bool run() {
    if (QWidget* owner = parentWidget()) {
      auto* main = qobject_cast<QMainWindow*>(owner);
      QWidget* client =
          main != nullptr && main->centralWidget() != nullptr ? main->centralWidget() : owner;
      move(client->mapToGlobal(QPoint(0, 0)));
    }
    return exec() == QDialog::Accepted;
  }

  const DialogUnits& units() const { return units_; }

 private:
  DialogUnits units_;
};

// In the message text, Enter confirms the dialog as anywhere else in it, Ctrl+Enter starts a
// new line, and Tab moves on to the next control.
class MessageTextKeys : public QObject {
 public:
  MessageTextKeys(QPlainTextEdit* edit, QDialog* dialog) : QObject(edit), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & Qt::ControlModifier) {
      static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\n"));
    } else {
      dialog_->accept();
    }
    return true;
  }

 private:
  QDialog* dialog_;
};

std::optional<std::string> ask_name(QWidget* owner, const QString& caption, const char* edit_name,
                                    const QString& label, int label_width, const QString& initial,
                                    int limit = NAME_TEXT_LIMIT, bool* secure = nullptr) {
  // The choice of TLS takes a row of its own under the field.
  const int extra = secure != nullptr ? 16 : 0;
  RelayDialog dialog(owner, caption, 139, 68 + extra);
  const DialogUnits& u = dialog.units();
  QLineEdit* edit = dialog.add_line_edit(edit_name, u.rect(13, 17, 112, 17), initial, limit);
  QCheckBox* tls = nullptr;
  if (secure != nullptr) {
    tls = new QCheckBox(QStringLiteral("Secure connection (&TLS)"), &dialog);
    tls->setObjectName(QStringLiteral("secureConnection"));
    tls->setGeometry(u.rect(13, 38, 112, 12));
    tls->setChecked(*secure);
  }
  dialog.add_buttons(u.rect(11, 44 + extra, 50, 14), u.rect(77, 44 + extra, 50, 14));
  // The label names the field for a screen reader, and its mnemonic leads to it.
  dialog.add_label(label, u.rect(13, 7, label_width, 11))->setBuddy(edit);
  edit->setFocus();
  if (!dialog.run()) return std::nullopt;
  if (tls != nullptr) *secure = tls->isChecked();
  return field_bytes(edit->text(), limit);
}

}  // namespace

std::string field_bytes(const QString& text, int limit) {
  std::string bytes = platform::encodeSingleByte(text);
  if (bytes.size() > static_cast<std::size_t>(limit)) bytes.resize(static_cast<std::size_t>(limit));
  return bytes;
}

std::optional<std::string> ask_server_address(QWidget* owner, std::string_view proposed,
                                              bool* secure) {
  return ask_name(owner, QStringLiteral("Connect ..."), "serverAddress",
                  QStringLiteral("&Server Address"), 52, platform::decodeSingleByte(proposed),
                  SERVER_ADDRESS_LIMIT, secure);
}

std::optional<std::string> ask_login_name(QWidget* owner, std::string_view proposed) {
  return ask_name(owner, QStringLiteral("Login ..."), "loginName",
                  QStringLiteral("&Your Login Identity"), 67,
                  platform::decodeSingleByte(proposed));
}

std::optional<MessageRequest> ask_message(QWidget* owner, const MessageRequest& draft) {
  RelayDialog dialog(owner, QStringLiteral("Send Message ..."), 235, 152);
  const DialogUnits& u = dialog.units();
  QLineEdit* recipient = dialog.add_line_edit("recipient", u.rect(68, 5, 155, 17),
                                              platform::decodeSingleByte(draft.recipient));
  auto* text = new QPlainTextEdit(&dialog);
  text->setObjectName(QStringLiteral("messageText"));
  text->setGeometry(u.rect(11, 39, 212, 86));
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setTabChangesFocus(true);
  text->installEventFilter(new MessageTextKeys(text, &dialog));
  platform::refuseUnencodableInput(text);
  QString drafted = platform::decodeSingleByte(draft.text);
  drafted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text->setPlainText(drafted);
  text->moveCursor(QTextCursor::End);
  dialog.add_buttons(u.rect(57, 132, 50, 14), u.rect(128, 132, 50, 14));
  dialog.add_label(QStringLiteral("&Recipient Name"), u.rect(11, 8, 53, 12))->setBuddy(recipient);
  dialog.add_label(QStringLiteral("&Message Text"), u.rect(11, 26, 56, 10))->setBuddy(text);
  QLabel* left = dialog.add_label(QString(), u.rect(120, 26, 103, 10));
  left->setObjectName(QStringLiteral("charactersLeft"));
  left->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  limit_message_text(text, MESSAGE_TEXT_LIMIT, left, MESSAGE_LEFT_SHOWN_BELOW);
  // A recipient kept from the last message leaves only the text to type.
  if (recipient->text().isEmpty()) {
    recipient->setFocus();
  } else {
    text->setFocus();
  }
  if (!dialog.run()) return std::nullopt;

  QString message = text->toPlainText();
  message.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return MessageRequest{field_bytes(recipient->text(), NAME_TEXT_LIMIT),
                        field_bytes(message, MESSAGE_TEXT_LIMIT)};
}

}  // namespace relay::client
