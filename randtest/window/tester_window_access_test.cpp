// The tester's window for people who do not use a mouse, do not see the screen or use a dark
// desktop: names a screen reader reads, the keyboard's way through it, legible colours.

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "access_checks.h"
#include "test_list.h"
#include "tester_window.h"

namespace randtest {
namespace {

QString accessibleName(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

struct RandtestAccess : ::testing::Test {
  TForm1 form;
  void SetUp() override {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
};

TEST_F(RandtestAccess, EveryControlHasTheNameOfItsLabelOrItsDeed) {
  EXPECT_EQ(platform::unnamedControls(&form), QStringList());
  const std::pair<QWidget*, const char*> names[] = {
      {form.Edit3, "Initial Random"}, {form.Edit1, "Curent Random"},
      {form.Edit7, "Count Pre Over"}, {form.Edit8, "Max / Min %"},
      {form.Edit2, "Count"},          {form.Edit4, "Max"},
      {form.Edit5, "Aver"},           {form.Edit6, "Min"},
      {form.SpeedButton1, "Start"},   {form.SpeedButton2, "Stop"},
      {form.Button1, "Set"},          {form.Button3, "Clear"},
  };
  for (const auto& [widget, name] : names) EXPECT_EQ(accessibleName(widget), name) << name;
  // A list box is read by its choice on this desktop: the choice names the generator.
  EXPECT_EQ(accessibleName(form.ComboBox1), "Generator 3");
}

// The tests' table has a row for the bits, the zeros and each test of the battery, each named
// by its test for a screen reader, the state in words.
TEST_F(RandtestAccess, EveryRowOfTheTestsTableIsNamedByItsTest) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(form.testsTable);
  ASSERT_NE(table->tableInterface(), nullptr);
  QStringList names = {"Bits", "Zeros"};
  for (const TestEntry& test : batteryTests()) names << QString::fromLatin1(test.name);
  ASSERT_EQ(table->tableInterface()->rowCount(), names.size());
  form.Timer1Timer();
  for (int row = 0; row < names.size(); ++row) {
    EXPECT_EQ(table->tableInterface()->rowDescription(row), names[row]);
    QAccessibleInterface* state = table->tableInterface()->cellAt(row, 2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(QAccessible::Name), "not enough values yet") << names[row].toStdString();
  }
}

TEST_F(RandtestAccess, MnemonicsTakeTheFocusToTheirFields) {
  const std::pair<char, QWidget*> keys[] = {
      {'I', form.Edit3}, {'C', form.Edit2}, {'M', form.Edit4}, {'A', form.Edit5},
      {'N', form.Edit6}, {'P', form.Edit7}, {'X', form.Edit8}, {'U', form.Edit1},
  };
  for (const auto& [key, field] : keys) {
    QTest::keyClick(&form, key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), field) << "Alt+" << key;
  }
}

TEST_F(RandtestAccess, TabFollowsTheColumnsOfTheFirstPage) {
  const QWidget* expected[] = {form.Edit3,  form.Button1,   form.Edit1,     form.Button2,
                               form.Edit7,  form.Edit8,     form.Edit2,     form.CheckBox2,
                               form.Edit4,  form.Edit5,     form.Edit6,     form.ComboBox1,
                               form.Button3, form.SpeedButton1};
  form.Edit3->setFocus();
  for (const QWidget* widget : expected) {
    EXPECT_EQ(QApplication::focusWidget(), widget);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

TEST_F(RandtestAccess, SpaceStartsAndSpaceStopsWithTheFocusKept) {
  form.SpeedButton1->setFocus();
  bool stopHadTheFocus = false;
  QTimer::singleShot(200, &form, [&] {
    stopHadTheFocus = QApplication::focusWidget() == form.SpeedButton2;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  });
  QTest::keyClick(form.SpeedButton1, Qt::Key_Space);  // returns when the run has ended
  EXPECT_TRUE(stopHadTheFocus);
  EXPECT_FALSE(form.tester().state().running);
  EXPECT_GT(form.tester().state().valueCount, 0u);
  EXPECT_EQ(QApplication::focusWidget(), form.SpeedButton1);
}

TEST(RandtestDarkDesktop, FixedBackgroundsKeepTheirTextLegible) {
  const QPalette light = QApplication::palette();
  QApplication::setPalette(platform::darkDesktopPalette());
  {
    TForm1 form;
    form.show();
    form.Timer1Timer();  // the verdict field takes its colour
    EXPECT_EQ(platform::illegibleColours(&form), QStringList());
    EXPECT_EQ(platform::illegibleColours(form.ComboBox1->view()), QStringList());
  }
  QApplication::setPalette(light);
}

}  // namespace
}  // namespace randtest
