#include "reader_offsets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace logcompare {
namespace {

// Offsets summed row by row, the slow way that the block sums must equal.
std::vector<std::uint64_t> StartsByHand(const LineStore& rows) {
  std::vector<std::uint64_t> starts;
  std::uint64_t offset = 0;
  for (std::size_t row = 0; row < rows.RowCount(); ++row) {
    starts.push_back(offset);
    offset += ReaderOffsets::ShownUnits(rows.Row(row), rows.Row(row).size()) + 1;
  }
  return starts;
}

void ExpectOffsetsOf(const LineStore& rows, const ReaderOffsets& offsets, const char* when) {
  const std::vector<std::uint64_t> starts = StartsByHand(rows);
  for (std::size_t row = 0; row < starts.size(); ++row) {
    ASSERT_EQ(offsets.RowStart(row), starts[row]) << when << ", row " << row;
    ASSERT_EQ(offsets.RowAt(starts[row]), row) << when << ", row " << row;
  }
}

TEST(LogcompareReaderOffsets, CountUnitsOfRowsAsShown) {
  // ASCII, Windows-1251, UTF-8 of two and three bytes, and a character beyond the BMP.
  const LineStore rows = LineStore::FromBytes("ab\n\xC6\xE0\n\xD0\x96\xE2\x82\xAC\nx\xF0\x9F\x98\x80y");
  const ReaderOffsets offsets(rows);
  EXPECT_EQ(offsets.RowStart(1), 3u);
  EXPECT_EQ(offsets.RowStart(2), 6u);
  EXPECT_EQ(offsets.RowStart(3), 9u);
  EXPECT_EQ(offsets.OffsetOf(2, 2), 7u);   // after the two bytes of one character
  EXPECT_EQ(offsets.OffsetOf(3, 5), 12u);  // after a surrogate pair
  EXPECT_EQ(offsets.PlaceOf(12), (std::pair<std::size_t, std::size_t>{3, 5}));
  EXPECT_EQ(offsets.RowAt(999), 3u);
}

// Edits through the view's two kinds of notice keep the sums right across many blocks.
TEST(LogcompareReaderOffsets, StayRightThroughEditsOfManyBlocks) {
  std::mt19937 random(39);
  std::string text;
  for (int row = 0; row < 3000; ++row) text += row % 7 == 0 ? "\xD0\x96\xD0\xB8\n" : "line\n";
  LineStore rows = LineStore::FromBytes(text);
  ReaderOffsets offsets(rows);
  ExpectOffsetsOf(rows, offsets, "loaded");
  for (int edit = 0; edit < 40; ++edit) {
    const std::size_t row = random() % rows.RowCount();
    if (edit % 2 == 0) {
      // Typing within a row: as many rows as before.
      const std::uint64_t before = offsets.RowUnits(row, row + 1);
      rows.ReplaceRows(row, 1, {std::string(random() % 9, 'x') + "\xC3\xBC"});
      offsets.RowsResized(row, before, offsets.RowUnits(row, row + 1));
    } else {
      rows.ReplaceRows(row, 1, {"a", "b", "c"});
      offsets.RowsChangedFrom(row);
    }
    ExpectOffsetsOf(rows, offsets, "edited");
  }
}

}  // namespace
}  // namespace logcompare
