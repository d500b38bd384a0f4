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

#include <QCheckBox>
#include <QLineEdit>

#include "access_checks.h"
#include "comparison_window.h"
#include "find_bar.h"
#include "message_box.h"
#include "open_dialog.h"
#include "save_dialog.h"
#include "window_test_files.h"

namespace {

// Logs of seven lines, the fewest that are compared; one record is found.
const char kLogA[] = "TEXT 01\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n";
// The record of Log A, "TEXT 01" with "a" and "b", starts on the second line here, so the first
// line "x" tells Log B from Log A in the checks. The line after "b" differs ("y" against "c") and
// the record still counts as found.
const char kLogB[] = "x\r\nTEXT 01\r\na\r\nb\r\ny\r\nz\r\nw\r\n";

// Gives an empty string for a page without lines, since LineAt(0) has no line to return there.
std::string firstLine(const LineTextView* view) {
  return view->text().LineCount() == 0 ? std::string() : std::string(view->text().LineAt(0));
}

// Holds one shown and active window per test, with a temporary folder for its logs. Dialogs never
// open: the providers set in platform answer for them, and whatever a message box would have said
// is collected for takeShownMessages.
class LogcompareKeyboard : public ::testing::Test {
 protected:
  // Taking the messages first drops what an earlier test left, so a later count covers this test
  // alone. The wait matters because QApplication::focusWidget() is null and shortcuts do not fire
  // until the window is active.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    platform::takeShownMessages();
    form_.show();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  // The providers belong to the process, not to the window, and capture the fixture or a test's
  // locals; left in place they would be called after those are gone.
  void TearDown() override {
    platform::setOpenFileNameProvider({});
    platform::setSaveFileNameProvider({});
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    return writeTestFile(folder_, name, bytes);
  }
  // The next Open dialog answers `path` and remembers its caption.
  void answerOpen(const QString& path) {
    // An optional with a value stands for a chosen file and an empty one for Cancel. The provider
    // stays set, so it answers each later Open too until it is replaced.
    platform::setOpenFileNameProvider([this, path](const QString& caption) {
      openCaptions_ << caption;
      return std::optional<QString>(path);
    });
  }
  // Keys go to the widget that has the focus, as from a real keyboard, so a widget that swallowed
  // a shortcut would make the test fail. The window itself gets them only when nothing has the
  // focus.
  void press(const QKeySequence& keys) {
    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &form_, keys);
  }

  QTemporaryDir folder_;
  TForm1 form_;
  QStringList openCaptions_;
};

