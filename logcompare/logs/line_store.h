#pragma once
// The text of one page: single-byte rows as an editor shows them, stored without a copy per
// row, at eight bytes a row, so that a log of ten million lines costs little more than its
// bytes.
//
// A text always has at least one row; the last row is what follows the last line break, so
// a text that ends with a break has an empty last row. As a log, that empty last row is not
// a line: "a\nb\n" and "a\nb" both hold the lines "a" and "b", and an empty text has none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "large_memory.h"

#include "byte_block.h"
#include "line_source.h"

namespace logcompare {

class LineStore : public LineSource, public ResultList {
 public:
  LineStore();

  // Splits `bytes` into rows: CR LF, a lone CR and a lone LF each end a line.
  static LineStore FromBytes(std::string bytes);
  static LineStore FromBlock(ByteBlock bytes);

  // Rows, as shown and edited.
  std::size_t RowCount() const { return rows_.size(); }
  std::string_view Row(std::size_t row) const;
  // Replaces `count` rows from `first` with `newRows` (at least one row remains overall).
  void ReplaceRows(std::size_t first, std::size_t count, const std::vector<std::string>& newRows);

  // Lines, as a comparison reads and a save writes them.
  std::size_t LineCount() const override;
  std::string_view LineAt(std::size_t index) const override;
  // Lines as loaded stand one after another; a run that takes in an edited row has no text.
  std::string_view RunFrom(std::size_t index, std::size_t count) const override;

  // Back to one empty row.
  void Clear() override;
  // Adds `line` as the text's new last line, followed by a line break.
  void AppendLine(std::string_view line) override;

 private:
  // Where a row's bytes are: the top bit tells edited_ from loaded_, then 39 bits of offset
  // and 24 of length. Rows too long for that field are measured by finding their end: no
  // row holds a line break, and every row ends at one or at the end of its bytes.
  using RowRef = std::uint64_t;
  static constexpr RowRef kEditedBit = RowRef{1} << 63;
  static constexpr int kLengthBits = 24;
  static constexpr RowRef kLongRow = (RowRef{1} << kLengthBits) - 1;
  static constexpr RowRef kOffsetLimit = RowRef{1} << (63 - kLengthBits);
  static RowRef MakeRef(bool edited, std::size_t offset, std::size_t length);

  RowRef StoreEdited(std::string_view text);
  // The bytes of edited_ that the row uses, its LF included.
  std::size_t EditedBytes(std::size_t row) const;
  // Whether the last row is empty, so that the text ends with a line break (or is empty).
  bool EndsWithBreak() const;
  // Drops the bytes of rows replaced since, once they outweigh the rows still in use.
  void CompactEdited();

  ByteBlock loaded_;                 // the bytes the text was created from, never changed
  std::string edited_;               // rows written since, each followed by a LF
  std::size_t liveEditedBytes_ = 0;  // the part of edited_ that rows still refer to
  LargeVector<RowRef> rows_;
};

}  // namespace logcompare
