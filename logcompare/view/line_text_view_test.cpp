/*
 * Drives a LineTextView on screen with simulated keys, mouse events, clipboard contents and
 * screen-reader queries, then checks the stored bytes, the caret and what a reader sees or is
 * told. Most tests share one pattern: load() replaces the text, setCaret() places the caret, input
 * is sent, and rowsOf() or the accessible interface gives the result. Positions are a row and a
 * byte column, while reader offsets count UTF-16 units, so many texts mix one-byte and multi-byte
 * characters to keep the two apart. Input is delivered synchronously, so results can be checked
 * straight after it.
 */
#include "line_text_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "message_box.h"
#include "reader_events.h"

namespace {

using Rows = std::vector<std::string>;
using Position = LineTextView::Position;

// Copies the stored bytes, not the text as shown, so a character kept in the wrong encoding makes
// a comparison fail even if it would look right on screen.
Rows rowsOf(const LineTextView& view) {
  Rows rows;
  for (std::size_t i = 0; i < view.text().RowCount(); ++i) rows.emplace_back(view.text().Row(i));
  return rows;
}

class LogcompareTextView : public ::testing::Test {
 public:  // the key sequences of a case table drive the fixture from outside
  void SetUp() override {
    // The fixed size matters to the scrolling tests, which need far more rows, or wider rows, than
    // fit in the view.
    view_.resize(300, 200);
    view_.show();
    QApplication::setActiveWindow(&view_);
    view_.setFocus();
    // Lets the pending show, resize and activation events run, so that a test starts with its
    // geometry settled.
    QApplication::processEvents();
  }
  // Replacing the text also sends the caret to the start, so tests that go straight on to press
  // keys begin at row 0, column 0.
  void load(const std::string& bytes) { view_.setText(logcompare::LineStore::FromBytes(bytes)); }
  // Characters that have no key of their own on a test keyboard.
  void typeUnicode(const QString& text) {
    // The key code says nothing about the character, so the view has to take it from the event's
    // text.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&view_, &event);
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&view_, key, modifiers);
  }

  // Gives null when the view has no accessible interface or that interface offers no text. The
  // pointer belongs to Qt's accessibility layer and is not for the caller to delete.
  QAccessibleTextInterface* readerText() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view_);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
  }

  LineTextView view_;
};

