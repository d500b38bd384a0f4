#include "relay/client/message_text_limit.h"

#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace relay::client {
namespace {

void show_left(QLabel* counter, int left, int shown_below) {
  if (counter == nullptr) return;
  counter->setText(left == 1 ? QStringLiteral("1 character left")
                             : QStringLiteral("%1 characters left").arg(left));
  counter->setVisible(left < shown_below);
}

}  // namespace

int message_bytes(const QString& text) {
  return static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
}

void limit_message_text(QPlainTextEdit* field, int limit, QLabel* counter, int shown_below) {
  QTextDocument* document = field->document();
  auto cutting = std::make_shared<bool>(false);
  const auto enforce = [=](int position, int /*removed*/, int added) {
    if (*cutting) return;
    int excess = message_bytes(field->toPlainText()) - limit;
    if (excess > 0 && added > 0) {
      // What was just inserted loses its end, as much as the limit needs: a key typed at the
      // limit inserts nothing, a paste the part that fits.
      QTextCursor cursor(document);
      // A typed or pasted text ends where the caret is; the change reported can reach further,
      // over text that was only laid out anew.
      const int caret = field->textCursor().position();
      const int end = caret > position && caret <= position + added
                          ? caret
                          : std::min(position + added, document->characterCount() - 1);
      int start = end;
      while (excess > 0 && start > position) {
        --start;
        excess -= document->characterAt(start) == QChar::ParagraphSeparator ? 2 : 1;
      }
      *cutting = true;
      cursor.setPosition(start);
      cursor.setPosition(end, QTextCursor::KeepAnchor);
      cursor.joinPreviousEditBlock();
      cursor.removeSelectedText();
      cursor.endEditBlock();
      *cutting = false;
    }
    show_left(counter, std::max(0, limit - message_bytes(field->toPlainText())), shown_below);
  };
  QObject::connect(document, &QTextDocument::contentsChange, field, enforce);
  enforce(0, 0, document->characterCount());
}

}  // namespace relay::client
