#pragma once
// The one state record of the tester: the current value, the counts and the run flags.

#include <cstdint>

#include "bit_tally.h"

namespace randtest {

class TesterState {
 public:
  std::uint32_t currentValue = 0;
  std::uint32_t initialValue = 0;
  // The counts are 64 bits wide: at the rate of a run, 32-bit counts would wrap within seconds.
  std::uint64_t valueCount = 0;
  std::uint64_t repeatCount = 0;
  std::uint32_t comparisonWord = 0;
  std::uint32_t carriedWord = 0;
  bool running = false;
  bool plotEnabled = false;
  BitTally bitCounts;

  // The smallest, largest and average tally as they stood at the last counted value. They are
  // worked out when read rather than at every value, which gives the same figures: only a
  // counted value can make them stale, and "Clear" settles them before emptying the tallies.
  std::uint64_t minCount() const {
    settle();
    return minCount_;
  }
  std::uint64_t maxCount() const {
    settle();
    return maxCount_;
  }
  std::uint64_t averageCount() const {
    settle();
    return averageCount_;
  }

  // Called after values have been added to the tallies.
  void markCounted() { stale_ = true; }

  // Empties the counts; the three figures above keep their values until the next count.
  void clearCounts() {
    settle();
    valueCount = 0;
    repeatCount = 0;
    bitCounts.clear();
  }

  // Replaces one tally without counting a value (to set up a state directly).
  void setBitCount(unsigned bit, std::uint64_t value) {
    settle();
    bitCounts.set(bit, value);
  }

 private:
  void settle() const {
    if (!stale_) return;
    const auto& counts = bitCounts.counts();
    std::uint64_t lowest = counts[0];
    std::uint64_t highest = counts[0];
    // The sum of 32 tallies could pass 2^64 where a single tally does not, so the whole 32nds
    // of every tally are added apart from the remainders: sum / 32 without overflow.
    std::uint64_t wholes = 0;
    std::uint64_t remainders = 0;
    for (std::uint64_t count : counts) {
      if (count < lowest) lowest = count;
      if (count > highest) highest = count;
      wholes += count >> 5;
      remainders += count & 31u;
    }
    minCount_ = lowest;
    maxCount_ = highest;
    averageCount_ = wholes + (remainders >> 5);
    stale_ = false;
  }

  mutable std::uint64_t minCount_ = 0;
  mutable std::uint64_t maxCount_ = 0;
  mutable std::uint64_t averageCount_ = 0;
  mutable bool stale_ = false;
};

}  // namespace randtest
