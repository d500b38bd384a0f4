/*
 * Maps byte offsets in a row to display columns and back. The constructor settles once whether the
 * row is UTF-8, and every step from character to character follows that choice. Since a tab's
 * width depends on the column it starts at, a row with tabs is walked from its start in both
 * directions.
 */
#include "row_layout.h"

#include <algorithm>

#include "line_encoding.h"

namespace logcompare {

RowLayout::RowLayout(std::string_view bytes) : bytes_(bytes), utf8_(IsUtf8Row(bytes)) {}

std::size_t RowLayout::next(std::size_t at) const {
  return std::min(bytes_.size(), at + CharacterLength(bytes_, at, utf8_));
}

std::size_t RowLayout::previous(std::size_t at) const {
  return at == 0 ? 0 : CharacterStart(bytes_, at - 1, utf8_);
}

std::size_t RowLayout::boundaryAtOrBefore(std::size_t at) const {
  return CharacterStart(bytes_, at, utf8_);
}

std::size_t RowLayout::column(std::size_t end) const {
  end = std::min(end, bytes_.size());
  const std::string_view head = bytes_.substr(0, end);
  // Without tabs the column is a count: of bytes, or in UTF-8 of the bytes that are not
  // continuation bytes (10xxxxxx). An end inside a character counts that character whole.
  if (head.find('\t') == std::string_view::npos) {
    if (!utf8_) return end;
    return static_cast<std::size_t>(std::count_if(head.begin(), head.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  }
  std::size_t shown = 0;
  for (std::size_t i = 0; i < end; i = next(i)) shown = columnAfter(shown, i);
  return shown;
}

std::size_t RowLayout::byteAtColumn(std::size_t wanted) const {
  std::size_t shown = 0;
  for (std::size_t i = 0; i < bytes_.size(); i = next(i)) {
    const std::size_t following = columnAfter(shown, i);
    // The nearer edge wins, the right one on a tie. For a tab over columns 1 to 8, column 3 gives
    // the tab (4 < 7) and column 5 the byte after it (8 >= 7).
    if (wanted < following) return (wanted - shown) * 2 < following - shown ? i : next(i);
    shown = following;
  }
  return bytes_.size();
}

std::size_t RowLayout::columnAfter(std::size_t shown, std::size_t at) const {
  return bytes_[at] == '\t' ? (shown / kTabStop + 1) * kTabStop : shown + 1;
}

std::size_t RowLayout::ByteColumns(std::string_view row) {
  if (row.find('\t') == std::string_view::npos) return row.size();
  std::size_t column = 0;
  for (char byte : row) column = byte == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
  return column;
}

}  // namespace logcompare