TEST_F(LogcompareTextView, EditingKeysChangeRowsAndCaret) {
  // The caret column counts bytes, as the rows do; `keys` takes the fixture so that a case can mix
  // press(), typeUnicode() and QTest calls on the same view.
  struct Case {
    const char* name;
    std::string text;
    Position start;
    std::function<void(LogcompareTextView&)> keys;
    Rows rows;
    Position caret;
  };
  const std::vector<Case> cases = {
      {"typing into an empty text",
       "",
       {0, 0},
       [](auto& t) { QTest::keyClicks(&t.view_, "ab c"); },
       {"ab c"},
       {0, 4}},
      {"enter splits the row",
       "abcd",
       {0, 2},
       [](auto& t) { t.press(Qt::Key_Return); },
       {"ab", "cd"},
       {1, 0}},
      {"backspace at a row's start joins it to the one above",
       "ab\ncd",
       {1, 0},
       [](auto& t) { t.press(Qt::Key_Backspace); },
       {"abcd"},
       {0, 2}},
      {"delete at a row's end joins the next",
       "ab\ncd",
       {0, 2},
       [](auto& t) { t.press(Qt::Key_Delete); },
       {"abcd"},
       {0, 2}},
      {"backspace at the start does nothing",
       "ab",
       {0, 0},
       [](auto& t) { t.press(Qt::Key_Backspace); },
       {"ab"},
       {0, 0}},
      {"a selection across rows is replaced by what is typed",
       "abc\ndef\nghi",
       {0, 1},
       [](auto& t) {
         // Two moves down from {0, 1} put the caret at {2, 1} with the anchor left behind. The X
         // replaces "bc", "def", "g" and both breaks, which leaves "a" + "X" + "hi".
         t.press(Qt::Key_Down, Qt::ShiftModifier);
         t.press(Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClicks(&t.view_, "X");
       },
       {"aXhi"},
       {0, 2}},
      {"a Cyrillic letter is stored as its Windows-1251 byte",
       "",
       {0, 0},
       [](auto& t) { t.typeUnicode(QString::fromUtf8("\xD0\xB6")); },
       {"\xE6"},
       {0, 1}},
      {"up and down keep the column through a short row",
       "abcdef\nab\nabcdef",
       {0, 5},
       [](auto& t) {
         // The first move can only reach column 2, the end of "ab", but column 5 is remembered and
         // the second move returns to it. The typed bar marks the spot, and the caret ends one
         // past it, at 6.
         t.press(Qt::Key_Down);
         t.press(Qt::Key_Down);
         QTest::keyClicks(&t.view_, "|");
       },
       {"abcdef", "ab", "abcde|f"},
       {2, 6}},
      {"home, end and control+end",
       "abc\nxyz",
       {0, 1},
       [](auto& t) {
         // The digits mark where each key landed: 1 at the end of "abc", 2 at its start, and 3 at
         // the end of the last row, after "xyz".
         t.press(Qt::Key_End);
         QTest::keyClicks(&t.view_, "1");
         t.press(Qt::Key_Home);
         QTest::keyClicks(&t.view_, "2");
         t.press(Qt::Key_End, Qt::ControlModifier);
         QTest::keyClicks(&t.view_, "3");
       },
       {"2abc1", "xyz3"},
       {1, 4}},
  };
  for (const Case& c : cases) {
    load(c.text);
    // Without keepAnchor the anchor moves along with the caret, so no case starts with a
    // selection.
    view_.setCaret(c.start);
    c.keys(*this);
    // An expectation rather than an assertion, so one failing case still lets the others run, and
    // the name tells which it was.
    EXPECT_EQ(rowsOf(view_), c.rows) << c.name;
    EXPECT_EQ(view_.caret(), c.caret) << c.name;
  }
}

// Each line keeps its encoding: UTF-8 where it is valid UTF-8 beyond ASCII, else Windows-1251;
// a line of ASCII alone takes Windows-1251 where that holds the text, and UTF-8 where not.
TEST_F(LogcompareTextView, TypedCharactersAreStoredInTheirLinesEncodingOrNotAtAll) {
  // Windows-1251 has no byte for the u-umlaut but stores zhe as E6, so the two letters show when a
  // line can take a character in one byte and when it needs UTF-8.
  const QString uUmlaut = QString::fromUtf8("\xC3\xBC");
  const QString zhe = QString::fromUtf8("\xD0\xB6");
  const struct {
    const char* name;
    std::string text;
    Position start;
    QString typed;
    Rows rows;
  } cases[] = {
      {"u-umlaut into a Windows-1251 line does nothing", "\xE6", {0, 1}, uUmlaut, {"\xE6"}},
      {"u-umlaut into an ASCII line is UTF-8", "TEXT ", {0, 5}, uUmlaut, {"TEXT \xC3\xBC"}},
      {"zhe into a UTF-8 line is UTF-8", "\xC3\xBC", {0, 2}, zhe, {"\xC3\xBC\xD0\xB6"}},
      {"zhe into an ASCII line is Windows-1251", "ab", {0, 1}, zhe, {"a\xE6" "b"}},
      // D0 B0 would read as one UTF-8 letter instead of the two shown before.
      {"a key that would turn the line into UTF-8 does nothing", "\xD0", {0, 1},
       QString::fromUtf8("\xC2\xB0"), {"\xD0"}},
  };
  for (const auto& c : cases) {
    load(c.text);
    view_.setCaret(c.start);
    typeUnicode(c.typed);
    // For a refused key the expected rows equal the loaded ones, so a substitute such as a
    // question mark would fail too.
    EXPECT_EQ(rowsOf(view_), c.rows) << c.name;
  }
}

TEST_F(LogcompareTextView, AUtf8LineIsShownCopiedAndEditedByCharacter) {
  // In the first row the characters start at bytes 0, 1, 3 and 6, so each caret step below has a
  // different length.
  load("a\xC3\xBC\xE2\x82\xAC" "b\n\xC6\xE0");  // "aü€b" in UTF-8, "Жа" in Windows-1251
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  EXPECT_EQ(view_.caret(), (Position{0, 3}));  // after the two bytes of ü
  press(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view_.selectedBytes(), "\xE2\x82\xAC");
  // Left drops the selection and leaves the caret at byte 3. Backspace then removes both bytes of
  // the character before it, not just one, and not the character that was selected.
  press(Qt::Key_Left);
  press(Qt::Key_Backspace);
  EXPECT_EQ(rowsOf(view_), (Rows{"a\xE2\x82\xAC" "b", "\xC6\xE0"}));

  // Selects both rows, each in its own encoding. The copy must decode them separately and join
  // them with a line break.
  view_.setCaret({0, 0});
  view_.setCaret({1, 2}, true);
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromUtf8("a\xE2\x82\xAC" "b\n\xD0\x96\xD0\xB0"));
  // A click lands between characters, never inside one.
  const int cell = view_.fontMetrics().horizontalAdvance(QLatin1Char('x'));
  // The row is now 'a', a three-byte character and 'b'. Two cells from the left is the boundary
  // after the second character, which is byte 1 + 3 = 4.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(3 + 2 * cell, view_.fontMetrics().height() / 2));
  EXPECT_EQ(view_.caret(), (Position{0, 4}));
}

