// What a screen reader reads of a text view that paints its own rows: the text by offsets, by
// line, word and character, the caret and selection, and the view's name.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <memory>

#include "accessible_text_view.h"

namespace {

// A view of a few lines held as they are shown; its caret and selection are plain offsets.
class LinesView : public QWidget, public platform::AccessibleTextSource {
 public:
  // Installing here comes before any test can query the view, so Qt does not cache a plain widget
  // interface for it.
  explicit LinesView(QStringList lines, QWidget* parent = nullptr)
      : QWidget(parent), lines_(std::move(lines)) {
    platform::installAccessibleTextViews();
  }

  int accessibleLineCount() const override { return static_cast<int>(lines_.size()); }
  QString accessibleLineText(int line) const override { return lines_.at(line); }
  qint64 accessibleLineLength(int line) const override { return lines_.at(line).size(); }
  qint64 accessibleLineStart(int line) const override {
    qint64 start = 0;
    // The 1 is the "\n" that closes an earlier line. Lines of 10, 4 and 0 units start at 0, 11 and
    // 16.
    for (int i = 0; i < line; ++i) start += lines_.at(i).size() + 1;
    return start;
  }
  int accessibleLineAt(qint64 offset) const override {
    int line = 0;
    while (line + 1 < accessibleLineCount() && accessibleLineStart(line + 1) <= offset) ++line;
    return line;
  }
  // The caret is the end given last, which may lie before start_ when the selection was made
  // backwards.
  qint64 accessibleCaret() const override { return end_; }
  void accessibleSelection(qint64* start, qint64* end) const override {
    *start = std::min(start_, end_);
    *end = std::max(start_, end_);
  }
  void accessibleSelect(qint64 start, qint64 end) override {
    start_ = start;
    end_ = end;
  }
  bool accessibleReadOnly() const override { return true; }
  void accessibleShowLine(int line) override { shown_ = line; }
  QString accessibleDefaultName() const override { return QStringLiteral("Lines"); }

  int shown_ = -1;

 private:
  QStringList lines_;
  qint64 start_ = 0;
  qint64 end_ = 0;
};

// Returns nullptr when the view has no interface or the interface offers no text, so the tests
// assert on it before use. Qt owns the interface.
QAccessibleTextInterface* textOf(QWidget& view) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  return accessible != nullptr ? accessible->textInterface() : nullptr;
}

// One piece asked for: what comes back, and where.
struct Piece {
  QString text;
  // Neither offset has a value until the queried method writes it; the view's methods write both
  // on success and on failure.
  int start;
  int end;
};

using Ask = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                  int*) const;

Piece ask(QAccessibleTextInterface* text, Ask how, int offset, QAccessible::TextBoundaryType type) {
  Piece piece;
  // A call through a pointer to a virtual member still reaches the view's override, so the base
  // class's method names can serve as table entries.
  piece.text = (text->*how)(offset, type, &piece.start, &piece.end);
  return piece;
}

TEST(AccessibleTextView, GivesTextByOffsetsAcrossLines) {
  LinesView view({QStringLiteral("first line"), QString(), QStringLiteral("\u0410\u0411 ok")});
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  // Ten units, a "\n", an empty line, a "\n" and five units: 17 in all, with no "\n" after the
  // last line.
  EXPECT_EQ(text->characterCount(), 10 + 1 + 0 + 1 + 5);
  struct Case {
    int from;
    int to;
    QString expected;
  };
  // Besides plain ranges, these cover one that ends on the empty line's "\n", a negative end, an
  // end past the text, an empty range at the very end and a reversed range.
  const Case cases[] = {
      {0, 5, QStringLiteral("first")},
      {6, 12, QStringLiteral("line\n\n")},
      {10, 14, QStringLiteral("\n\n\u0410\u0411")},
      {0, -1, QStringLiteral("first line\n\n\u0410\u0411 ok")},
      {12, 99, QStringLiteral("\u0410\u0411 ok")},
      {17, 17, QString()},
      {5, 3, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text->text(c.from, c.to), c.expected) << c.from << ".." << c.to;
  }
}

