#include "line_store.h"

#include <algorithm>
#include <cstring>

namespace logcompare {

LineStore::LineStore() : rows_{RowRef{0, 0}} {}

LineStore LineStore::FromBytes(std::string bytes) {
  LineStore store;
  store.loaded_ = std::move(bytes);
  store.rows_.clear();
  const char* const begin = store.loaded_.data();
  const std::size_t size = store.loaded_.size();
  // One row per LF is exact for LF and CR LF files, and only a first guess for CR files.
  store.rows_.reserve(static_cast<std::size_t>(std::count(begin, begin + size, '\n')) + 1);
  std::size_t rowStart = 0;
  std::size_t pos = 0;
  while (pos < size) {
    const char byte = begin[pos];
    if (byte != '\r' && byte != '\n') {
      ++pos;
      continue;
    }
    store.rows_.push_back({rowStart, pos - rowStart});
    pos += (byte == '\r' && pos + 1 < size && begin[pos + 1] == '\n') ? 2 : 1;
    rowStart = pos;
  }
  store.rows_.push_back({rowStart, size - rowStart});
  return store;
}

std::string_view LineStore::Row(std::size_t row) const {
  const RowRef& ref = rows_[row];
  if (ref.offset & kEditedBit) {
    return std::string_view(edited_).substr(ref.offset & ~kEditedBit, ref.length);
  }
  return std::string_view(loaded_).substr(ref.offset, ref.length);
}

std::size_t LineStore::LineCount() const {
  return rows_.back().length == 0 ? rows_.size() - 1 : rows_.size();
}

std::string_view LineStore::LineAt(std::size_t index) const {
  return index < LineCount() ? Row(index) : std::string_view();
}

LineStore::RowRef LineStore::StoreEdited(std::string_view text) {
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
  CompactEdited();
}

void LineStore::Clear() {
  loaded_.clear();
  loaded_.shrink_to_fit();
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
  rows_.push_back({0, 0});
}

}  // namespace logcompare
