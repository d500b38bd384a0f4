#include "field_edit.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace textxor {

bool ProducesCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  switch (key) {
    case Qt::Key_Backspace:
      return true;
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

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
  if (ProducesCharacter(event->key(), event->modifiers(), event->text())) {
    emit characterKeyPressed();
  }
  QLineEdit::keyPressEvent(event);
}

void FieldEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

}  // namespace textxor