TEST_F(LogcompareTextView, APasteThatALineCannotStoreIsRefusedByName) {
  // Discards messages left from before, so that the single one counted below comes from this
  // paste.
  platform::takeShownMessages();
  load("TEXT \xE6");
  press(Qt::Key_End);
  // The digit and the space would fit in the line, but the paste is all or nothing: one character
  // that cannot be stored keeps out the rest.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("1 \xC3\xB6"));  // ö
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rowsOf(view_), Rows{"TEXT \xE6"});
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Not pasted: the character U+00F6 cannot be stored in this line.");

  // The clipboard still holds the same text. This line is ASCII alone, so it can become UTF-8, and
  // the paste goes through without a message.
  load("TEXT ");
  press(Qt::Key_End);
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rowsOf(view_), Rows{"TEXT 1 \xC3\xB6"});
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST_F(LogcompareTextView, ReadOnlyAllowsMovingAndCopyingButNotEditing) {
  load("abc\ndef");
  view_.setReadOnly(true);
  view_.setCaret({0, 1});
  // Extends the selection from {0, 1} to {0, 2} and then to {1, 2}, which covers "bc", the break
  // and "de".
  press(Qt::Key_Right, Qt::ShiftModifier);
  press(Qt::Key_Down, Qt::ShiftModifier);
  // Typing, Return, Backspace, cut and paste are all tried with a selection standing, because each
  // would otherwise replace or remove it. Both the rows and the selection must survive.
  QTest::keyClicks(&view_, "xy");
  press(Qt::Key_Return);
  press(Qt::Key_Backspace);
  press(Qt::Key_X, Qt::ControlModifier);
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rowsOf(view_), (Rows{"abc", "def"}));
  EXPECT_EQ(view_.selectedBytes(), "bc\nde");
}

TEST_F(LogcompareTextView, CopyAndPasteCarryBytesThroughTheClipboard) {
  // D1 FA is not valid UTF-8, so the row reads as Windows-1251. The copy puts two Cyrillic letters
  // on the clipboard, and the paste into the ASCII row "two" has to turn them back into the same
  // two bytes.
  load("one \xD1\xFA\ntwo");
  view_.setCaret({0, 0});
  view_.setCaret({1, 3}, true);
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("one \xD0\xA1\xD1\x8A\ntwo"));
  press(Qt::Key_End, Qt::ControlModifier);
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rowsOf(view_), (Rows{"one \xD1\xFA", "twoone \xD1\xFA", "two"}));
  // The pasted break splits the text at the caret, so the caret ends after the pasted "two", on a
  // new third row.
  EXPECT_EQ(view_.caret(), (Position{2, 3}));
}

TEST_F(LogcompareTextView, ClicksLandOnTheCharacterUnderThePointerPastTabs) {
  load("\tab\nxyz");
  const int cell = view_.fontMetrics().horizontalAdvance(QLatin1Char('x'));
  const int row = view_.fontMetrics().height();
  // The tab fills columns 0 to 7, so column 9 is between 'a' and 'b'.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(9 * cell, row / 2));
  EXPECT_EQ(view_.caret(), (Position{0, 2}));
  // Far to the right of "xyz" there is no character to hit, so the caret goes to the row's end,
  // column 3. The height is the middle of the second row.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(50 * cell, row + row / 2));
  EXPECT_EQ(view_.caret(), (Position{1, 3}));
}

