#include "field_edit.h"

#include <gtest/gtest.h>
#include <QTest>

namespace textxor {
namespace {

TEST(FieldEdit, ReportsCharacterKeysBeforeTheTextChanges) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool reported;
  };
  const Case cases[] = {
      {Qt::Key_Z, Qt::NoModifier, true},         {Qt::Key_5, Qt::NoModifier, true},
      {Qt::Key_Comma, Qt::NoModifier, true},     {Qt::Key_Space, Qt::NoModifier, true},
      {Qt::Key_Backspace, Qt::NoModifier, true}, {Qt::Key_Return, Qt::NoModifier, true},
      {Qt::Key_C, Qt::ControlModifier, true},    {Qt::Key_Delete, Qt::NoModifier, false},
      {Qt::Key_Left, Qt::NoModifier, false},     {Qt::Key_Right, Qt::NoModifier, false},
      {Qt::Key_Home, Qt::NoModifier, false},     {Qt::Key_Shift, Qt::ShiftModifier, false},
      {Qt::Key_F5, Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    FieldEdit field;
    field.setText("abcd");
    QString textWhenReported;
    int reports = 0;
    QObject::connect(&field, &FieldEdit::characterKeyPressed, [&] {
      ++reports;
      textWhenReported = field.text();
    });
    QTest::keyClick(&field, c.key, c.modifiers);
    EXPECT_EQ(reports, c.reported ? 1 : 0) << QTest::toString(c.key);
    if (c.reported) {
      EXPECT_EQ(textWhenReported, "abcd") << QTest::toString(c.key);
    }
  }
}

TEST(FieldEdit, ControlLetterCountsEvenWithoutText) {
  EXPECT_TRUE(ProducesCharacter(Qt::Key_A, Qt::ControlModifier, QString()));
  EXPECT_FALSE(ProducesCharacter(Qt::Key_Tab, Qt::NoModifier, "\t"));
  EXPECT_FALSE(ProducesCharacter(Qt::Key_Delete, Qt::NoModifier, "\x7f"));
}

TEST(FieldEdit, ReportsALeftClickButNotSettingTheText) {
  FieldEdit field;
  int clicks = 0;
  QObject::connect(&field, &FieldEdit::clicked, [&] { ++clicks; });
  QObject::connect(&field, &FieldEdit::characterKeyPressed, [&] { ++clicks; });
  field.setText("set from code");
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(&field, Qt::RightButton);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(&field, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace textxor