TEST(AccessibleTextView, FindsLinesWordsAndCharactersAroundAnOffset) {
  // A character beyond the BMP is two units and one character.
  LinesView view({QStringLiteral("alpha beta"), QStringLiteral("x\U0001F600y"), QString()});
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  struct Case {
    Ask how;
    int offset;
    QAccessible::TextBoundaryType type;
    Piece expected;
  };
  // The three queries share one signature, so a single table can mix them.
  const Ask at = &QAccessibleTextInterface::textAtOffset;
  const Ask before = &QAccessibleTextInterface::textBeforeOffset;
  const Ask after = &QAccessibleTextInterface::textAfterOffset;
  // The first line takes 0 to 9 and its "\n" 10; "x" is at 11, the pair at 12 and 13, "y" at 14,
  // its "\n" at 15, and the empty last line starts at 16, which is also the total. A line query at
  // 16 therefore finds an empty piece at [16, 16), while -1 and -1 mean that there is no piece, as
  // for offset 17.
  const Case cases[] = {
      {at, 3, QAccessible::LineBoundary, {QStringLiteral("alpha beta\n"), 0, 11}},
      {at, 10, QAccessible::LineBoundary, {QStringLiteral("alpha beta\n"), 0, 11}},
      {at, 12, QAccessible::LineBoundary, {QStringLiteral("x\U0001F600y\n"), 11, 16}},
      {at, 16, QAccessible::LineBoundary, {QString(), 16, 16}},
      {after, 3, QAccessible::LineBoundary, {QStringLiteral("x\U0001F600y\n"), 11, 16}},
      {before, 12, QAccessible::LineBoundary, {QStringLiteral("alpha beta\n"), 0, 11}},
      {before, 3, QAccessible::LineBoundary, {QString(), -1, -1}},
      {after, 16, QAccessible::LineBoundary, {QString(), -1, -1}},
      {at, 7, QAccessible::WordBoundary, {QStringLiteral("beta"), 6, 10}},
      {at, 0, QAccessible::WordBoundary, {QStringLiteral("alpha"), 0, 5}},
      {after, 0, QAccessible::WordBoundary, {QStringLiteral(" "), 5, 6}},
      {before, 7, QAccessible::WordBoundary, {QStringLiteral(" "), 5, 6}},
      {at, 12, QAccessible::CharBoundary, {QStringLiteral("\U0001F600"), 12, 14}},
      {after, 11, QAccessible::CharBoundary, {QStringLiteral("\U0001F600"), 12, 14}},
      {at, 10, QAccessible::CharBoundary, {QStringLiteral("\n"), 10, 11}},
      {at, 16, QAccessible::CharBoundary, {QString(), -1, -1}},
      {at, 17, QAccessible::LineBoundary, {QString(), -1, -1}},
      {at, 4, QAccessible::NoBoundary, {QStringLiteral("alpha beta\nx\U0001F600y\n"), 0, 16}},
  };
  for (const Case& c : cases) {
    const Piece piece = ask(text, c.how, c.offset, c.type);
    // Text and offsets are checked apart, because an empty text alone cannot tell an empty line
    // from a refused query.
    EXPECT_EQ(piece.text, c.expected.text) << c.offset << " boundary " << c.type;
    EXPECT_EQ(piece.start, c.expected.start) << c.offset << " boundary " << c.type;
    EXPECT_EQ(piece.end, c.expected.end) << c.offset << " boundary " << c.type;
  }
}

TEST(AccessibleTextView, AnEmptyViewHasNoText) {
  // No lines at all, unlike one empty line. The queries must stop at the zero count, as
  // QStringList::at() may not be called on an empty list.
  LinesView view({});
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 0);
  EXPECT_EQ(text->text(0, -1), QString());
  int start = 0;
  int end = 0;
  EXPECT_EQ(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QString());
  EXPECT_EQ(text->selectionCount(), 0);
}

TEST(AccessibleTextView, PassesCaretAndSelectionBetweenReaderAndView) {
  LinesView view({QStringLiteral("one"), QStringLiteral("two")});
  QAccessibleTextInterface* text = textOf(view);
  ASSERT_NE(text, nullptr);
  // Selects backwards over the 7 units of "one\ntwo": the caret ends at 2, while the selection is
  // reported in order, 2 to 6.
  text->setSelection(0, 6, 2);
  EXPECT_EQ(text->cursorPosition(), 2);
  ASSERT_EQ(text->selectionCount(), 1);
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 6);
  // Collapses the selection onto the caret at 2.
  text->removeSelection(0);
  EXPECT_EQ(text->selectionCount(), 0);
  text->setCursorPosition(99);  // clamped to the end
  EXPECT_EQ(text->cursorPosition(), 7);
  text->scrollToSubstring(5, 6);
  EXPECT_EQ(view.shown_, 1);
}

TEST(AccessibleTextView, IsReadOnlyTextNamedByItsWindowElseByItsPlace) {
  LinesView view({QStringLiteral("one")});
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_TRUE(accessible->state().readOnly);
  EXPECT_TRUE(accessible->state().multiLine);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Lines"));
  EXPECT_EQ(accessible->text(QAccessible::Value), QString());
  // Asks the same interface again after the change, which shows that the name is looked up at each
  // call and not kept from the first.
  view.setAccessibleName(QStringLiteral("Chosen"));
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Chosen"));
}

TEST(AccessibleTextView, NamesAViewByTheTabPageItIsOn) {
  QTabWidget tabs;
  auto* page = new QWidget;
  // The page owns the view, and the tab widget takes over the page in addTab(). Only then does the
  // chain of parents that the name lookup climbs exist.
  auto* view = new LinesView({}, page);
  tabs.addTab(new QWidget, QStringLiteral("Other"));
  // As the second tab, the page shows that its own index is used. The single "&" marks the
  // mnemonic and goes; the doubled one stands for a real "&".
  tabs.addTab(page, QStringLiteral("Log &A && more"));
  EXPECT_EQ(platform::enclosingTabName(view), QStringLiteral("Log A & more"));
  // With no parent at all, the climb ends without finding a tab widget.
  LinesView alone({});
  EXPECT_EQ(platform::enclosingTabName(&alone), QString());
}

}  // namespace
