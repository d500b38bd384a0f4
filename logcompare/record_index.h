#pragma once
// An index of the places in a log where a record line stands, keyed by that line and the two
// after it. One lookup tells how many places hold three lines equal to the three given: a hit
// writes the same block whichever place it is, so only the count is kept, in the one slot
// that a lookup reads anyway.
//
// Lookups land all over a large table and then all over the log, and on a log of gigabytes
// each of those is a wait for memory. They are made a batch at a time, each step for the whole
// batch before the next, so the waits of a batch overlap instead of following one another.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "large_memory.h"
#include "line_source.h"

namespace logcompare {

class RecordIndex {
 public:
  // The most places one MatchCounts call takes.
  static constexpr std::size_t kBatch = 32;

  // Indexes the first `count` lines of `log`, which must not change while indexed. Calls
  // `stopCheck` before every line and gives up, returning false, when it returns true.
  bool Build(const LineSource& log, std::size_t count, const std::function<bool()>& stopCheck);

  // For every place `at` in `places` (at most kBatch), into `counts`: how many places j hold
  // log[j..j+2] equal to other[at..at+2].
  void MatchCounts(const LineSource& other, std::span<const std::size_t> places,
                   std::span<std::size_t> counts) const;

 private:
  // How many lines ahead of an insertion Build prefetches its slot.
  static constexpr std::size_t kPrefetchLines = 512;

  // Where a group's first triple is: its text in the log (RunFrom), or, for a log that cannot
  // give one, its line index with the top bit set. Addresses never use the top bit.
  using Place = std::uint64_t;
  static constexpr Place kLineIndexBit = Place{1} << 63;
  static constexpr Place kEmpty = static_cast<Place>(-1);

  struct Slot {
    std::uint64_t hash = 0;
    Place first = kEmpty;  // the lowest place of this group of equal triples
    std::size_t count = 0; // the places of the group
  };

  // The slot of the group whose triple equals source[at..at+2], or the empty slot where that
  // group belongs; the search begins at slot `from`.
  std::size_t FindSlot(std::uint64_t hash, const LineSource& source, std::size_t at,
                       std::size_t from) const;
  // Whether the group in `slot` has the triple source[at..at+2].
  bool Holds(const Slot& slot, const LineSource& source, std::size_t at) const;
  void PrefetchSlot(std::uint64_t hash) const;

  const LineSource* log_ = nullptr;
  const char* textEnd_ = nullptr;  // where the log's text that the slots point into ends
  LargeVector<Slot> slots_;  // open addressing, a power of two in size
};

}  // namespace logcompare
