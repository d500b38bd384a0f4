/*
 * A key press meets the event filter first, which drops mnemonic keys; other keys go on to
 * QLineEdit, and then the field decides whether to emit its signal. FieldEdit installs the filter
 * on itself in its constructor, and other line edits can get the same one.
 */
#include "field_edit.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace textxor {
namespace {

// Swallows mnemonic keys before the field sees them.
class MnemonicKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<const QKeyEvent*>(event);
      // Returning true ends delivery, so keyPressEvent doesn't run and no signal follows.
      if (IsMnemonicKey(key->modifiers(), key->text())) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

bool ProducesCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  switch (key) {
    case Qt::Key_Backspace:
      return true;
    // These can carry text, such as "\t" for Tab, so they are ruled out before the text is looked
    // at.
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  // Control with a letter gives a control character even where the platform reports no text.
  if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) return true;
  return !text.isEmpty();
}

bool IsMnemonicKey(Qt::KeyboardModifiers modifiers, const QString& text) {
  // The empty test must precede front(), which needs a character. isPrint() lets Alt with
  // Backspace through, as its text is a control character.
  return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
         !text.isEmpty() && text.front().isPrint();
}

void IgnoreMnemonicKeys(QLineEdit* field) {
  // The field is also the filter's parent, so Qt deletes the filter with it.
  field->installEventFilter(new MnemonicKeyFilter(field));
}

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
  IgnoreMnemonicKeys(this);
}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  if (ProducesCharacter(event->key(), event->modifiers(), event->text())) {
    emit characterKeyPressed();
  }
}

void FieldEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed even if the pointer has left it; such a
  // release is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

}  // namespace textxor
