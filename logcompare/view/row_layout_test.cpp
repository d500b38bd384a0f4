/*
 * Checks RowLayout against rows worked out by hand, in both directions between bytes and columns.
 * The first test also holds ByteColumns to its promise of never being below column(), which the
 * UTF-8 row puts to use with 3 bytes in 2 cells.
 */
#include "row_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logcompare {
namespace {

TEST(LogcompareRowLayout, CellsOfCharactersAndTabs) {
  const struct {
    const char* name;
    std::string row;
    std::vector<std::size_t> columns;  // the column of each byte boundary
  } cases[] = {
      {"ASCII", "abc", {0, 1, 2, 3}},
      {"Windows-1251, a byte a cell", "\xC6\xE0", {0, 1, 2}},
      // Inside a character, a boundary counts as the character's start.
      {"UTF-8, a character a cell", "\xD0\x96" "a", {0, 1, 1, 2}},
      {"tabs to the next stop of eight", "a\tb\t", {0, 1, 8, 9, 16}},
  };
  for (const auto& c : cases) {
    const RowLayout layout(c.row);
    for (std::size_t at = 0; at < c.columns.size(); ++at) {
      EXPECT_EQ(layout.column(at), c.columns[at]) << c.name << ", byte " << at;
    }
    EXPECT_GE(RowLayout::ByteColumns(c.row), layout.column(c.row.size())) << c.name;
  }
}

TEST(LogcompareRowLayout, BoundariesAndTheNearestCharacterToAColumn) {
  const RowLayout layout("\xD0\x96\tx\xE2\x82\xAC");  // Ж, a tab, x, €
  EXPECT_EQ(layout.next(0), 2u);
  EXPECT_EQ(layout.next(4), 7u);
  EXPECT_EQ(layout.previous(7), 4u);
  EXPECT_EQ(layout.boundaryAtOrBefore(5), 4u);
  // The character edges lie at bytes 0, 2, 3, 4 and 7, in columns 0, 1, 8, 9 and 10. Columns 3 and
  // 5 fall on either side of the tab's middle, and 99 is past the row, which gives its size.
  const std::vector<std::pair<std::size_t, std::size_t>> nearest = {
      {0, 0}, {1, 2}, {3, 2}, {5, 3}, {8, 3}, {9, 4}, {10, 7}, {99, 7}};
  for (const auto& [column, byte] : nearest) {
    EXPECT_EQ(layout.byteAtColumn(column), byte) << "column " << column;
  }
}

}  // namespace
}  // namespace logcompare