TEST_F(LogcompareTextView, DraggingPastTheBottomSelectsAndScrolls) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "row " + std::to_string(i) + "\n";
  load(bytes);
  const int row = view_.fontMetrics().height();
  // Pressing near the left edge of the top row sets the anchor at {0, 0}, which must stay there
  // through the drag.
  QTest::mousePress(view_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, row / 2));
  for (int step = 0; step < 5; ++step) {
    // A move in a drag has no button of its own but lists the left one as held. The pointer stays
    // one row height below the viewport, so each further event can carry the selection on.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, view_.viewport()->height() + row),
                     view_.viewport()->mapToGlobal(QPointF(5, view_.viewport()->height() + row)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.viewport(), &move);
  }
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, view_.viewport()->height() + row));
  EXPECT_EQ(view_.selectionAnchor(), (Position{0, 0}));
  // A caret row beyond the number that fit in the viewport, together with a first visible row
  // above 0, shows that the view scrolled and did not stop at its bottom edge.
  EXPECT_GT(view_.caret().row, static_cast<std::size_t>(view_.viewport()->height() / row));
  EXPECT_GT(view_.firstVisibleRow(), 0u);
}

TEST_F(LogcompareTextView, TheCaretAtTheEndOfALongTextIsScrolledIntoView) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "line " + std::to_string(i) + "\n";
  load(bytes);
  // The final line break leaves an empty last row, hence 100001 rows. The scroll bar counts in
  // rows, and its maximum plus one page is the row count.
  EXPECT_EQ(view_.verticalScrollBar()->maximum() + view_.verticalScrollBar()->pageStep(), 100001);
  view_.moveCaretToEnd();
  EXPECT_EQ(view_.caret(), (Position{100000, 0}));
  // With the last row at the bottom of the view, the first visible row is 100001 less the rows
  // that fit, so this bound holds for up to twenty of them.
  EXPECT_GT(view_.firstVisibleRow(), 100000u - 20);
  EXPECT_LE(view_.firstVisibleRow(), 100000u);
}

TEST_F(LogcompareTextView, AppendedRowsBecomeVisibleOnTheNextCatchUp) {
  load("");
  // These rows go past the view straight into the store, so the scroll bars are checked only after
  // textChanged(). The empty text already had one row, which makes 1001.
  for (int i = 0; i < 1000; ++i) view_.store().AppendLine(std::string(40, 'x'));
  view_.textChanged();
  EXPECT_EQ(view_.verticalScrollBar()->maximum() + view_.verticalScrollBar()->pageStep(), 1001);
  EXPECT_GT(view_.horizontalScrollBar()->maximum(), 0);
  view_.store().Clear();
  // The view has not yet been told of the clearing, so the clamp must use the store's present rows
  // and not counts kept from before. One empty row is left, hence {0, 0}.
  view_.setCaret({500, 3});  // clamped to what is left
  view_.textChanged();
  EXPECT_EQ(view_.caret(), (Position{0, 0}));
  EXPECT_EQ(view_.verticalScrollBar()->maximum(), 0);
}

// The rows as a reader reads them: each by its own encoding, one "\n" between rows.
TEST_F(LogcompareTextView, AReaderReadsTheRowsAsShown) {
  struct Case {
    const char* name;
    std::string bytes;
    QString text;
  };
  // CR LF counts as a single break, and a break at the end leaves an empty last row. The character
  // beyond U+FFFF takes two units. In the last case CF F0 is not UTF-8 and reads by the code page,
  // while D0 96 is and reads as one letter.
  const Case cases[] = {
      {"empty", "", QString()},
      {"one row", "abc", QStringLiteral("abc")},
      {"rows ending in a break", "a\r\nb\n", QStringLiteral("a\nb\n")},
      {"UTF-8 rows", "\xD0\x96\xD0\xB8\nx\xF0\x9F\x98\x80y",
       QStringLiteral("\u0416\u0438\nx\U0001F600y")},
      {"Windows-1251 and tabs", "a\tb\n\xCF\xF0\n\xD0\x96",
       QStringLiteral("a\tb\n\u041F\u0440\n\u0416")},
  };
  for (const Case& c : cases) {
    load(c.bytes);
    // firstMisread() gives an empty string when everything was read as expected.
    EXPECT_EQ(platform::firstMisread(readerText(), c.text), QString()) << c.name;
  }
}

