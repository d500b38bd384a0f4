/*
 * Keeps a text as a table of rows, where a row is an offset and a length into one of two byte
 * stores: the loaded block, or a string that collects rows written later. Loading fills the table
 * in one pass over the bytes; edits and appends add their text to the string and change table
 * entries, so loaded bytes are never moved. A count of the edited bytes still in use decides when
 * the string is rebuilt without its dead parts. The table holds at least one row between calls,
 * which the line count and appending rely on.
 */
#include "line_store.h"

#include <algorithm>
#include <cstring>

namespace logcompare {

LineStore::LineStore() : rows_{RowRef{0, 0}} {}

LineStore LineStore::FromBytes(std::string bytes) {
  return FromBlock(ByteBlock(std::move(bytes)));
}

LineStore LineStore::FromBlock(ByteBlock bytes) {
  LineStore store;
  store.loaded_ = std::move(bytes);
  store.rows_.clear();
  // The view is taken after the move, from the block's final place. Rows keep offsets, not
  // pointers, so they stay right when the store itself is moved.
  const std::string_view text = store.loaded_.View();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // One row per LF is exact for LF and CR LF files, and only a first guess for CR files.
  store.rows_.reserve(static_cast<std::size_t>(std::count(begin, end, '\n')) + 1);

  // Both searches run over many bytes at a time; the next LF is kept until it is passed.
  const auto find = [end](const char* from, const char* to, char byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(to - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
  };
  const char* rowStart = begin;
  const char* nextLf = find(begin, end, '\n');
  while (rowStart < end) {
    // Looking for a CR just up to the next LF keeps a file without CRs from being scanned to its
    // end for every row. In "a\r\nb" the LF is at 2 and the CR at 1, so the row is 0..1 and the
    // next starts at 3; the LF is then behind and is searched again.
    if (nextLf < rowStart) nextLf = find(rowStart, end, '\n');
    const char* lineEnd = find(rowStart, nextLf, '\r');
    if (lineEnd == end) lineEnd = nextLf;
    if (lineEnd == end) break;
    store.rows_.push_back({static_cast<std::uint64_t>(rowStart - begin),
                           static_cast<std::uint64_t>(lineEnd - rowStart)});
    const bool crLf = *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n';
    rowStart = lineEnd + (crLf ? 2 : 1);
  }
  // Reached with the text after the last break, which has length 0 when the text is empty or ends
  // with a break.
  store.rows_.push_back(
      {static_cast<std::uint64_t>(rowStart - begin), static_cast<std::uint64_t>(end - rowStart)});
  return store;
}

std::string_view LineStore::Row(std::size_t row) const {
  const RowRef& ref = rows_[row];
  if (ref.offset & kEditedBit) {
    return std::string_view(edited_).substr(ref.offset & ~kEditedBit, ref.length);
  }
  return loaded_.View().substr(ref.offset, ref.length);
}

std::size_t LineStore::LineCount() const {
  return rows_.back().length == 0 ? rows_.size() - 1 : rows_.size();
}

std::string_view LineStore::LineAt(std::size_t index) const {
  return index < LineCount() ? Row(index) : std::string_view();
}

LineStore::RowRef LineStore::StoreEdited(std::string_view text) {
  // The offset is where the text is about to land, so it must be read before the append.
  const RowRef ref{edited_.size() | kEditedBit, text.size()};
  edited_.append(text);
  liveEditedBytes_ += text.size();
  return ref;
}

std::size_t LineStore::EditedBytes(const RowRef& ref) const {
  return (ref.offset & kEditedBit) ? ref.length : 0;
}

void LineStore::CompactEdited() {
  constexpr std::size_t kSlack = 1 << 20;
  // The slack of 1 MiB and the factor of two spread the cost of copying over many edits: with
  // 100000 bytes in use, nothing is copied until edited_ passes 1248576 bytes.
  if (edited_.size() <= 2 * liveEditedBytes_ + kSlack) return;
  std::string compacted;
  compacted.reserve(liveEditedBytes_);
  for (RowRef& ref : rows_) {
    if (!(ref.offset & kEditedBit)) continue;
    const std::size_t offset = compacted.size();
    compacted.append(edited_, ref.offset & ~kEditedBit, ref.length);
    ref.offset = offset | kEditedBit;
  }
  edited_ = std::move(compacted);
}

void LineStore::ReplaceRows(std::size_t first, std::size_t count,
                            const std::vector<std::string>& newRows) {
  // The rows first to first + count - 1 must exist. Their bytes leave the live count here, while
  // the table still refers to them.
  for (std::size_t row = first; row < first + count; ++row) {
    liveEditedBytes_ -= EditedBytes(rows_[row]);
  }
  std::vector<RowRef> refs;
  refs.reserve(newRows.size());
  for (const std::string& row : newRows) refs.push_back(StoreEdited(row));
  const auto at = rows_.begin() + static_cast<std::ptrdiff_t>(first);
  const std::size_t common = std::min(count, refs.size());
  std::copy_n(refs.begin(), common, at);
  if (refs.size() > count) {
    rows_.insert(at + static_cast<std::ptrdiff_t>(common),
                 refs.begin() + static_cast<std::ptrdiff_t>(common), refs.end());
  } else {
    rows_.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(count));
  }
  if (rows_.empty()) rows_.push_back({0, 0});
  // Compaction comes last because it corrects the offsets in rows_ alone; the copies in refs are
  // stale after it.
  CompactEdited();
}

void LineStore::Clear() {
  loaded_ = ByteBlock();
  edited_.clear();
  edited_.shrink_to_fit();
  liveEditedBytes_ = 0;
  rows_.assign(1, RowRef{0, 0});
}

void LineStore::AppendLine(std::string_view line) {
  // The text gets a break after its last row first, unless it already ends with one.
  if (rows_.back().length != 0) rows_.push_back({0, 0});
  liveEditedBytes_ -= EditedBytes(rows_.back());
  rows_.back() = StoreEdited(line);
  // The new empty row stands for the break after `line`. Appending fills a row of length 0, so it
  // leaves no dead bytes and needs no compaction.
  rows_.push_back({0, 0});
}

}  // namespace logcompare
