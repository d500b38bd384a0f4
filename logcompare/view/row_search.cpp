/*
 * Searches rows for a text by comparing folded bytes, without turning the rows into QString.
 * SearchPattern::Make prepares the text in two encodings, each folded with its own table, so that
 * a search has only the row's bytes left to fold. Step spends one unit of budget on each look at a
 * row, and FindInRow picks the form that suits the row's encoding. The place in the round is kept
 * in next_, searched_ and wrapped_ between calls, and once status_ leaves Searching no more rows
 * are read.
 */
#include "row_search.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "line_encoding.h"

namespace logcompare {
namespace {

std::array<unsigned char, 256> Identity() {
  std::array<unsigned char, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<unsigned char>(b);
  return table;
}

std::array<unsigned char, 256> AsciiFold() {
  std::array<unsigned char, 256> table = Identity();
  for (unsigned char c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  return table;
}

// ASCII, and every letter of the code page that has its capital there.
std::array<unsigned char, 256> CodePageFold(CodePage page) {
  std::array<unsigned char, 256> table = AsciiFold();
  for (std::size_t b = 0x80; b < table.size(); ++b) {
    const QChar upper = DecodeByte(page, static_cast<unsigned char>(b)).toUpper();
    // A capital without a byte in the page leaves the letter as it is: in Latin-1, byte 0xFF is
    // U+00FF, and its capital U+0178 has no byte there.
    if (const std::optional<unsigned char> byte = EncodeChar(page, upper)) table[b] = *byte;
  }
  return table;
}

std::string Folded(const std::string& bytes, const std::array<unsigned char, 256>& fold) {
  std::string folded(bytes);
  for (char& c : folded) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
  return folded;
}

}  // namespace

SearchPattern SearchPattern::Make(const QString& text, CodePage page, bool caseSensitive) {
  SearchPattern pattern;
  pattern.utf8 = text.toUtf8().toStdString();
  // EncodeText would put '?' for a character the page lacks, and rows with a real '?' would then
  // match. The form left empty matches nothing in FindForm.
  if (!FirstUnencodable(page, text)) pattern.singleByte = EncodeText(page, text);
  pattern.ascii = !HasHighByte(pattern.utf8);
  pattern.foldSingleByte = caseSensitive ? Identity() : CodePageFold(page);
  pattern.foldAscii = caseSensitive ? Identity() : AsciiFold();
  pattern.singleByte = Folded(pattern.singleByte, pattern.foldSingleByte);
  pattern.utf8 = Folded(pattern.utf8, pattern.foldAscii);
  return pattern;
}

RowSearch::RowSearch(const LineStore& rows, SearchPattern pattern, RowPlace from, bool forward)
    : rows_(rows), rowCount_(rows.RowCount()), pattern_(std::move(pattern)), forward_(forward) {
  // The row is clamped first, because the limit for the column is read from that row.
  from_.row = std::min(from.row, rows_.RowCount() - 1);
  from_.column = std::min(from.column, rows_.Row(from_.row).size());
  next_ = from_.row;
  if (pattern_.empty()) status_ = Status::NotFound;
}

bool RowSearch::FindForm(std::string_view bytes, const std::string& form,
                         const std::array<unsigned char, 256>& fold, std::size_t begin,
                         std::size_t end, std::size_t& at) const {
  if (form.empty() || form.size() > bytes.size()) return false;
  // The range bounds where a match starts, not where it ends: 4 bytes in a row of 8 can start at 0
  // to 4, so end becomes 5. The size check above keeps this subtraction from wrapping.
  end = std::min(end, bytes.size() - form.size() + 1);
  if (begin >= end) return false;
  const auto first = static_cast<unsigned char>(form[0]);
  const auto matchesAt = [&](std::size_t i) {
    for (std::size_t k = 0; k < form.size(); ++k) {
      if (fold[static_cast<unsigned char>(bytes[i + k])] != static_cast<unsigned char>(form[k])) {
        return false;
      }
    }
    return true;
  };
  if (forward_) {
    for (std::size_t i = begin; i < end; ++i) {
      if (fold[static_cast<unsigned char>(bytes[i])] == first && matchesAt(i)) {
        at = i;
        return true;
      }
    }
    return false;
  }
  for (std::size_t i = end; i-- > begin;) {
    if (fold[static_cast<unsigned char>(bytes[i])] == first && matchesAt(i)) {
      at = i;
      return true;
    }
  }
  return false;
}

bool RowSearch::FindInRow(std::size_t row, std::size_t begin, std::size_t end) {
  const std::string_view bytes = rows_.Row(row);
  std::size_t at = 0;
  // ASCII bytes are the same in both forms and never occur inside a longer UTF-8 character, so the
  // row's encoding need not be told.
  if (pattern_.ascii) {
    if (!FindForm(bytes, pattern_.utf8, pattern_.foldAscii, begin, end, at)) return false;
    match_ = {row, at};
    matchLength_ = pattern_.utf8.size();
    return true;
  }
  // Only a row with bytes beyond ASCII can hold the text; which form it holds depends on the
  // row's encoding, told only then.
  if (!HasHighByte(bytes)) return false;
  const bool utf8Row = IsUtf8Row(bytes);
  const std::string& form = utf8Row ? pattern_.utf8 : pattern_.singleByte;
  const auto& fold = utf8Row ? pattern_.foldAscii : pattern_.foldSingleByte;
  if (!FindForm(bytes, form, fold, begin, end, at)) return false;
  match_ = {row, at};
  matchLength_ = form.size();
  return true;
}

RowSearch::Status RowSearch::Step(std::size_t rowBudget) {
  const std::size_t count = rowCount_;
  if (rows_.RowCount() != count) status_ = Status::NotFound;
  constexpr std::size_t kRowEnd = std::string_view::npos;
  for (; rowBudget > 0 && status_ == Status::Searching; --rowBudget) {
    // The starting row is looked at twice: first on the far side of the start, last, after
    // every other row, on the near side.
    const bool firstLook = searched_ == 0;
    const bool lastLook = searched_ == count;
    std::size_t begin = 0;
    std::size_t end = kRowEnd;
    // Going forward, the first look takes match starts at from_.column and after, and the last
    // look those before it; going backward the two swap. A match that starts exactly at
    // from_.column is therefore found at once going forward, but only after a full round going
    // backward.
    if (firstLook) (forward_ ? begin : end) = from_.column;
    if (lastLook) (forward_ ? end : begin) = from_.column;
    if (FindInRow(next_, begin, end)) {
      status_ = Status::Found;
      return status_;
    }
    ++searched_;
    if (lastLook) {
      status_ = Status::NotFound;
      return status_;
    }
    if (forward_) {
      next_ = next_ + 1 == count ? 0 : next_ + 1;
      wrapped_ = wrapped_ || next_ == 0;
    } else {
      // This is tested before next_ changes, because backward the wrap is leaving row 0, while
      // forward it is arriving there.
      wrapped_ = wrapped_ || next_ == 0;
      next_ = next_ == 0 ? count - 1 : next_ - 1;
    }
  }
  return status_;
}

}  // namespace logcompare
