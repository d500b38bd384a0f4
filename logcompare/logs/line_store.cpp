/*
 * Splits a text into rows once, packs each row's place into a 64-bit reference and resolves it on
 * reading. Loaded bytes stay as they are; written rows go to the end of a second buffer, and the
 * references choose between the two. Replaced rows leave dead bytes there, which ReplaceRows
 * compacts away with the help of a running count of live ones. Views returned point into these
 * buffers, so an edit can invalidate them.
 */
#include "line_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "line_breaks.h"

namespace logcompare {
namespace {

// The end of the row that starts at `from`: the first CR or LF, or the end of `bytes`.
std::size_t RowEnd(std::string_view bytes, std::size_t from) {
  const std::size_t end = bytes.find_first_of("\r\n", from);
  return end == std::string_view::npos ? bytes.size() : end;
}

constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// Calls `found` with the position of every CR and LF in `text`, in order.
template <typename Found>
void ForEachLineBreakByte(std::string_view text, Found found) {
  const char* const bytes = text.data();
  std::size_t base = 0;
  for (; base + 64 <= text.size(); base += 64) {
    // Clearing the lowest set bit each time gives the positions in rising order: a mask of binary
    // 1010 yields 1, then 3.
    for (std::uint64_t mask = BreakMask(bytes + base); mask != 0; mask &= mask - 1) {
      found(base + static_cast<std::size_t>(std::countr_zero(mask)));
    }
  }
  for (; base < text.size(); ++base) {
    if (bytes[base] == '\r' || bytes[base] == '\n') found(base);
  }
}

}  // namespace

LineStore::LineStore() : rows_{MakeRef(false, 0, 0)} {}

// A loaded row at offset 3 of length 2 becomes 3 << 24 | 2. Lengths from 16,777,215 up are all
// stored as kLongRow, which tells Row to search for the end.
LineStore::RowRef LineStore::MakeRef(bool edited, std::size_t offset, std::size_t length) {
  // Texts of half a terabyte and more are beyond what this store can point into.
  if (offset >= kOffsetLimit) throw std::bad_alloc();
  const RowRef field = std::min<RowRef>(length, kLongRow);
  return (edited ? kEditedBit : 0) | (static_cast<RowRef>(offset) << kLengthBits) | field;
}

LineStore LineStore::FromBytes(std::string bytes) {
  return FromBlock(ByteBlock(std::move(bytes)));
}

LineStore LineStore::FromBlock(ByteBlock bytes) {
  LineStore store;
  store.loaded_ = std::move(bytes);
  // The constructor has already put in one empty row, which would otherwise come before the text's
  // first.
  store.rows_.clear();
  const std::string_view text = store.loaded_.View();
  const std::size_t size = text.size();
  // CountLines leaves out the empty last row, so one more place is needed: "a\n" is one line but
  // two rows.
  store.rows_.reserve(CountLines(text) + 1);

  std::size_t rowStart = 0;
  std::size_t lfOfCrLf = kNoPosition;  // the LF after a CR that has ended a row already
  ForEachLineBreakByte(text, [&](std::size_t at) {
    if (at == lfOfCrLf) return;
    store.rows_.push_back(MakeRef(false, rowStart, at - rowStart));
    // In "a\r\nb" the CR at 1 stores the row at 0 of length 1, marks the LF at 2 to be skipped and
    // starts the next row at 3.
    const bool crLf = text[at] == '\r' && at + 1 < size && text[at + 1] == '\n';
    if (crLf) lfOfCrLf = at + 1;
    rowStart = at + (crLf ? 2 : 1);
  });
  store.rows_.push_back(MakeRef(false, rowStart, size - rowStart));
  return store;
}

std::string_view LineStore::Row(std::size_t row) const {
  const RowRef ref = rows_[row];
  const std::string_view bytes = (ref & kEditedBit) ? std::string_view(edited_) : loaded_.View();
  const std::size_t offset = static_cast<std::size_t>((ref & ~kEditedBit) >> kLengthBits);
  std::size_t length = static_cast<std::size_t>(ref & kLongRow);
  if (length == kLongRow) length = RowEnd(bytes, offset) - offset;
  return bytes.substr(offset, length);
}

std::size_t LineStore::LineCount() const {
  return EndsWithBreak() ? rows_.size() - 1 : rows_.size();
}

std::string_view LineStore::LineAt(std::size_t index) const {
  return index < LineCount() ? Row(index) : std::string_view();
}

std::string_view LineStore::RunFrom(std::size_t index, std::size_t count) const {
  // Comparing with the lines left, rather than adding index and count, cannot overflow.
  if (count == 0 || index >= LineCount() || count > LineCount() - index) return {};
  const std::string_view text = loaded_.View();
  std::size_t first = 0;
  std::size_t next = 0;  // where the row after the one looked at must start
  for (std::size_t row = index; row < index + count; ++row) {
    if (rows_[row] & kEditedBit) return {};
    const std::string_view bytes = Row(row);
    const auto offset = static_cast<std::size_t>(bytes.data() - text.data());
    if (row == index) first = offset;
    // A gap means that rows between these two were removed, so the loaded text no longer matches
    // the lines.
    if (row > index && offset != next) return {};
    next = offset + bytes.size();
    // A row ends at a break or at the end of the text; CR LF is one break.
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
  }
  return text.substr(first);
}

// The reference is made before the append, while the buffer's size is still the new row's offset.
// The LF added after the text is what ends the search for a row too long for its length field.
LineStore::RowRef LineStore::StoreEdited(std::string_view text) {
  const RowRef ref = MakeRef(true, edited_.size(), text.size());
  edited_.append(text);
  edited_.push_back('\n');
  liveEditedBytes_ += text.size() + 1;
  return ref;
}

std::size_t LineStore::EditedBytes(std::size_t row) const {
  return (rows_[row] & kEditedBit) ? Row(row).size() + 1 : 0;
}

bool LineStore::EndsWithBreak() const {
  // The length field is enough here, as a long row holds kLongRow in it and never zero.
  return (rows_.back() & kLongRow) == 0;
}

void LineStore::CompactEdited() {
  constexpr std::size_t kSlack = 1 << 20;
  // With 100 KiB live, nothing is copied until the buffer passes 1224 KiB, so the copying is
  // spread over many edits.
  if (edited_.size() <= 2 * liveEditedBytes_ + kSlack) return;
  std::string compacted;
  compacted.reserve(liveEditedBytes_);
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (!(rows_[row] & kEditedBit)) continue;
    // This view points into the old buffer, which must stay whole until the loop is done.
    const std::string_view text = Row(row);
    const std::size_t offset = compacted.size();
    compacted.append(text);
    compacted.push_back('\n');
    rows_[row] = MakeRef(true, offset, text.size());
  }
  edited_ = std::move(compacted);
}

