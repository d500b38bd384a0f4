#pragma once
// A single-line field that tells its form about clicks and about character keys, and that
// leaves its text alone when Alt with a character reaches it.

#include <QLineEdit>

class QKeyEvent;

namespace textxor {

// True for a key that the field receives as a character: printable keys, Backspace, Enter,
// Escape and control-key combinations. Delete, arrows, Tab and lone modifiers are not.
bool ProducesCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// Alt with a character is a button's mnemonic, never typing. It reaches a field only when no
// button takes it (the button is greyed, or no button has that letter), and then it must not
// type its letter into the text. Alt together with Control (AltGr on some keyboards) types.
bool IsMnemonicKey(Qt::KeyboardModifiers modifiers, const QString& text);

// Makes an editable field that is no FieldEdit ignore mnemonic keys, as a FieldEdit does.
void IgnoreMnemonicKeys(QLineEdit* field);

class FieldEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit FieldEdit(QWidget* parent = nullptr);

 signals:
  void clicked();
  // Emitted after the field has handled the key, so the text is as the key left it.
  void characterKeyPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace textxor
