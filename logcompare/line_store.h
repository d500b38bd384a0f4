#pragma once
// The text of one page: single-byte rows as an editor shows them, stored without a copy per
// row so that a log of a million lines costs little more than its bytes.
//
// A text always has at least one row; the last row is what follows the last line break, so
// a text that ends with a break has an empty last row. As a log, that empty last row is not
// a line: "a\nb\n" and "a\nb" both hold the lines "a" and "b", and an empty text has none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // Back to one empty row.
  void Clear() override;
  // Adds `line` as the text's new last line, followed by a line break.
  void AppendLine(std::string_view line) override;

 private:
  struct RowRef {
    std::uint64_t offset;  // top bit set: into edited_, else into loaded_
    std::uint64_t length;
  };
  static constexpr std::uint64_t kEditedBit = std::uint64_t{1} << 63;

  RowRef StoreEdited(std::string_view text);
  std::size_t EditedBytes(const RowRef& ref) const;
  // Drops the bytes of rows replaced since, once they outweigh the rows still in use.
  void CompactEdited();

  ByteBlock loaded_;                 // the bytes the text was created from, never changed
  std::string edited_;               // rows written since, appended one after another
  std::size_t liveEditedBytes_ = 0;  // the part of edited_ that rows still refer to
  std::vector<RowRef> rows_;
};

}  // namespace logcompare
