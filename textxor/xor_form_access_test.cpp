// The XOR window for people who do not see the screen or use a dark desktop: names a screen
// reader reads, mnemonics, legible colours in every state of the status field.

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "access_checks.h"
#include "field_edit.h"
#include "xor_form.h"

namespace textxor {
namespace {

QString accessibleName(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

TEST(XorFormAccess, EveryFieldIsNamedByItsHint) {
  TForm1 form;
  form.show();
  EXPECT_EQ(platform::unnamedControls(&form), QStringList());
  const std::pair<QWidget*, const char*> names[] = {
      {form.Edit1, "Text A"},        {form.Edit4, "Expanded Text A"},
      {form.Edit2, "Text B"},        {form.Edit5, "Expanded Text B"},
      {form.Edit3, "Text XOR"},      {form.Memo1, "Text XOR in hexadecimal"},
      {form.Edit6, "Status"},        {form.Button1, "Corect Chars A"},
      {form.Button4, "Generate"},
  };
  for (const auto& [widget, name] : names) EXPECT_EQ(accessibleName(widget), name) << name;
}

TEST(XorFormAccess, AltGGeneratesTheTexts) {
  TForm1 form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, 'G', Qt::AltModifier);
  // A mnemonic presses its button as a click does, pressed and then released.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Edit1->text().isEmpty(); }));
  EXPECT_FALSE(form.Edit3->text().isEmpty());
}

TEST(XorFormDarkDesktop, FixedBackgroundsKeepTheirTextLegible) {
  const QPalette light = QApplication::palette();
  QApplication::setPalette(platform::darkDesktopPalette());
  {
    TForm1 form;
    form.show();
    EXPECT_EQ(platform::illegibleColours(&form), QStringList()) << "at start";
    struct Case {
      const char *a, *b, *status;
    };
    // "c" XOR "d" is 07, a control code; "a" XOR "A" is a space.
    for (const Case& c : {Case{"abc", "abd", "Invalid Characters"}, Case{"aaa", "AAA", "OK"}}) {
      form.Edit1->setText(c.a);
      form.Edit2->setText(c.b);
      QTest::mouseClick(form.Edit2, Qt::LeftButton);
      EXPECT_EQ(form.Edit6->text(), c.status);
      EXPECT_EQ(platform::illegibleColours(&form), QStringList()) << c.status;
    }
  }
  QApplication::setPalette(light);
}

}  // namespace
}  // namespace textxor
