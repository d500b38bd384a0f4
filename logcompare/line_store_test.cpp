/*
 * Checks how LineStore splits bytes into rows, which of them count as lines, and how appends and
 * replacements change them. Two helpers copy a store's lines or rows into vectors so that whole
 * texts can be compared at once. The difference between the two matters: rows include the empty
 * one after a final break, lines do not.
 */
#include "line_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logcompare {
namespace {

std::vector<std::string> LinesOf(const LineSource& source) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < source.LineCount(); ++i) lines.emplace_back(source.LineAt(i));
  return lines;
}

std::vector<std::string> RowsOf(const LineStore& store) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < store.RowCount(); ++i) rows.emplace_back(store.Row(i));
  return rows;
}

TEST(LogcompareLineStore, SplitsBytesAtEveryKindOfLineBreak) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The last case gives its length, 5, because the bytes begin with NUL; it shows that NUL, tab
  // and bytes above 127 are content and not breaks.
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},  // a lone CR, then CR LF
      {"a\n\rb", {"a", "", "b"}},    // LF then CR is two breaks, not one
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"x\r", {"x"}},
      {std::string("\0\xFF\xD1 \t", 5) + "\r\n", {std::string("\0\xFF\xD1 \t", 5)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinesOf(LineStore::FromBytes(c.bytes)), c.lines) << "bytes: " << c.bytes;
  }
}

TEST(LogcompareLineStore, LinesPastTheEndReadEmpty) {
  const LineStore store = LineStore::FromBytes("a\nb\n");
  EXPECT_EQ(store.LineAt(1), "b");
  // The store has three rows here but two lines, so index 2 is already past the end.
  EXPECT_EQ(store.LineAt(2), "");
  EXPECT_EQ(store.LineAt(1000), "");
}

TEST(LogcompareLineStore, AppendedLinesFollowTheTextWhetherOrNotItEndsWithABreak) {
  LineStore ended = LineStore::FromBytes("a\n");
  ended.AppendLine("b");
  EXPECT_EQ(LinesOf(ended), (std::vector<std::string>{"a", "b"}));

  LineStore open = LineStore::FromBytes("a");
  open.AppendLine("b");
  // An empty line counts once another row follows it: the rows are now "a", "b", "" and the empty
  // last one, which gives three lines.
  open.AppendLine("");
  EXPECT_EQ(LinesOf(open), (std::vector<std::string>{"a", "b", ""}));

  open.Clear();
  EXPECT_EQ(open.LineCount(), 0u);
  EXPECT_EQ(open.RowCount(), 1u);
  open.AppendLine("c");
  EXPECT_EQ(LinesOf(open), (std::vector<std::string>{"c"}));
}

TEST(LogcompareLineStore, ReplacingRowsKeepsTheRest) {
  LineStore store = LineStore::FromBytes("one\ntwo\nthree");
  // "2a" takes the place of row 1 and "2b" is inserted behind it; in the next step "x" takes row 0
  // and the two rows after it are erased.
  store.ReplaceRows(1, 1, {"2a", "2b"});  // grows
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{"one", "2a", "2b", "three"}));
  store.ReplaceRows(0, 3, {"x"});  // shrinks
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{"x", "three"}));
  store.ReplaceRows(0, 2, {});  // a text never has fewer than one row
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{""}));
}

TEST(LogcompareLineStore, EditingALongRowManyTimesKeepsEveryRowIntact) {
  const std::string longRow(100000, 'x');
  LineStore store = LineStore::FromBytes("first\n" + longRow + "\nlast");
  std::string expected = longRow;
  for (int edit = 0; edit < 200; ++edit) {
    expected.push_back(static_cast<char>('a' + edit % 26));
    // Each pass leaves about 100000 dead bytes behind, so the edited text is first compacted in
    // the 13th pass, when it reaches 1300151 bytes against a threshold of 1248612. Replacing row 0
    // as well puts a second edited row in the table, whose offset compaction must also correct.
    store.ReplaceRows(1, 1, {expected});
    store.ReplaceRows(0, 1, {"first"});
  }
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{"first", expected, "last"}));
}

}  // namespace
}  // namespace logcompare
