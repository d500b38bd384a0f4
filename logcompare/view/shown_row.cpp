/*
 * Turns row bytes into the text on show, whole, by cells or between two positions. Each way ends
 * in ShownRow::text, which decodes by the encoding of the whole row, even for a part of it.
 */
#include "shown_row.h"

#include <algorithm>

namespace logcompare {

QString ShownRow::slice(std::size_t first, std::size_t last) const {
  QString shown;
  std::size_t column = 0;
  for (std::size_t i = 0; i < size() && column < last; i = next(i)) {
    const std::size_t following = columnAfter(column, i);
    const bool blank = static_cast<unsigned char>(bytes()[i]) < 32;
    // Starting at the later of column and first cuts a character that begins left of the slice.
    // For "a\tb" in [6, 9) the tab covers columns 1 to 7 and adds two blanks, and b adds one more.
    for (std::size_t c = std::max(column, first); c < following && c < last; ++c) {
      shown += blank ? QStringLiteral(" ") : text(i, next(i));
    }
    column = following;
  }
  return shown;
}

QString ShownRow::text(std::size_t from, std::size_t to) const {
  const std::string_view piece = bytes().substr(from, to - from);
  if (utf8()) return QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
  return DecodeBytes(page_, piece);
}

QString ShownText(std::string_view row, CodePage page) {
  return ShownRow(row, page).text(0, row.size());
}

QString ShownBetween(const LineStore& rows, TextPosition from, TextPosition to, CodePage page) {
  QString text;
  for (std::size_t row = from.row; row <= to.row; ++row) {
    const std::string_view bytes = rows.Row(row);
    // Only the first and last rows are cut, and both cuts fall on the same row when the positions
    // share one.
    const std::size_t begin = row == from.row ? from.column : 0;
    const std::size_t end = row == to.row ? to.column : bytes.size();
    text += ShownRow(bytes, page).text(begin, end);
    if (row != to.row) text += u'\n';
  }
  return text;
}

}  // namespace logcompare
