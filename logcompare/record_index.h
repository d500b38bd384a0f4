#pragma once
// An index of the places in a log where a record line stands, keyed by that line and the two
// after it. One lookup tells how many places hold three lines equal to the three given: a hit
// writes the same block whichever place it is, so only the count is kept, in the one slot
// that a lookup reads anyway.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "large_memory.h"
#include "line_source.h"

namespace logcompare {

class RecordIndex {
 public:
  // How many lines ahead of a lookup the caller prefetches, so that a few records lie between.
  static constexpr std::size_t kPrefetchLines = 64;

  // Indexes the first `count` lines of `log`, which must not change while indexed. Calls
  // `stopCheck` before every line and gives up, returning false, when it returns true.
  bool Build(const LineSource& log, std::size_t count, const std::function<bool()>& stopCheck);

  // How many places j hold log[j..j+2] equal to other[at..at+2].
  std::size_t MatchCount(const LineSource& other, std::size_t at) const;
  // Asks the processor to fetch the slot that MatchCount(other, at) will look at: lookups
  // land all over a large table, and a fetch started some lookups ahead hides their wait.
  void Prefetch(const LineSource& other, std::size_t at) const;

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

  struct Slot {
    std::uint64_t hash = 0;
    std::size_t first = kEmpty;  // the lowest place of this group of equal triples
    std::size_t count = 0;       // the places of the group
  };

  // The slot of the group whose triple equals source[at..at+2], or the empty slot where that
  // group belongs.
  std::size_t FindSlot(std::uint64_t hash, const LineSource& source, std::size_t at) const;

  const LineSource* log_ = nullptr;
  LargeVector<Slot> slots_;  // open addressing, a power of two in size
};

}  // namespace logcompare