// The code page changes what the rows that are not UTF-8 show, to the eye, the reader and a
// copy, and what typing stores in them; never the bytes already there.
TEST_F(LogcompareTextView, TheChosenCodePageShowsSingleByteRowsAndStoresTypedText) {
  // C4 followed by 'r' is not valid UTF-8, so the first row follows the code page. The second row
  // is UTF-8 and must read the same under each.
  load("TEXT \xC4rger\n\xD0\x96 utf-8\n");
  view_.setCodePage(logcompare::CodePage::Windows1252);
  EXPECT_EQ(view_.accessibleLineText(0), QString::fromUtf16(u"TEXT \u00C4rger"));
  EXPECT_EQ(view_.accessibleLineText(1), QString::fromUtf16(u"\u0416 utf-8"));
  view_.setCaret({0, 0});
  view_.setCaret({0, 6}, true);
  EXPECT_EQ(view_.selectedText(), QString::fromUtf16(u"TEXT \u00C4"));
  // Column 10 is the row's end: five bytes of "TEXT " and five after them.
  view_.setCaret({0, 10});
  typeUnicode(QString::fromUtf16(u"\u00E9"));  // an e with an acute accent, in Windows-1252
  EXPECT_EQ(rowsOf(view_)[0], "TEXT \xC4rger\xE9");
  // The same bytes now read as other letters: C4 and the typed E9 become Cyrillic.
  view_.setCodePage(logcompare::CodePage::Windows1251);
  EXPECT_EQ(view_.accessibleLineText(0), QString::fromUtf16(u"TEXT \u0414rger\u0439"));
  view_.setCodePage(logcompare::CodePage::Latin1);
  // The row holds high bytes and is not UTF-8, so it cannot switch to UTF-8 as an ASCII row would,
  // and the key is refused.
  typeUnicode(QString::fromUtf16(u"\u20AC"));  // the euro sign has no Latin-1 byte
  EXPECT_EQ(rowsOf(view_)[0], "TEXT \xC4rger\xE9");
}

TEST_F(LogcompareTextView, AReaderFollowsAndMovesTheCaretAndSelection) {
  load("abc\n\xD0\x96\xD0\xB8z");
  QAccessibleTextInterface* text = readerText();
  ASSERT_NE(text, nullptr);
  // The first row and its break take 4 units, and the two letters before byte 4 take 2 more, which
  // gives offset 6. Offset 5 below is one letter in, at byte 2.
  view_.setCaret({1, 4});  // after the two letters of two bytes each
  EXPECT_EQ(text->cursorPosition(), 6);
  text->setCursorPosition(5);
  EXPECT_EQ(view_.caret(), (Position{1, 2}));
  // The start of the range becomes the anchor and its end the caret.
  text->setSelection(0, 1, 6);
  EXPECT_EQ(view_.selectionAnchor(), (Position{0, 1}));
  EXPECT_EQ(view_.caret(), (Position{1, 4}));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("bc\n\u0416\u0438"));
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 6);

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view_);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_FALSE(accessible->state().readOnly);
  // The interface obtained earlier must report the new state, not one remembered from when it was
  // created.
  view_.setReadOnly(true);
  EXPECT_TRUE(accessible->state().readOnly);
}

// A reader keeping its own copy of the text, changed by what it is told, holds the view's text
// after each edit; caret and selection moves are told as they happen.
TEST_F(LogcompareTextView, AReaderIsToldOfEditsCaretAndSelection) {
  load("abc\n\xD0\x96\xD0\xB8z");
  // The copy is taken before listening starts, so the events collected from here on are exactly
  // what it lacks.
  QString copy = readerText()->text(0, -1);
  platform::ReaderEvents reader;
  view_.setCaret({1, 2});
  auto events = reader.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, QAccessible::TextCaretMoved);
  EXPECT_EQ(events[0].position, 5);

  // Selects the second letter of the last row, units 5 to 6. The first edit below replaces it,
  // which is why that one is told as an update.
  press(Qt::Key_Right, Qt::ShiftModifier);
  events = reader.take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, QAccessible::TextSelectionChanged);
  EXPECT_EQ(events[1].position, 5);
  EXPECT_EQ(events[1].end, 6);

  struct Edit {
    std::function<void()> make;
    QAccessible::Event told;
  };
  // Each edit starts from the text the one before left. The last row goes from Zhe, Zhe, z to the
  // same with a u-umlaut and back, then is split before the z, which Delete removes; the final
  // edit takes the 'a' at the top.
  const Edit edits[] = {
      {[&] { typeUnicode(QStringLiteral("\u0416")); }, QAccessible::TextUpdated},
      {[&] { typeUnicode(QStringLiteral("\u00FC")); }, QAccessible::TextInserted},
      {[&] { press(Qt::Key_Backspace); }, QAccessible::TextRemoved},
      {[&] { press(Qt::Key_Return); }, QAccessible::TextInserted},
      {[&] { press(Qt::Key_Delete); }, QAccessible::TextRemoved},
      {[&] { press(Qt::Key_Home, Qt::ControlModifier); press(Qt::Key_Delete); },
       QAccessible::TextRemoved},
  };
  for (const Edit& edit : edits) {
    edit.make();
    std::vector<platform::ReaderEvent> told = reader.take();
    // An edit may also bring caret or selection events, so the expected one is looked for anywhere
    // in the batch.
    const bool found = std::any_of(told.begin(), told.end(), [&](const auto& event) {
      return event.type == edit.told;
    });
    EXPECT_TRUE(found) << "event " << edit.told;
    for (const platform::ReaderEvent& event : told) {
      if (event.type == QAccessible::TextInserted || event.type == QAccessible::TextRemoved ||
          event.type == QAccessible::TextUpdated) {
        // One replacement serves the three kinds: an insertion removes nothing, a removal puts
        // nothing in. Events are applied in the order told, since each position refers to the text
        // as it then stood.
        copy.replace(event.position, event.removed.size(), event.inserted);
      }
    }
    EXPECT_EQ(copy, readerText()->text(0, -1)) << "after event " << edit.told;
  }
  EXPECT_EQ(copy, QStringLiteral("bc\n\u0416\u0416\n"));
}