// Walks through a whole session, each step relying on the one before: Open fills the log whose
// page is in front, F5 brings the result page forward, and Ctrl+S and Ctrl+L then work from there.
TEST_F(LogcompareKeyboard, OpenCompareSaveAndClearByKeys) {
  answerOpen(writeFile("a.log", kLogA));
  press(QKeySequence::Open);
  EXPECT_EQ(firstLine(form_.logA()), "TEXT 01");
  EXPECT_EQ(form_.pages()->tabText(0), "a.log");
  EXPECT_EQ(QApplication::focusWidget(), form_.logA());

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);  // next page
  ASSERT_EQ(form_.pages()->currentIndex(), 1);
  answerOpen(writeFile("b.log", kLogB));
  press(QKeySequence::Open);
  EXPECT_EQ(firstLine(form_.logB()), "x");
  // The dialog's caption names the log about to be replaced, the only hint of it for someone who
  // cannot see which page is in front.
  EXPECT_EQ(openCaptions_, (QStringList{"Open Log A", "Open Log B"}));

  press(QKeySequence(Qt::Key_F5));
  EXPECT_EQ(form_.pages()->currentIndex(), 2);
  EXPECT_EQ(firstLine(form_.result()), "TEXT 01");
  EXPECT_FALSE(form_.openButton()->isEnabled()) << "nothing to open on the result page";

  const QString saved = folder_.filePath("result.txt");
  platform::setSaveFileNameProvider(
      [&](const platform::SaveRequest&) { return std::optional<QString>(saved); });
  press(QKeySequence::Save);
  EXPECT_TRUE(QFile::exists(saved));

  press(QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_EQ(form_.logA()->text().LineCount(), form_.logB()->text().LineCount());
  EXPECT_EQ(firstLine(form_.logA()), "");
  EXPECT_EQ(form_.pages()->currentIndex(), 0);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// A failed Open gives exactly one message and a cancelled one gives none. The caption is checked
// because it changes to the file's name only when a load succeeds.
TEST_F(LogcompareKeyboard, OpenThatFailsOrIsCancelledLeavesTheLog) {
  answerOpen(folder_.filePath("missing.log"));
  press(QKeySequence::Open);
  EXPECT_EQ(platform::takeShownMessages().size(), 1u);
  EXPECT_EQ(form_.pages()->tabText(0), "Log A");
  platform::setOpenFileNameProvider([](const QString&) { return std::optional<QString>(); });
  press(QKeySequence::Open);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST_F(LogcompareKeyboard, TabReachesEveryCommandAndClicksLeaveTheFocusInTheLog) {
  form_.logA()->setFocus();
  QTest::mouseClick(form_.clearButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), form_.logA()) << "a click keeps the log's focus";

  form_.compareButton()->setFocus(Qt::TabFocusReason);
  const QWidget* expected[] = {form_.compareButton(),   form_.clearButton(), form_.openButton(),
                               form_.viewButton(),      form_.pages()->tabBar(), form_.logA()};
  // The focus is checked before Tab is pressed, so the order runs from the toolbar through the tab
  // strip into the log. The last Tab leaves Log A and where it lands is not checked.
  for (const QWidget* widget : expected) {
    EXPECT_EQ(QApplication::focusWidget(), widget);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  form_.pages()->setCurrentIndex(2);
  form_.result()->setFocus();
  // Tab in a text page moves on instead of typing a tab character; otherwise the keyboard could
  // not leave the page.
  QTest::keyClick(form_.result(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form_.saveButton());
}

// Ctrl+F, then typing and Enter, F3 and Shift+F3: each match is selected in turn, past the end
// from the other end; Escape closes the bar and gives the focus back to the page.
TEST_F(LogcompareKeyboard, FindGoesFromMatchToMatchAndAroundByKeys) {
  form_.logA()->setText(logcompare::LineStore::FromBytes("one text\nTEXT two\nnone\nthree Text\n"));
  form_.logA()->setFocus();
  FindBar* bar = form_.findBar();
  // Gives the row where the selection starts and its length. For "one text" the anchor is at
  // column 4 and the caret at 8, hence {0, 4}.
  const auto selected = [&] {
    const auto* view = form_.logA();
    return std::pair{view->selectionAnchor().row, view->caret().column - view->selectionAnchor().column};
  };
  press(QKeySequence::Find);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), bar->field());
  QTest::keyClicks(bar->field(), "text");
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_EQ(selected(), std::pair(std::size_t{0}, std::size_t{4}));
  EXPECT_EQ(bar->status(), "Line 1");
  press(QKeySequence(Qt::Key_F3));
  EXPECT_EQ(form_.logA()->caret().row, 1u);
  press(QKeySequence(Qt::Key_F3));
  EXPECT_EQ(form_.logA()->caret().row, 3u);
  press(QKeySequence(Qt::Key_F3));
  EXPECT_EQ(form_.logA()->caret().row, 0u);
  EXPECT_EQ(bar->status(), "Line 1, from the other end");
  // Backwards from the first match there is nothing left above, so the search goes round to row 3.
  press(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(form_.logA()->caret().row, 3u);

  QTest::keyClick(bar->matchCase(), Qt::Key_Space);  // case now matters
  ASSERT_TRUE(bar->matchCase()->isChecked());
  bar->field()->setFocus();
  // With case respected only "one text" matches. The search starts from row 3, finds nothing below
  // and comes round to row 0, which is why the status speaks of the other end.
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_EQ(form_.logA()->caret().row, 0u);
  EXPECT_EQ(bar->status(), "Line 1, from the other end");
  bar->field()->selectAll();
  QTest::keyClicks(bar->field(), "absent");
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_EQ(bar->status(), "No match");
  // A search without a match leaves the caret where it was.
  EXPECT_EQ(form_.logA()->caret().row, 0u);

  QTest::keyClick(bar->field(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), form_.logA());
  // From the page too.
  press(QKeySequence::Find);
  form_.logA()->setFocus();
  QTest::keyClick(form_.logA(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
}

// Ctrl+G takes a line number; one beyond the page says so and goes nowhere.
TEST_F(LogcompareKeyboard, GoToLineMovesTheCaretToTheLine) {
  form_.logB()->setText(logcompare::LineStore::FromBytes("a\nb\nc\nd\n"));
  form_.pages()->setCurrentIndex(1);
  form_.logB()->setFocus();
  FindBar* bar = form_.findBar();
  press(QKeySequence(Qt::CTRL | Qt::Key_G));
  ASSERT_TRUE(bar->isVisible());
  // The same bar serves Find and Go to line, so its field has to change its accessible name with
  // the task.
  EXPECT_EQ(bar->field()->accessibleName(), "Go to line");
  QTest::keyClicks(bar->field(), "9");
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_TRUE(bar->status().startsWith("No line 9")) << bar->status().toStdString();
  EXPECT_TRUE(bar->isVisible());
  // Selecting the old number makes the typed "3" replace it; otherwise the field would read "93".
  bar->field()->selectAll();
  QTest::keyClicks(bar->field(), "3");
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(form_.logB()->caret().row, 2u);
  EXPECT_EQ(QApplication::focusWidget(), form_.logB());
}

// A search of a page of ten million lines goes between the window's events: Escape stops it,
// and F3 then finds the match on the last line.
TEST_F(LogcompareKeyboard, ASearchOfALongPageCanBeStopped) {
  // The page must be too long to be searched within one key press, or the check that the search is
  // still going would fail.
  constexpr std::size_t kRows = 10'000'000;
  std::string bytes;
  bytes.reserve(kRows * 2 + 8);
  for (std::size_t i = 1; i < kRows; ++i) bytes += "x\n";
  bytes += "needle";
  form_.logA()->setText(logcompare::LineStore::FromBytes(std::move(bytes)));
  form_.logA()->setFocus();
  FindBar* bar = form_.findBar();
  press(QKeySequence::Find);
  QTest::keyClicks(bar->field(), "needle");
  QTest::keyClick(bar->field(), Qt::Key_Return);
  ASSERT_TRUE(bar->isSearching());
  EXPECT_TRUE(bar->status().startsWith("Searching")) << bar->status().toStdString();
  // While a search is going, Escape only stops it and the bar stays open; with no search going, it
  // closes the bar.
  QTest::keyClick(bar->field(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isSearching());
  EXPECT_EQ(bar->status(), "Stopped");
  EXPECT_TRUE(bar->isVisible());
  press(QKeySequence(Qt::Key_F3));
  while (bar->isSearching()) QApplication::processEvents();
  EXPECT_EQ(form_.logA()->caret().row, kRows - 1);
  EXPECT_EQ(bar->status(), QStringLiteral("Line %1").arg(kRows));
}

// The setting outlives the window, which is why the test starts by asserting that it is off.
TEST_F(LogcompareKeyboard, LineNumbersAreToggledByKeysAndRemembered) {
  ASSERT_FALSE(form_.logA()->lineNumbersShown());
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  EXPECT_TRUE(form_.logA()->lineNumbersShown());
  EXPECT_TRUE(form_.missing()->lineNumbersShown());
  {
    // A second window picks the setting up when it is constructed, while the first is still open.
    TForm1 next;
    EXPECT_TRUE(next.result()->lineNumbersShown());
  }
  // Switching back also restores the remembered setting, which later windows in this process would
  // otherwise start with.
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  EXPECT_FALSE(form_.logB()->lineNumbersShown());
}

TEST_F(LogcompareKeyboard, EveryControlIsNamedForWhatItDoes) {
  EXPECT_EQ(platform::unnamedControls(&form_), QStringList());
  const auto name = [](QWidget* widget) {
    // Asks for the name through the accessibility interface, as a screen reader does, not from the
    // widget's own property.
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
  // The palette belongs to the whole application, so it is kept and put back. The window lives in
  // an inner block to be gone by then, and EXPECT rather than ASSERT lets the restoring line run
  // after a failure.
  const QPalette light = QApplication::palette();
  QApplication::setPalette(platform::darkDesktopPalette());
  {
    TForm1 form;
    form.show();
    // Line numbers and the find bar are hidden at first; showing them brings their colours into
    // the check.
    form.logA()->setLineNumbersShown(true);
    form.findBar()->openToFind();
    EXPECT_EQ(platform::illegibleColours(&form), QStringList());
  }
  QApplication::setPalette(light);
}

}  // namespace
