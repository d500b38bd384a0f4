// The comparison window without a mouse and without sight: every command by Tab and by its key,
// Open in place of a drop, names for a screen reader, legible pages on a dark desktop.

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "access_checks.h"
#include "comparison_window.h"
#include "message_box.h"
#include "open_dialog.h"
#include "save_dialog.h"
#include "window_test_files.h"

namespace {

// Logs of seven lines, the fewest that are compared; one record is found.
const char kLogA[] = "TEXT 01\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n";
// TEXT 01 is the second line here and the first in kLogA, so firstLine tells which log a page
// holds: "x" for this one.
const char kLogB[] = "x\r\nTEXT 01\r\na\r\nb\r\ny\r\nz\r\nw\r\n";

// A page without lines and a page whose first line is empty both give an empty string.
std::string firstLine(const LineTextView* view) {
  return view->text().LineCount() == 0 ? std::string() : std::string(view->text().LineAt(0));
}

// Shows a fresh window for each test and waits until it is active, since key presses and focus
// checks depend on that. File dialogs are answered by providers.
class LogcompareKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // Taking the messages also clears them, so later counts hold only what this test caused.
    platform::takeShownMessages();
    form_.show();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  void TearDown() override {
    // The providers are set outside the fixture and hold references to it or to a test's locals,
    // so they must go before those do.
    platform::setOpenFileNameProvider({});
    platform::setSaveFileNameProvider({});
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    return writeTestFile(folder_, name, bytes);
  }
  // The next Open dialog answers `path` and remembers its caption.
  void answerOpen(const QString& path) {
    // `path` is copied because the provider runs after answerOpen has returned. It stays in place
    // for later dialogs until another one replaces it.
    platform::setOpenFileNameProvider([this, path](const QString& caption) {
      openCaptions_ << caption;
      return std::optional<QString>(path);
    });
  }
  void press(const QKeySequence& keys) {
    // Keys go to the widget that has the focus, as a user's would, so a shortcut must work from
    // there; the window itself stands in when nothing has it.
    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &form_, keys);
  }

  QTemporaryDir folder_;
  TForm1 form_;
  QStringList openCaptions_;
};

// One session in which each step needs the state the last one left: Log A opened, Log B opened on
// the next page, then compare, save and clear.
TEST_F(LogcompareKeyboard, OpenCompareSaveAndClearByKeys) {
  answerOpen(writeFile("a.log", kLogA));
  press(QKeySequence::Open);
  EXPECT_EQ(firstLine(form_.logA()), "TEXT 01");
  EXPECT_EQ(form_.pages()->tabText(0), "a.log");
  // The Ctrl+Tab below is sent to the focused widget, so it starts from inside the log.
  EXPECT_EQ(QApplication::focusWidget(), form_.logA());

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);  // next page
  ASSERT_EQ(form_.pages()->currentIndex(), 1);
  answerOpen(writeFile("b.log", kLogB));
  press(QKeySequence::Open);
  EXPECT_EQ(firstLine(form_.logB()), "x");
  EXPECT_EQ(openCaptions_, (QStringList{"Open Log A", "Open Log B"}));

  press(QKeySequence(Qt::Key_F5));
  EXPECT_EQ(form_.pages()->currentIndex(), 2);
  EXPECT_EQ(firstLine(form_.result()), "TEXT 01");
  EXPECT_FALSE(form_.openButton()->isEnabled()) << "nothing to open on the result page";

  // The provider captures `saved` by reference, so it must live until the Save key has been
  // handled.
  const QString saved = folder_.filePath("result.txt");
  platform::setSaveFileNameProvider(
      [&](const platform::SaveRequest&) { return std::optional<QString>(saved); });
  press(QKeySequence::Save);
  EXPECT_TRUE(QFile::exists(saved));

  press(QKeySequence(Qt::CTRL | Qt::Key_L));
  // The logs are compared with each other, which leaves open how many lines a cleared page counts.
  EXPECT_EQ(form_.logA()->text().LineCount(), form_.logB()->text().LineCount());
  EXPECT_EQ(firstLine(form_.logA()), "");
  EXPECT_EQ(form_.pages()->currentIndex(), 0);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST_F(LogcompareKeyboard, OpenThatFailsOrIsCancelledLeavesTheLog) {
  answerOpen(folder_.filePath("missing.log"));
  press(QKeySequence::Open);
  // One message for the failed open. Taking it empties the list, so the check after the cancelled
  // dialog sees that dialog's messages alone.
  EXPECT_EQ(platform::takeShownMessages().size(), 1u);
  EXPECT_EQ(form_.pages()->tabText(0), "Log A");
  // An empty optional is the answer of a cancelled dialog.
  platform::setOpenFileNameProvider([](const QString&) { return std::optional<QString>(); });
  press(QKeySequence::Open);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST_F(LogcompareKeyboard, TabReachesEveryCommandAndClicksLeaveTheFocusInTheLog) {
  form_.logA()->setFocus();
  QTest::mouseClick(form_.clearButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), form_.logA()) << "a click keeps the log's focus";

  form_.compareButton()->setFocus(Qt::TabFocusReason);
  // The order Tab must follow from Compare on the Log A page. Each round checks the focus first
  // and then moves on, so one widget out of place shows up at its own position.
  const QWidget* expected[] = {form_.compareButton(),   form_.clearButton(), form_.openButton(),
                               form_.viewButton(),      form_.pages()->tabBar(), form_.logA()};
  for (const QWidget* widget : expected) {
    EXPECT_EQ(QApplication::focusWidget(), widget);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Save is not in the order above; it is reached from page 2, the result, where Tab leads
  // straight to it.
  form_.pages()->setCurrentIndex(2);
  form_.result()->setFocus();
  QTest::keyClick(form_.result(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form_.saveButton());
}

TEST_F(LogcompareKeyboard, EveryControlIsNamedForWhatItDoes) {
  // The helper lists controls without a name, so an empty list means that it found none; the
  // checks below then fix the exact words.
  EXPECT_EQ(platform::unnamedControls(&form_), QStringList());
  const auto name = [](QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
  };
  EXPECT_EQ(name(form_.compareButton()), "Compare");
  EXPECT_EQ(name(form_.clearButton()), "Clear");
  EXPECT_EQ(name(form_.openButton()), "Open");
  EXPECT_EQ(name(form_.saveButton()), "Save");
  EXPECT_EQ(name(form_.viewButton()), "View");
  EXPECT_EQ(name(form_.missing()), "Missing");
  EXPECT_EQ(name(form_.logA()), "Log A");
  EXPECT_EQ(name(form_.logB()), "Log B");
  EXPECT_EQ(name(form_.result()), "OK");
  EXPECT_EQ(form_.saveButton()->toolTip(), "Save (Ctrl+S)");
}

TEST(LogcompareDarkDesktop, PagesKeepTheirTextLegible) {
  // The palette belongs to the whole application, so it is kept here and put back for the tests
  // that follow.
  const QPalette light = QApplication::palette();
  QApplication::setPalette(platform::darkDesktopPalette());
  {
    // The window is built after the dark palette is set, so it starts out with those colours, and
    // the block destroys it before the light palette returns.
    TForm1 form;
    form.show();
    EXPECT_EQ(platform::illegibleColours(&form), QStringList());
  }
  QApplication::setPalette(light);
}

}  // namespace
