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
};

// Where a comparison writes its result: the list is cleared, then lines are appended.
class ResultList {
 public:
  virtual ~ResultList() = default;
  virtual void Clear() = 0;
  virtual void AppendLine(std::string_view line) = 0;
};

}  // namespace logcompare
