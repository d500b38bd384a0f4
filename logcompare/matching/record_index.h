#pragma once
// An index of the places in a log where a record line stands, keyed by that line and the two
// after it. One lookup tells how many places hold three lines equal to the three given: a hit
// writes the same block whichever place it is, so only the count is kept, in the one slot
// that a lookup reads anyway.
//
// Lookups land all over a large table and then all over the log, and on a log of gigabytes
// each of those is a wait for memory. They go in batches whose reads are issued one right
// after another, so that the waits overlap instead of following one another. (Prefetch hints
// spread between other work did not do that: where the table's pages are not in the TLB, a
// hint can hold up the work after it for as long as the read it asks for.)

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "large_memory.h"
#include "line_source.h"

namespace logcompare {

class RecordIndex {
 public:
  // Indexes the first `count` lines of `log`, which must not change while indexed. Calls
  // `stopCheck` before every line and gives up, returning false, when it returns true.
  bool Build(const LineSource& log, std::size_t count, const std::function<bool()>& stopCheck);

  // A lookup of other[at..at+2] in three steps, so that a caller can have many under way:
  // Start hashes the triple; Locate, given a batch of started lookups, finds their slots and
  // reads the start of each group's text; Finish gives how many places j hold log[j..j+2]
  // equal to it.
  struct Lookup {
    std::size_t at = 0;
    std::uint64_t hash = 0;
    std::size_t slot = 0;
  };
  Lookup Start(const LineSource& other, std::size_t at) const;
  void Locate(std::span<Lookup> lookups) const;
  std::size_t Finish(const LineSource& other, const Lookup& lookup) const;

  // How many lookups a batch should hold for their reads to overlap well.
  static constexpr std::size_t kBatch = 32;

 private:
  // A group of equal triples: where the first (lowest) of them is and how many there are; a
  // slot without places is empty. Sixteen bytes, so that more of the table stays in the caches.
  // `first` holds three fields: the top bit set for a line index, clear for the address of the
  // triple's text in the log (RunFrom, for a log that can give one); the next 16 bits, the top
  // of the triple's hash, which turns away nearly every other group without a look at its
  // text; and the low 47 bits, the index or the address.
  struct Slot {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
  };
  static constexpr std::uint64_t kLineIndexBit = std::uint64_t{1} << 63;
  static constexpr int kWhereBits = 47;
  static constexpr std::uint64_t kWhereMask = (std::uint64_t{1} << kWhereBits) - 1;
  static constexpr std::uint64_t kTagMask = ~kLineIndexBit & ~kWhereMask;
  static std::uint64_t TagOf(std::uint64_t hash) { return (hash >> 48) << kWhereBits; }
  static bool Fits(const Slot& slot, std::uint64_t hash) {
    return slot.count == 0 || (slot.first & kTagMask) == TagOf(hash);
  }
  // The text of the group's first triple, for a slot that holds an address.
  static const char* TextOf(const Slot& slot) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot.first & kWhereMask));
  }

  // The slot of the group whose triple equals source[at..at+2], or the empty slot where that
  // group belongs; the search begins at slot `from`.
  std::size_t FindSlot(std::uint64_t hash, const LineSource& source, std::size_t at,
                       std::size_t from) const;
  // Whether the group in `slot` has the triple source[at..at+2].
  bool Holds(const Slot& slot, const LineSource& source, std::size_t at) const;
  void Insert(const LineSource& log, std::size_t j, std::uint64_t hash);
  // Inserts a batch of B's own records, in order, after one Locate for all of them.
  void InsertBatch(const LineSource& log, std::span<Lookup> batch);

  const LineSource* log_ = nullptr;
  const char* textEnd_ = nullptr;  // where the log's text that the slots point into ends
  LargeVector<Slot> slots_;  // open addressing, a power of two in size
};

}  // namespace logcompare
