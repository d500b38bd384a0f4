#pragma once
// The lines of a loaded text for a reader that goes through them front to back, as the batch
// comparison does with both logs. It keeps the places of the last few thousand lines read
// instead of a row per line, so that a log costs its bytes and next to nothing more, and
// no time goes into writing rows that are read once.
//
// Lines are the same as a LineStore made from the same bytes gives. A line up to kWindow
// lines behind the furthest one read is at hand; an earlier one is found by reading again
// from the start, which is correct but slow. Not for use from two threads at once.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "byte_block.h"
#include "line_source.h"

namespace logcompare {

class ForwardLines : public LineSource {
 public:
  ForwardLines() = default;
  // Counts the lines, which takes one pass over the bytes.
  explicit ForwardLines(ByteBlock bytes);

  std::size_t LineCount() const override { return lineCount_; }
  std::string_view LineAt(std::size_t index) const override;
  // The lines stand one after another as loaded: a run is the text from its first line on.
  std::string_view RunFrom(std::size_t index, std::size_t count) const override;

  // How many of the latest lines read are kept at hand: more than the comparison reads
  // ahead of the line it is at.
  static constexpr std::size_t kWindow = std::size_t{1} << 14;

 private:
  struct Place {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // where its break or the text ends
  };
  // Lines found at least in one go, when a line not read yet is asked for.
  static constexpr std::size_t kReadAhead = 256;
  // Finds lines until the one at `index` at least; they must not be read yet.
  void ReadUpTo(std::size_t index) const;

  ByteBlock bytes_;
  std::size_t lineCount_ = 0;
  mutable std::vector<Place> places_;  // line n at n % places_.size(), a power of two
  mutable std::size_t firstKept_ = 0;   // the earliest line whose place is kept
  mutable std::size_t linesRead_ = 0;   // lines whose places were found
  mutable std::size_t readOffset_ = 0;  // where line linesRead_ begins
};

}  // namespace logcompare
