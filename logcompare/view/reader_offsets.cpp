/*
 * Converts between offsets in UTF-16 units and rows with byte columns. A query extends the table
 * of block starts through BlockStart as far as it needs, then walks rows within one block. Even
 * const queries therefore write to the table, and an edit must be reported through RowsChangedFrom
 * or RowsResized before the next query.
 */
#include "reader_offsets.h"

#include <algorithm>

#include "line_encoding.h"

namespace logcompare {

// Counts the bytes that begin a character, and one more for a lead byte from F0 up. In 78 F0 9F 98
// 80 79 the first five bytes give 1 + 2 = 3 units.
std::size_t ReaderOffsets::ShownUnits(std::string_view row, std::size_t end) {
  end = std::min(end, row.size());
  if (!HasHighByte(row) || !IsUtf8Row(row)) return end;
  std::size_t units = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(row[i]);
    units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);  // four bytes make a surrogate pair
  }
  return units;
}

// A count that falls inside a surrogate pair moves past the whole character: in 78 F0 9F 98 80 79,
// 2 units give byte 5.
std::size_t ReaderOffsets::ByteAtUnit(std::string_view row, std::size_t units) {
  if (!IsUtf8Row(row)) return std::min(units, row.size());
  std::size_t seen = 0;
  std::size_t at = 0;
  while (at < row.size() && seen < units) {
    seen += static_cast<unsigned char>(row[at]) >= 0xF0 ? 2 : 1;
    at += CharacterLength(row, at, true);
  }
  return std::min(at, row.size());
}

void ReaderOffsets::RowsChangedFrom(std::size_t row) {
  // A block's start depends only on the rows before it, so a change at row 300 keeps the start of
  // block 1, row 256, and drops those after it.
  summedBlocks_ = std::min(summedBlocks_, row / kBlockRows);
}

void ReaderOffsets::RowsResized(std::size_t row, std::uint64_t unitsBefore,
                                std::uint64_t unitsAfter) {
  // The edited row's own block starts at or before it, so the shift begins with the next one.
  for (std::size_t block = row / kBlockRows + 1; block <= summedBlocks_; ++block) {
    blockStarts_[block] = blockStarts_[block] - unitsBefore + unitsAfter;
  }
}

std::uint64_t ReaderOffsets::RowUnits(std::size_t first, std::size_t end) const {
  std::uint64_t units = 0;
  for (std::size_t row = first; row < end; ++row) {
    const std::string_view bytes = rows_.Row(row);
    units += ShownUnits(bytes, bytes.size()) + 1;
  }
  return units;
}

std::uint64_t ReaderOffsets::BlockStart(std::size_t block) const {
  while (summedBlocks_ < block) {
    const std::size_t first = summedBlocks_ * kBlockRows;
    const std::uint64_t units = RowUnits(first, std::min(first + kBlockRows, rows_.RowCount()));
    if (blockStarts_.size() < summedBlocks_ + 2) blockStarts_.resize(summedBlocks_ + 2);
    blockStarts_[summedBlocks_ + 1] = blockStarts_[summedBlocks_] + units;
    ++summedBlocks_;
  }
  return blockStarts_[block];
}

std::uint64_t ReaderOffsets::RowStart(std::size_t row) const {
  const std::size_t block = row / kBlockRows;
  return BlockStart(block) + RowUnits(block * kBlockRows, row);
}

std::size_t ReaderOffsets::RowAt(std::uint64_t offset) const {
  // Sums only as far as the offset: the blocks after it may stay stale.
  const std::size_t blocks = (rows_.RowCount() + kBlockRows - 1) / kBlockRows;
  while (summedBlocks_ + 1 < blocks && blockStarts_[summedBlocks_] <= offset) {
    BlockStart(summedBlocks_ + 1);
  }
  // Entries past summedBlocks_ can be stale, so the search leaves them out. The first entry is 0,
  // so there is always a block at or before the offset.
  const auto summed = blockStarts_.begin() + static_cast<std::ptrdiff_t>(summedBlocks_ + 1);
  const std::size_t block =
      static_cast<std::size_t>(std::upper_bound(blockStarts_.begin(), summed, offset) -
                               blockStarts_.begin()) -
      1;
  std::uint64_t start = blockStarts_[block];
  // Needs at least one row, or the subtraction would wrap.
  const std::size_t last = rows_.RowCount() - 1;
  for (std::size_t row = block * kBlockRows; row < last; ++row) {
    const std::string_view bytes = rows_.Row(row);
    start += ShownUnits(bytes, bytes.size()) + 1;
    if (offset < start) return row;
  }
  return last;
}

std::uint64_t ReaderOffsets::OffsetOf(std::size_t row, std::size_t column) const {
  return RowStart(row) + ShownUnits(rows_.Row(row), column);
}

std::pair<std::size_t, std::size_t> ReaderOffsets::PlaceOf(std::uint64_t offset) const {
  const std::size_t row = RowAt(offset);
  const std::uint64_t units = offset - std::min(offset, RowStart(row));
  return {row, ByteAtUnit(rows_.Row(row), static_cast<std::size_t>(units))};
}

}  // namespace logcompare
