/*
 * Finds the lines of a text on demand and keeps their places in a ring, where a new line
 * overwrites the one places_.size() before it. LineAt answers from the ring, lets ReadUpTo scan on
 * for a line further ahead, and starts over for one already overwritten. RunFrom goes through
 * LineAt, so it moves the same state.
 */
#include "forward_lines.h"

#include <algorithm>
#include <bit>

#include "line_breaks.h"

namespace logcompare {

// A power of two lets a mask pick the place: 5 lines get 8 places, an empty text gets 1.
ForwardLines::ForwardLines(ByteBlock bytes)
    : bytes_(std::move(bytes)),
      lineCount_(CountLines(bytes_.View())),
      places_(std::min(kWindow, std::bit_ceil(std::max<std::size_t>(lineCount_, 1)))) {}

void ForwardLines::ReadUpTo(std::size_t index) const {
  // Lines are found some at a time, 64 bytes in one step, which costs less than a search
  // per line.
  const std::size_t target = std::min(lineCount_, std::max(index + 1, linesRead_ + kReadAhead));
  const std::string_view text = bytes_.View();
  const char* const bytes = text.data();
  std::size_t lineStart = readOffset_;
  const auto addLine = [&](std::size_t end) {
    places_[linesRead_++ & (places_.size() - 1)] = {lineStart, end};
    const bool crLf = end + 1 < text.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
    lineStart = end + (crLf ? 2 : 1);
  };
  std::size_t block = lineStart;
  for (; linesRead_ < target && block + 64 <= text.size(); block += 64) {
    std::uint64_t mask = BreakMask(bytes + block);
    while (mask != 0 && linesRead_ < target) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
      mask &= mask - 1;
      if (at >= lineStart) addLine(at);  // the LF of a CR LF lies before the next line
    }
  }
  for (std::size_t at = block; linesRead_ < target && at < text.size(); ++at) {
    if (at >= lineStart && (bytes[at] == '\r' || bytes[at] == '\n')) addLine(at);
  }
  // The last line when no break ends it.
  if (linesRead_ < target) addLine(text.size());
  // Breaks seen beyond the target are dropped, and the next call scans again from here.
  readOffset_ = lineStart;
  // With 16384 places and 20000 lines read, the earliest line kept is 3616.
  if (linesRead_ - firstKept_ > places_.size()) firstKept_ = linesRead_ - places_.size();
}

std::string_view ForwardLines::LineAt(std::size_t index) const {
  if (index >= lineCount_) return {};
  if (index < firstKept_) firstKept_ = linesRead_ = readOffset_ = 0;
  if (index >= linesRead_) ReadUpTo(index);
  const Place& place = places_[index & (places_.size() - 1)];
  return bytes_.View().substr(place.begin, place.end - place.begin);
}

std::string_view ForwardLines::RunFrom(std::size_t index, std::size_t count) const {
  // Subtracting from lineCount_ avoids index + count, which could wrap around.
  if (count == 0 || index >= lineCount_ || count > lineCount_ - index) return {};
  const std::string_view text = bytes_.View();
  return text.substr(static_cast<std::size_t>(LineAt(index).data() - text.data()));
}

}  // namespace logcompare