// Offsets past many rows are summed per block of rows; edits and appended rows make the sums
// after them stale, and a reader still reads every row at its place.
TEST_F(LogcompareTextView, AReaderReadsRowsInPlaceAfterEditsInALongText) {
  std::string bytes;
  QString shown;
  // The 700 rows span three blocks of 256. A two-byte letter in every third row makes byte counts
  // and unit counts differ, so sums of bytes would be caught.
  for (int row = 0; row < 700; ++row) {
    const bool cyrillic = row % 3 == 0;
    bytes += cyrillic ? "\xD0\x96" + std::to_string(row) + "\n" : std::to_string(row) + "\n";
    shown += (cyrillic ? QStringLiteral("\u0416") : QString()) + QString::number(row) +
             QLatin1Char('\n');
  }
  load(bytes);
  // Reading the whole text first means the edits below meet sums already made, which have to be
  // corrected or dropped.
  ASSERT_EQ(platform::firstMisread(readerText(), shown), QString());
  // Characters typed into rows near the top, one stored as Windows-1251 and one as UTF-8; a row
  // split; rows appended straight to the store.
  view_.setCaret({5, 0});
  typeUnicode(QStringLiteral("\u0416"));
  view_.setCaret({3, 0});
  typeUnicode(QStringLiteral("\u0438"));
  // The breaks on both sides limit the match to the row that is just "5", not one such as "15" or
  // "50".
  shown.replace(QStringLiteral("\n5\n"), QStringLiteral("\n\u04165\n"));
  shown.replace(QStringLiteral("\n\u04163\n"), QStringLiteral("\n\u0438\u04163\n"));
  EXPECT_EQ(platform::firstMisread(readerText(), shown), QString());
  view_.setCaret({2, 1});
  press(Qt::Key_Return);
  // The inner search finds the break after row 0 and the outer one the break after row 1. Two
  // further on is just past the "2", where Return split the row.
  shown.insert(shown.indexOf(QLatin1Char('\n'), shown.indexOf(QLatin1Char('\n')) + 1) + 2,
               QLatin1Char('\n'));
  EXPECT_EQ(platform::firstMisread(readerText(), shown), QString());
  // The text ends in a break, so the appended line fills the empty last row and leaves a new empty
  // one after it.
  view_.store().AppendLine("\xD0\x96" "end");
  view_.textChanged();
  shown += QStringLiteral("\u0416end\n");
  EXPECT_EQ(platform::firstMisread(readerText(), shown), QString());
}

TEST(LogcompareTextViewName, ComesFromTheTabPageUnlessTheWindowSetsOne) {
  QTabWidget tabs;
  // The tab widget takes over the page, and the page owns the view, so both go when `tabs` does.
  auto* page = new QWidget;
  auto* view = new LineTextView(page);
  tabs.addTab(page, QStringLiteral("Log &B"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(accessible, nullptr);
  // The name is found through the page the view sits on. The ampersand only marks a shortcut
  // letter and must not be read out.
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Log B"));
  view->setAccessibleName(QStringLiteral("Log B, left"));
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Log B, left"));
}

}  // namespace
