#pragma once
// A single-line field that tells its form about clicks and about character keys before the
// key changes the text, so the form can act on the text as it stood before the key.

#include <QLineEdit>

class QKeyEvent;

namespace textxor {

// True for a key that the field receives as a character: printable keys, Backspace, Enter,
// Escape and control-key combinations. Delete, arrows, Tab and lone modifiers are not.
bool ProducesCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text);

class FieldEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit FieldEdit(QWidget* parent = nullptr);

 signals:
  void clicked();
  // Emitted before the field handles the key.
  void characterKeyPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace textxor
