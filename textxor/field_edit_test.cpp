/*
 * The tests send simulated keys and clicks to real fields and watch the signals and the text, and
 * they also call the two key predicates directly for combinations that are hard to simulate.
 * Because they create widgets, a QApplication must exist before they run.
 */
#include "field_edit.h"

#include <gtest/gtest.h>
#include <QTest>

namespace textxor {
namespace {

TEST(FieldEdit, ReportsCharacterKeysWithTheTextTheyLeave) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* textAfter;  // nullptr: the key is not reported
  };
  // Return and Control with C are reported although they leave the text as it was. Alt with A is
  // not, because the filter drops it before the field's key handler.
  const Case cases[] = {
      {Qt::Key_Z, Qt::NoModifier, "abcdz"},      {Qt::Key_5, Qt::NoModifier, "abcd5"},
      {Qt::Key_Comma, Qt::NoModifier, "abcd,"},  {Qt::Key_Space, Qt::NoModifier, "abcd "},
      {Qt::Key_Backspace, Qt::NoModifier, "abc"}, {Qt::Key_Return, Qt::NoModifier, "abcd"},
      {Qt::Key_C, Qt::ControlModifier, "abcd"},  {Qt::Key_Delete, Qt::NoModifier, nullptr},
      {Qt::Key_Left, Qt::NoModifier, nullptr},   {Qt::Key_Right, Qt::NoModifier, nullptr},
      {Qt::Key_Home, Qt::NoModifier, nullptr},   {Qt::Key_Shift, Qt::ShiftModifier, nullptr},
      {Qt::Key_F5, Qt::NoModifier, nullptr},     {Qt::Key_A, Qt::AltModifier, nullptr},
  };
  for (const Case& c : cases) {
    FieldEdit field;
    // setText puts the cursor at the end, so typed characters are added behind "abcd" and
    // Backspace removes the "d".
    field.setText("abcd");
    QString textWhenReported;
    int reports = 0;
    // The text is read inside the handler, at the moment of the signal. Reading it after keyClick
    // would not show whether the signal came before or after the edit.
    QObject::connect(&field, &FieldEdit::characterKeyPressed, [&] {
      ++reports;
      textWhenReported = field.text();
    });
    QTest::keyClick(&field, c.key, c.modifiers);
    // The exact count also catches a key that is reported twice.
    EXPECT_EQ(reports, c.textAfter ? 1 : 0) << QTest::toString(c.key);
    if (c.textAfter) {
      EXPECT_EQ(textWhenReported, c.textAfter) << QTest::toString(c.key);
    }
  }
}

// Alt with a letter that no enabled button takes must not type the letter; AltGr, which some
// keyboards report as Control with Alt, types as it always does.
TEST(FieldEdit, MnemonicKeysLeaveTheTextAlone) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    const char* text;
    bool mnemonic;
  };
  // Alt alone is not enough: an empty text and the control character "\b" must both be refused, as
  // neither would type a visible character.
  const Case cases[] = {
      {Qt::AltModifier, "a", true},
      {Qt::AltModifier | Qt::ShiftModifier, "B", true},
      {Qt::AltModifier, "7", true},
      {Qt::AltModifier | Qt::ControlModifier, "@", false},
      {Qt::NoModifier, "a", false},
      {Qt::ShiftModifier, "A", false},
      {Qt::AltModifier, "", false},
      {Qt::AltModifier, "\b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMnemonicKey(c.modifiers, QString::fromLatin1(c.text)), c.mnemonic) << c.text;
  }

  FieldEdit field;
  QLineEdit plain;
  // A plain QLineEdit needs this call, while FieldEdit has done the same for itself in its
  // constructor.
  IgnoreMnemonicKeys(&plain);
  for (QLineEdit* edit : {static_cast<QLineEdit*>(&field), &plain}) {
    edit->setText("hello");
    QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "hello");
    // The same key without Alt must still type, which shows that the filter drops only the
    // mnemonic form.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "helloa");
  }
}

TEST(FieldEdit, ControlLetterCountsEvenWithoutText) {
  // With an empty text, only the rule for Control with a letter can make this true.
  EXPECT_TRUE(ProducesCharacter(Qt::Key_A, Qt::ControlModifier, QString()));
  // Here the text is not empty, so the key code alone has to rule the key out.
  EXPECT_FALSE(ProducesCharacter(Qt::Key_Tab, Qt::NoModifier, "\t"));
  EXPECT_FALSE(ProducesCharacter(Qt::Key_Delete, Qt::NoModifier, "\x7f"));
}

TEST(FieldEdit, ReportsALeftClickButNotSettingTheText) {
  FieldEdit field;
  int clicks = 0;
  QObject::connect(&field, &FieldEdit::clicked, [&] { ++clicks; });
  // Both signals raise one counter, so a zero after setText covers both of them.
  QObject::connect(&field, &FieldEdit::characterKeyPressed, [&] { ++clicks; });
  field.setText("set from code");
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(&field, Qt::RightButton);
  EXPECT_EQ(clicks, 0);
  // With no position given, mouseClick uses the centre of the widget, which passes the field's
  // test that the release lies inside it.
  QTest::mouseClick(&field, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace textxor
