#pragma once
// Offsets into a page's text as a screen reader counts them: UTF-16 units of the rows as shown,
// and one for each line break. Every single-byte code page gives a unit per byte, so only UTF-8
// rows count otherwise.
//
// The offsets are found from unit counts summed per block of rows, so asking for a row near the
// end of ten million rows walks one block, not every row. An edit within a row moves the sums
// after it by the difference (RowsResized); an edit that adds or joins rows makes the sums from
// its block on stale (RowsChangedFrom), and they are summed again when next asked for.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "line_store.h"

namespace logcompare {

class ReaderOffsets {
 public:
  explicit ReaderOffsets(const LineStore& rows) : rows_(rows) {}

  // UTF-16 units of the row's bytes before `end`, as shown.
  static std::size_t ShownUnits(std::string_view row, std::size_t end);
  // The character boundary at or after `units` UTF-16 units of the row.
  static std::size_t ByteAtUnit(std::string_view row, std::size_t units);

  std::uint64_t RowStart(std::size_t row) const;
  // The row that holds `offset`; the last row for an offset past the end.
  std::size_t RowAt(std::uint64_t offset) const;
  std::uint64_t OffsetOf(std::size_t row, std::size_t column) const;
  // The row and byte column of `offset`.
  std::pair<std::size_t, std::size_t> PlaceOf(std::uint64_t offset) const;
  // Units of rows [first, end), a break after each.
  std::uint64_t RowUnits(std::size_t first, std::size_t end) const;

  // Rows from `row` on were replaced: their sums are stale.
  void RowsChangedFrom(std::size_t row);
  // The rows from `row` on still stand where they stood, but those edited changed their length.
  void RowsResized(std::size_t row, std::uint64_t unitsBefore, std::uint64_t unitsAfter);

 private:
  std::uint64_t BlockStart(std::size_t block) const;

  const LineStore& rows_;
  // blockStarts_[b]: the offset of row b * kBlockRows; right for b <= summedBlocks_.
  static constexpr std::size_t kBlockRows = 256;
  mutable std::vector<std::uint64_t> blockStarts_{0};
  mutable std::size_t summedBlocks_ = 0;
};

}  // namespace logcompare
