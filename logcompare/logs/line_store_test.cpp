#include "line_store.h"

#include <gtest/gtest.h>

#include <random>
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

// The plain rule, one byte at a time: CR LF, a lone CR and a lone LF each end a line.
std::vector<std::string> SplitByteByByte(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(bytes[i]);
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(LogcompareLineStore, BreaksAnywhereInLongTextsSplitAsByteByByte) {
  // Breaks at every distance from each other, so that some fall on the edges of the blocks
  // of bytes the splitter looks at together, CR LF pairs among them.
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\xD1', '\0'};
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    const std::size_t size = 1 + random() % 5000;
    const auto breakEvery = 1 + random() % 80;
    for (std::size_t i = 0; i < size; ++i) {
      bytes.push_back(random() % breakEvery == 0 ? alphabet[2 + random() % 2]
                                                 : alphabet[(random() % 3 == 0) ? 4 + random() % 2
                                                                                : random() % 2]);
    }
    EXPECT_EQ(LinesOf(LineStore::FromBytes(bytes)), SplitByteByByte(bytes)) << "round " << round;
  }
}

TEST(LogcompareLineStore, RowsLongerThanTheirLengthFieldAreWhole) {
  // Rows of 16 MiB and more are measured by finding their end.
  const std::string huge(std::size_t{17} << 20, 'h');
  LineStore store = LineStore::FromBytes("a\r\n" + huge + "\r\nb");
  EXPECT_EQ(store.LineCount(), 3u);
  EXPECT_EQ(store.LineAt(1).size(), huge.size());
  store.ReplaceRows(2, 1, {huge + "!"});
  store.AppendLine(huge);
  EXPECT_EQ(store.LineAt(2).size(), huge.size() + 1);
  EXPECT_EQ(store.LineAt(2).back(), '!');
  EXPECT_EQ(store.LineAt(3), huge);
  EXPECT_EQ(store.LineCount(), 4u);
}

TEST(LogcompareLineStore, LinesPastTheEndReadEmpty) {
  const LineStore store = LineStore::FromBytes("a\nb\n");
  EXPECT_EQ(store.LineAt(1), "b");
  EXPECT_EQ(store.LineAt(2), "");
  EXPECT_EQ(store.LineAt(1000), "");
}

TEST(LogcompareLineStore, AppendedLinesFollowTheTextWhetherOrNotItEndsWithABreak) {
  LineStore ended = LineStore::FromBytes("a\n");
  ended.AppendLine("b");
  EXPECT_EQ(LinesOf(ended), (std::vector<std::string>{"a", "b"}));

  LineStore open = LineStore::FromBytes("a");
  open.AppendLine("b");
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
  store.ReplaceRows(1, 1, {"2a", "2b"});  // grows
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{"one", "2a", "2b", "three"}));
  store.ReplaceRows(0, 3, {"x"});  // shrinks
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{"x", "three"}));
  store.ReplaceRows(0, 2, {});  // a text never has fewer than one row
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{""}));
}

// A run is the text from its first line on, and only where its lines still stand one after
// another as loaded.
TEST(LogcompareLineStore, RunsOfLinesAreFoundOnlyWhereTheyStandAsLoaded) {
  const auto deleteRow = [](LineStore& store, std::size_t row) { store.ReplaceRows(row, 1, {}); };
  const auto editRow = [](LineStore& store, std::size_t row) { store.ReplaceRows(row, 1, {"e"}); };
  struct Case {
    std::string bytes;
    void (*change)(LineStore&, std::size_t);
    std::size_t changedRow;
    std::size_t index;
    std::size_t count;
    const char* run;  // nullptr: no run
  };
  const std::vector<Case> cases = {
      {"a\r\nb\rc\nd", nullptr, 0, 0, 3, "a\r\nb\rc\nd"},
      {"a\r\nb\rc\nd", nullptr, 0, 1, 3, "b\rc\nd"},
      {"a\r\nb\rc\nd", nullptr, 0, 2, 3, nullptr},  // past the last line
      {"a\nb\nc\n", nullptr, 0, 0, 3, "a\nb\nc\n"},
      {"a\nb\nc\n", nullptr, 0, 1, 3, nullptr},       // the empty last row is no line
      {"a\r\r\nb", nullptr, 0, 0, 3, "a\r\r\nb"},      // a lone CR, then CR LF
      {"a\nb\nc\nd", nullptr, 0, 0, 0, nullptr},
      {"a\nb\nc\nd", +deleteRow, 1, 0, 3, nullptr},   // a and c are no longer neighbours
      {"a\nb\nc\nd", +deleteRow, 1, 1, 2, "c\nd"},
      {"a\nb\nc\nd", +editRow, 2, 0, 3, nullptr},     // an edited row stands elsewhere
      {"a\nb\nc\nd", +editRow, 0, 1, 3, "b\nc\nd"},
  };
  for (const Case& c : cases) {
    LineStore store = LineStore::FromBytes(c.bytes);
    if (c.change != nullptr) c.change(store, c.changedRow);
    const std::string_view run = store.RunFrom(c.index, c.count);
    const std::string where = "bytes \"" + c.bytes + "\" from " + std::to_string(c.index);
    if (c.run == nullptr) {
      EXPECT_EQ(run.data(), nullptr) << where;
    } else {
      EXPECT_EQ(run, c.run) << where;
    }
  }
}

TEST(LogcompareLineStore, EditingALongRowManyTimesKeepsEveryRowIntact) {
  const std::string longRow(100000, 'x');
  LineStore store = LineStore::FromBytes("first\n" + longRow + "\nlast");
  std::string expected = longRow;
  for (int edit = 0; edit < 200; ++edit) {
    expected.push_back(static_cast<char>('a' + edit % 26));
    store.ReplaceRows(1, 1, {expected});
    store.ReplaceRows(0, 1, {"first"});
  }
  EXPECT_EQ(RowsOf(store), (std::vector<std::string>{"first", expected, "last"}));
}

}  // namespace
}  // namespace logcompare
