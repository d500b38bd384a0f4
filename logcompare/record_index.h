#pragma once
// An index of the places in a log where a record line stands, keyed by that line and the two
// after it. One lookup yields every place whose three lines equal the three given, in
// ascending order, so a lookup costs only the hits it yields.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "large_memory.h"
#include "line_source.h"

namespace logcompare {

class RecordIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // How many lines ahead of a lookup the caller prefetches, so that a few records lie between.
  static constexpr std::size_t kPrefetchLines = 64;

  // Indexes the first `count` lines of `log`, which must not change while indexed. Calls
  // `stopCheck` before every line and gives up, returning false, when it returns true.
  bool Build(const LineSource& log, std::size_t count, const std::function<bool()>& stopCheck);

  // The first place j where log[j..j+2] equals other[at..at+2], or kNone.
  std::size_t FirstMatch(const LineSource& other, std::size_t at) const;
  // Asks the processor to fetch the slot that FirstMatch(other, at) will look at: lookups
  // land all over a large table, and a fetch started some lookups ahead hides their wait.
  void Prefetch(const LineSource& other, std::size_t at) const;
  // The next place after `place` with the same three lines, or kNone.
  std::size_t NextMatch(std::size_t place) const { return next_[place]; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t first = kNone;  // the lowest place of this group of equal triples
  };

  // The slot of the group whose triple equals source[at..at+2], or the empty slot where that
  // group belongs.
  std::size_t FindSlot(std::uint64_t hash, const LineSource& source, std::size_t at) const;

  const LineSource* log_ = nullptr;
  LargeVector<Slot> slots_;        // open addressing, a power of two in size
  LargeVector<std::size_t> next_;  // per place: the next place of its group, or kNone
};

}  // namespace logcompare
