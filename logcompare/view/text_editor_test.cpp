/*
 * Runs the editor on a real row store and real offsets, with no window. The fixture ties the three
 * together by reference, so an edit made through the editor shows in the store and in the offsets.
 * The tests cover replacement, caret steps, and the selection with its words, comparing exact byte
 * positions.
 */
#include "text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logcompare {
namespace {

using Rows = std::vector<std::string>;

Rows RowsOf(const LineStore& store) {
  Rows rows;
  for (std::size_t i = 0; i < store.RowCount(); ++i) rows.emplace_back(store.Row(i));
  return rows;
}

class LogcompareTextEditor : public ::testing::Test {
 protected:
  // The new rows are assigned into the same store object, so the references held by the offsets
  // and the editor stay valid. Both are then told to start afresh.
  void Load(const std::string& bytes) {
    store_ = LineStore::FromBytes(bytes);
    offsets_.RowsChangedFrom(0);
    edit_.Reset();
  }
  // Selects [from, to) and replaces it; the rows afterwards, and the end of the bytes put in.
  TextPosition Replace(TextPosition from, TextPosition to, std::string_view bytes) {
    edit_.SetCaret(from, false);
    // Keeping the anchor here is what makes a selection: the first call put caret and anchor at
    // `from`, and this one moves the caret alone.
    edit_.SetCaret(to, true);
    return edit_.ReplaceSelection(bytes).end;
  }

  // Declared first because the two members below are built from it, and members are constructed in
  // declaration order.
  LineStore store_;
  ReaderOffsets offsets_{store_};
  TextEditor edit_{store_, offsets_};
};

TEST_F(LogcompareTextEditor, ReplacingTheSelectionSplitsAndJoinsRows) {
  const struct {
    const char* name;
    TextPosition from, to;
    std::string bytes;
    Rows rows;
    TextPosition end;
  } cases[] = {
      {"typing within a row", {0, 1}, {0, 1}, "X", {"aXbc", "de", "f"}, {0, 2}},
      {"a break splits the row", {0, 1}, {0, 1}, "\r\n", {"a", "bc", "de", "f"}, {1, 0}},
      {"deleting across rows joins them", {0, 2}, {2, 0}, "", {"abf"}, {0, 2}},
      {"every kind of break", {1, 2}, {1, 2}, "1\r2\n3\r\n4", {"abc", "de1", "2", "3", "4", "f"},
       {4, 1}},
      {"replacing everything", {0, 0}, {2, 1}, "z", {"z"}, {0, 1}},
  };
  // Each case loads the text anew, so no edit carries over into the next.
  for (const auto& c : cases) {
    Load("abc\nde\nf");
    EXPECT_EQ(Replace(c.from, c.to, c.bytes), c.end) << c.name;
    EXPECT_EQ(RowsOf(store_), c.rows) << c.name;
    // The reader's offsets agree with the rows as they now are.
    std::uint64_t offset = 0;
    for (std::size_t row = 0; row < store_.RowCount(); ++row) {
      EXPECT_EQ(offsets_.RowStart(row), offset) << c.name << ", row " << row;
      // The 1 stands for the break after the row. With "aXbc", "de", "f" the starts are 0, 5 and
      // 8. Bytes can serve as units here because the cases are all ASCII.
      offset += store_.Row(row).size() + 1;
    }
  }
}

TEST_F(LogcompareTextEditor, CaretStepsByCharacterAcrossBreaksAndKeepsItsColumn) {
  // The literal is split after \x96 because a hex escape would otherwise take in the a and b that
  // follow.
  Load("\xD0\x96" "ab\n\nlong row\n");  // a UTF-8 letter of two bytes, an empty row
  EXPECT_EQ(edit_.StepRight({0, 0}), (TextPosition{0, 2}));
  EXPECT_EQ(edit_.StepLeft({0, 2}), (TextPosition{0, 0}));
  EXPECT_EQ(edit_.StepRight({0, 4}), (TextPosition{1, 0}));
  EXPECT_EQ(edit_.StepLeft({2, 0}), (TextPosition{1, 0}));
  EXPECT_EQ(edit_.StepLeft({0, 0}), (TextPosition{0, 0}));
  EXPECT_EQ(edit_.Clamped({0, 1}), (TextPosition{0, 0}));  // inside the letter
  EXPECT_EQ(edit_.Clamped({9, 9}), edit_.End());
  // Down through the empty row and on, the column is remembered.
  edit_.SetCaret({0, 4}, false);
  const TextPosition down = edit_.StepVertically(edit_.caret(), 1);
  EXPECT_EQ(down, (TextPosition{1, 0}));
  // Passing true for the last argument keeps display column 3, which came from byte 4 of the first
  // row; otherwise the empty row would reset it to 0. The next step down lands on byte 3, and the
  // one up on byte 4 again.
  edit_.SetCaret(down, false, true);
  EXPECT_EQ(edit_.StepVertically(edit_.caret(), 1), (TextPosition{2, 3}));
  EXPECT_EQ(edit_.StepVertically(edit_.caret(), -99), (TextPosition{0, 4}));
}

TEST_F(LogcompareTextEditor, SelectionBytesAndWords) {
  Load("one two\r\nthree\tfour");
  edit_.SetCaret({1, 3}, false);
  edit_.SetCaret({0, 4}, true);  // a selection made backward
  EXPECT_EQ(edit_.selectionStart(), (TextPosition{0, 4}));
  EXPECT_EQ(edit_.SelectedBytes(), "two\nthr");
  EXPECT_EQ(edit_.WordAround({0, 5}), (std::pair<std::size_t, std::size_t>{4, 7}));
  // Column 5 is the tab right after "three", so only the scan to the left finds anything.
  EXPECT_EQ(edit_.WordAround({1, 5}), (std::pair<std::size_t, std::size_t>{0, 5}));
}

}  // namespace
}  // namespace logcompare
