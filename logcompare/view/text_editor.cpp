/*
 * Turns caret movement and replacement into row and byte-column arithmetic over the row store.
 * Each position is resolved against the row it lands on, so a column is found only once its row is
 * known. SetCaret keeps what it is given within the text and remembers a display column that
 * StepVertically later reads; the step functions only compute a position and leave the caret
 * alone. ReplaceSelection rewrites whole rows in the store and then reports the change to the
 * offsets, in that order.
 */
#include "text_editor.h"

#include <algorithm>

#include "row_layout.h"

namespace logcompare {

// The store must hold at least one row: RowCount() - 1 is unsigned and would wrap at zero. The row
// is limited first, because the column is then measured against that row.
TextPosition TextEditor::Clamped(TextPosition position) const {
  position.row = std::min(position.row, rows_.RowCount() - 1);
  position.column = RowLayout(rows_.Row(position.row)).boundaryAtOrBefore(position.column);
  return position;
}

TextPosition TextEditor::End() const {
  const std::size_t last = rows_.RowCount() - 1;
  return {last, rows_.Row(last).size()};
}

void TextEditor::SetCaret(TextPosition position, bool keepAnchor, bool keepWantedColumn) {
  caret_ = Clamped(position);
  if (!keepAnchor) anchor_ = caret_;
  if (!keepWantedColumn) wantedColumn_ = RowLayout(rows_.Row(caret_.row)).column(caret_.column);
}

TextPosition TextEditor::StepLeft(TextPosition position) const {
  if (position.column > 0) {
    return {position.row, RowLayout(rows_.Row(position.row)).previous(position.column)};
  }
  // The line break counts as one step: from column 0 the caret goes to the end of the row above.
  if (position.row > 0) return {position.row - 1, rows_.Row(position.row - 1).size()};
  return position;
}

TextPosition TextEditor::StepRight(TextPosition position) const {
  const std::string_view row = rows_.Row(position.row);
  if (position.column < row.size()) return {position.row, RowLayout(row).next(position.column)};
  if (position.row + 1 < rows_.RowCount()) return {position.row + 1, 0};
  return position;
}

TextPosition TextEditor::StepVertically(TextPosition position, long long rows) const {
  const long long last = static_cast<long long>(rows_.RowCount()) - 1;
  // Signed arithmetic lets a step past the top go negative and stop at row 0; in std::size_t it
  // would wrap to a huge row.
  const long long row = std::clamp(static_cast<long long>(position.row) + rows, 0LL, last);
  const auto target = static_cast<std::size_t>(row);
  return {target, RowLayout(rows_.Row(target)).byteAtColumn(wantedColumn_)};
}

std::pair<std::size_t, std::size_t> TextEditor::WordAround(TextPosition position) const {
  const std::string_view row = rows_.Row(position.row);
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would end a
  // word in the middle of a UTF-8 letter.
  const auto isWordByte = [](char c) { return static_cast<unsigned char>(c) > 32; };
  // Both scans start between two bytes, so a position just after a word still finds it, and one
  // with blanks on both sides gives an empty range.
  std::size_t begin = std::min(position.column, row.size());
  std::size_t end = begin;
  while (begin > 0 && isWordByte(row[begin - 1])) --begin;
  while (end < row.size() && isWordByte(row[end])) ++end;
  return {begin, end};
}

std::string TextEditor::SelectedBytes() const {
  const TextPosition from = selectionStart();
  const TextPosition to = selectionEnd();
  std::string bytes;
  for (std::size_t row = from.row; row <= to.row; ++row) {
    const std::string_view text = rows_.Row(row);
    const std::size_t begin = row == from.row ? from.column : 0;
    const std::size_t end = row == to.row ? to.column : text.size();
    bytes.append(text.substr(begin, end - begin));
    if (row != to.row) bytes.push_back('\n');
  }
  return bytes;
}

TextEditor::Replaced TextEditor::ReplaceSelection(std::string_view bytes) {
  const TextPosition from = selectionStart();
  const TextPosition to = selectionEnd();
  const std::string prefix(rows_.Row(from.row).substr(0, from.column));
  const std::string suffix(rows_.Row(to.row).substr(to.column));
  std::vector<std::string> rows = SplitAtBreaks<std::string>(bytes);
  // As many rows as before (typing within a row): the sums after them move by the difference.
  const bool sameRows = rows.size() == to.row - from.row + 1;
  // Measured before ReplaceRows, since the same call afterwards gives the new size.
  const std::uint64_t unitsBefore = sameRows ? offsets_.RowUnits(from.row, to.row + 1) : 0;
  // Taken before the prefix and suffix go in. Typing X at column 1 of "abc" gives 1 + 1 = 2; after
  // a typed line break the last piece is empty and starts its own row, so the column is 0.
  const std::size_t caretColumn = rows.back().size() + (rows.size() == 1 ? prefix.size() : 0);
  rows.front().insert(0, prefix);
  // With a single piece, front and back are the same string, which becomes prefix, bytes, suffix;
  // this is also how deleting across rows joins them.
  rows.back().append(suffix);
  Replaced replaced;
  for (const std::string& row : rows) {
    replaced.widestColumns = std::max(replaced.widestColumns, RowLayout::ByteColumns(row));
  }
  const std::size_t newRows = rows.size();
  rows_.ReplaceRows(from.row, to.row - from.row + 1, rows);
  if (sameRows) {
    offsets_.RowsResized(from.row, unitsBefore, offsets_.RowUnits(from.row, to.row + 1));
  } else {
    offsets_.RowsChangedFrom(from.row);
  }
  replaced.end = {from.row + newRows - 1, caretColumn};
  return replaced;
}

}  // namespace logcompare
