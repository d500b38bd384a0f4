#pragma once
// How a row's bytes lie in the cells of a page: UTF-8 rows (line_encoding.h) a character to a
// cell, other rows a byte to a cell, tabs to the next stop of eight. Every single-byte code page
// gives a character per byte, so the layout does not depend on the page.

#include <cstddef>
#include <string_view>

namespace logcompare {

class RowLayout {
 public:
  static constexpr std::size_t kTabStop = 8;

  explicit RowLayout(std::string_view bytes);

  std::string_view bytes() const { return bytes_; }
  bool utf8() const { return utf8_; }
  std::size_t size() const { return bytes_.size(); }

  // Character boundaries: after the character at `at`, before the one that ends at `at`, and
  // the start of the character that holds byte `at`.
  std::size_t next(std::size_t at) const;
  std::size_t previous(std::size_t at) const;
  std::size_t boundaryAtOrBefore(std::size_t at) const;

  // Display columns up to byte `end`.
  std::size_t column(std::size_t end) const;
  // The character boundary whose left edge is nearest to display column `wanted`.
  std::size_t byteAtColumn(std::size_t wanted) const;
  // The display column after the character at byte `at`, which starts at column `shown`.
  std::size_t columnAfter(std::size_t shown, std::size_t at) const;

  // Display columns of `row` counting every byte as a cell: never fewer than column(), and
  // cheap enough to measure every row of a large log with.
  static std::size_t ByteColumns(std::string_view row);

 private:
  std::string_view bytes_;
  bool utf8_;
};

}  // namespace logcompare
