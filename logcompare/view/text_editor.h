#pragma once
// The editing of a page's text, without a window: the caret and the selection, the steps of
// the caret keys, and the replacement of the selection with bytes that may hold line breaks.
// Positions are a row and a byte column on a character boundary (row_layout.h). Every edit is
// told to the screen reader's offsets (reader_offsets.h), so they stay right.

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "line_store.h"
#include "reader_offsets.h"

namespace logcompare {

struct TextPosition {
  std::size_t row = 0;
  std::size_t column = 0;  // a byte index into the row
  auto operator<=>(const TextPosition&) const = default;
};

// `text` split at its line breaks (CR LF, a lone CR, a lone LF): one piece more than breaks.
template <typename Piece, typename Text>
std::vector<Piece> SplitAtBreaks(const Text& text) {
  std::vector<Piece> pieces(1);
  const auto size = static_cast<std::size_t>(text.size());
  for (std::size_t i = 0; i < size; ++i) {
    const auto unit = text[i];
    if (unit == '\r' || unit == '\n') {
      if (unit == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back().push_back(unit);
    }
  }
  return pieces;
}

class TextEditor {
 public:
  TextEditor(LineStore& rows, ReaderOffsets& offsets) : rows_(rows), offsets_(offsets) {}

  TextPosition caret() const { return caret_; }
  TextPosition anchor() const { return anchor_; }
  TextPosition selectionStart() const { return std::min(anchor_, caret_); }
  TextPosition selectionEnd() const { return std::max(anchor_, caret_); }

  // The nearest position that exists: the last row at most, a character's start.
  TextPosition Clamped(TextPosition position) const;
  // After the last character.
  TextPosition End() const;
  // Moves the caret, and the anchor with it unless kept; the caret's display column is
  // remembered for moves up and down, unless `keepWantedColumn`.
  void SetCaret(TextPosition position, bool keepAnchor, bool keepWantedColumn = false);
  void SetAnchor(TextPosition position) { anchor_ = Clamped(position); }
  // Caret and anchor at the start, for a new text.
  void Reset() { caret_ = anchor_ = {}, wantedColumn_ = 0; }
  // Caret and anchor brought back into a text that changed beneath them.
  void ClampPositions() { caret_ = Clamped(caret_), anchor_ = Clamped(anchor_); }

  // The position one character to the left or right, across line breaks, and `rows` rows up
  // (negative) or down at the remembered display column.
  TextPosition StepLeft(TextPosition position) const;
  TextPosition StepRight(TextPosition position) const;
  TextPosition StepVertically(TextPosition position, long long rows) const;
  // The word at a position: the run of bytes other than blanks and controls around it.
  std::pair<std::size_t, std::size_t> WordAround(TextPosition position) const;

  // The selected bytes, rows joined by LF.
  std::string SelectedBytes() const;

  struct Replaced {
    TextPosition end;              // after the bytes put in
    std::size_t widestColumns = 0;  // RowLayout::ByteColumns of the widest row written
  };
  // Replaces the selection with `bytes`. The caret and the anchor are left as they were, for
  // the caller to compare with and then to put at `end`.
  Replaced ReplaceSelection(std::string_view bytes);

 private:
  LineStore& rows_;
  ReaderOffsets& offsets_;
  TextPosition caret_;
  TextPosition anchor_;
  std::size_t wantedColumn_ = 0;  // kept while moving up and down through short rows
};

}  // namespace logcompare
