// Marking the pictures changes only how a field looks: its text, caret, undo history and
// read-only state stay as they were.

#include "control_picture_marks.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QString>

namespace platform {
namespace {

TEST(ControlPictureMarks, LeaveTextCaretAndStateAlone) {
  struct Case {
    bool readOnly;
    QString text;
    int caret;
  };
  const Case cases[] = {
      {false, QStringLiteral("a\u2419b\u241B"), 1},
      {true, QStringLiteral("\u2419\u2419\u2419"), 3},
      {false, QStringLiteral("plain"), 5},
  };
  for (const Case& c : cases) {
    QLineEdit field;
    field.setReadOnly(c.readOnly);
    field.setText(c.text);
    field.setCursorPosition(c.caret);
    emphasizeControlPictures(&field);
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.cursorPosition(), c.caret);
    EXPECT_EQ(field.isReadOnly(), c.readOnly);
    // A new text is marked too, and typing goes on where the caret is.
    field.setText(QStringLiteral("x\u2419y"));
    EXPECT_EQ(field.text(), QStringLiteral("x\u2419y"));
    EXPECT_EQ(field.isReadOnly(), c.readOnly);
    if (!c.readOnly) {
      field.setCursorPosition(1);
      field.insert(QStringLiteral("z"));
      EXPECT_EQ(field.text(), QStringLiteral("xz\u2419y"));
      field.undo();
      EXPECT_EQ(field.text(), QStringLiteral("x\u2419y"));
    }
  }
}

}  // namespace
}  // namespace platform
