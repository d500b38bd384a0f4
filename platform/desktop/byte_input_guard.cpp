/*
 * Keeps characters that fail a given test out of an input field, with an event filter on the field
 * and, for a line edit, a validator too. A refused key or input-method text vanishes silently,
 * while a refused paste or drop also queues a warning box. Both ways rest on the same search for
 * the first character that fails. Filter and validator are children of the field and go when it
 * goes.
 */
#include "byte_input_guard.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QValidator>
#include <optional>

#include "message_box.h"

namespace platform {
namespace {

// The first character that cannot be stored, as a whole code point: a pair of surrogates is
// one character.
std::optional<char32_t> firstUnstorable(const QString& text, CharacterTest storable) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (storable(ch)) continue;
    // The test sees one UTF-16 unit at a time, so U+1F600 fails at its first half, D83D, and is
    // joined with DE00 to be named whole. A half without its partner is returned as it is.
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      return QChar::surrogateToUcs4(ch, text.at(i + 1));
    }
    return ch.unicode();
  }
  return std::nullopt;
}

// The box comes after the event that caused it, so no dialog runs inside a paste or a drop;
// it comes even when the field is gone by then.
void reportRefusal(QWidget* field, const QString& text) {
  QPointer<QWidget> owner = field->window();
  // Queued on the application, because a call queued on the field would be dropped with it. If the
  // window is gone by then, `owner` reads as null.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [owner, text] {
        showUnicodeMessage(owner, MessageKind::Warning, QCoreApplication::applicationName(),
                           text);
      },
      Qt::QueuedConnection);
}

// A line edit runs every insertion, typed, pasted or dropped, through its validator.
class RefusingValidator : public QValidator {
 public:
  RefusingValidator(QLineEdit* field, CharacterTest storable)
      : QValidator(field), field_(field), inner_(field->validator()), storable_(storable) {}

  // `input` is the text the line edit would hold after the change, and Invalid makes it undo that
  // change. The earlier validator sees only text that passed the guard.
  State validate(QString& input, int& position) const override {
    const QString refusal = refusalText(input, storable_);
    if (!refusal.isEmpty()) {
      reportRefusal(field_, refusal);
      return Invalid;
    }
    return inner_ != nullptr ? inner_->validate(input, position) : Acceptable;
  }

  void fixup(QString& input) const override {
    if (inner_ != nullptr) inner_->fixup(input);
  }

 private:
  QLineEdit* field_;
  // Not owned here; once it is deleted this reads as null, and all storable text is accepted.
  QPointer<const QValidator> inner_;
  CharacterTest storable_;
};

// Keys and input-method text for every field; for the text edits, which have no validator,
// also the ways a paste or a drop comes in: the paste key, the context menu, the middle button
// and the drop itself.
class InputFilter : public QObject {
 public:
  InputFilter(QWidget* field, CharacterTest storable)
      : QObject(field), field_(field), storable_(storable) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return onKey(static_cast<QKeyEvent*>(event));
      case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        // One bad character drops the whole commit, but the event still goes on, so the field can
        // end its composition.
        if (firstUnstorable(input->commitString(), storable_)) input->setCommitString({});
        return false;
      }
      case QEvent::ContextMenu:
        return isTextEdit() && showMenu(static_cast<QContextMenuEvent*>(event));
      case QEvent::MouseButtonRelease:
        // Text edits paste the selection when the middle button is released. `pasteAllowed` comes
        // last because it may queue a box.
        return isTextEdit() && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection() &&
               !pasteAllowed(QClipboard::Selection);
      case QEvent::Drop: {
        if (!isTextEdit()) return false;
        auto* drop = static_cast<QDropEvent*>(event);
        if (allowed(drop->mimeData())) return false;
        // Tells the source that nothing was taken, so that a move does not delete the text there.
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  bool isTextEdit() const { return qobject_cast<QLineEdit*>(field_) == nullptr; }

  bool onKey(QKeyEvent* key) {
    // Judged by the clipboard, not by the key's own text; a line edit leaves the paste to its
    // validator.
    if (key->matches(QKeySequence::Paste)) return isTextEdit() && !pasteAllowed(QClipboard::Clipboard);
    return firstUnstorable(key->text(), storable_).has_value();
  }

  QString insertedText(const QMimeData* mime) const {
    if (mime == nullptr) return {};
    QString text = mime->text();
    const auto* rich = qobject_cast<QTextEdit*>(field_);
    // A rich text edit inserts the HTML, which may hold other characters than the plain text, so
    // both are checked.
    if (rich != nullptr && rich->acceptRichText() && mime->hasHtml()) {
      text += QTextDocumentFragment::fromHtml(mime->html()).toPlainText();
    }
    return text;
  }

  bool allowed(const QMimeData* mime) {
    const QString refusal = refusalText(insertedText(mime), storable_);
    if (refusal.isEmpty()) return true;
    reportRefusal(field_, refusal);
    return false;
  }

  bool pasteAllowed(QClipboard::Mode mode) {
    return allowed(QGuiApplication::clipboard()->mimeData(mode));
  }

  // The field's own menu, with its Paste checked first.
  bool showMenu(QContextMenuEvent* event) {
    QMenu* menu = nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) menu = plain->createStandardContextMenu();
    if (auto* rich = qobject_cast<QTextEdit*>(field_)) menu = rich->createStandardContextMenu();
    if (menu == nullptr) return false;
    // The standard Paste would insert unchecked, so a copy of it takes its place and looks at the
    // clipboard when clicked, not when the menu opens.
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
      auto* checked = new QAction(paste->icon(), paste->text(), menu);
      checked->setEnabled(paste->isEnabled());
      connect(checked, &QAction::triggered, field_, [this] {
        if (pasteAllowed(QClipboard::Clipboard)) QMetaObject::invokeMethod(field_, "paste");
      });
      menu->insertAction(paste, checked);
      menu->removeAction(paste);
    }
    // `popup` returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return true;
  }

  QWidget* field_;
  CharacterTest storable_;
};

}  // namespace

QString refusalText(const QString& inserted, CharacterTest storable) {
  const std::optional<char32_t> refused = firstUnstorable(inserted, storable);
  if (!refused) return {};
  const char32_t code = *refused;
  // At least four digits: 0xFC gives U+00FC, 0x1F600 gives U+1F600.
  const QString codeText =
      QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
  return QStringLiteral("The text holds \u201C%1\u201D (%2), which this field cannot store; "
                        "nothing was inserted.")
      .arg(QString::fromUcs4(&code, 1), codeText);
}

void refuseUnencodableInput(QWidget* field, CharacterTest storable) {
  auto* filter = new InputFilter(field, storable);
  field->installEventFilter(filter);
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    line->setValidator(new RefusingValidator(line, storable));
  } else if (auto* area = qobject_cast<QAbstractScrollArea*>(field)) {
    // Drops, mouse buttons and context menus reach the viewport, keys and input-method text the
    // field itself, so the filter sits on both.
    area->viewport()->installEventFilter(filter);
  }
}

}  // namespace platform