void LineStore::ReplaceRows(std::size_t first, std::size_t count,
                            const std::vector<std::string>& newRows) {
  // Has to run while rows_ still holds the old references, since their lengths are read from them.
  // The range must lie within the rows; it is not checked.
  for (std::size_t row = first; row < first + count; ++row) {
    liveEditedBytes_ -= EditedBytes(row);
  }
  std::vector<RowRef> refs;
  refs.reserve(newRows.size());
  for (const std::string& row : newRows) refs.push_back(StoreEdited(row));
  const auto at = rows_.begin() + static_cast<std::ptrdiff_t>(first);
  // Overwrites what both sides share, then inserts or erases the difference: three rows replaced
  // by one means one copied and two erased.
  const std::size_t common = std::min(count, refs.size());
  std::copy_n(refs.begin(), common, at);
  if (refs.size() > count) {
    rows_.insert(at + static_cast<std::ptrdiff_t>(common),
                 refs.begin() + static_cast<std::ptrdiff_t>(common), refs.end());
  } else {
    rows_.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(count));
  }
  // EndsWithBreak reads the last row, so there must be one.
  if (rows_.empty()) rows_.push_back(MakeRef(false, 0, 0));
  CompactEdited();
}

void LineStore::Clear() {
  loaded_ = ByteBlock();
  edited_.clear();
  edited_.shrink_to_fit();
  liveEditedBytes_ = 0;
  rows_.assign(1, MakeRef(false, 0, 0));
}

void LineStore::AppendLine(std::string_view line) {
  // The text gets a break after its last row first, unless it already ends with one.
  if (!EndsWithBreak()) rows_.push_back(MakeRef(false, 0, 0));
  // The last row is empty here, but if it was written by an edit its LF still counts as live.
  liveEditedBytes_ -= EditedBytes(rows_.size() - 1);
  rows_.back() = StoreEdited(line);
  // This empty row stands for the break after `line`, and the next append fills it.
  rows_.push_back(MakeRef(false, 0, 0));
}

}  // namespace logcompare
