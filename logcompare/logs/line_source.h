#pragma once
// What a comparison reads from a log: its line count and the line at an index.

#include <cstddef>
#include <string_view>

namespace logcompare {

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t LineCount() const = 0;
  // The line at `index`, without its line break; the empty string at or past the end.
  virtual std::string_view LineAt(std::size_t index) const = 0;
  // When the `count` lines from `index` on stand one after another in one text, each but the
  // last ended by its line break (CR LF, a lone CR or a lone LF) and the last by a break or
  // the end of that text: the text from the first line's first byte to its end. Otherwise, or
  // when the source cannot tell, a view with no data. A reader that lands in such a text at a
  // random place finds a run of lines in one memory access instead of one per line.
  virtual std::string_view RunFrom(std::size_t /*index*/, std::size_t /*count*/) const {
    return {};
  }
};

// Where a comparison writes its result: the list is cleared, then lines are appended.
class ResultList {
 public:
  virtual ~ResultList() = default;
  virtual void Clear() = 0;
  virtual void AppendLine(std::string_view line) = 0;
};

}  // namespace logcompare
