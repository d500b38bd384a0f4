#pragma once
// The one state record of the tester: the current value, the counts and the run flags.

#include <cstdint>

#include "bit_tally.h"

namespace randtest {

class TesterState {
 public:
  std::uint32_t currentValue = 0;
  std::uint32_t initialValue = 0;
  std::uint32_t valueCount = 0;
  std::uint32_t repeatCount = 0;
  std::uint32_t comparisonWord = 0;
  std::uint32_t carriedWord = 0;
  bool running = false;
  bool plotEnabled = false;
  BitTally bitCounts;

  // The smallest, largest and average tally as they stood at the last counted value. They are
  // worked out when read rather than at every value, which gives the same figures: only a
  // counted value can make them stale, and "Clear" settles them before emptying the tallies.
  std::uint32_t minCount() const {
    settle();
    return minCount_;
  }
  std::uint32_t maxCount() const {
    settle();
    return maxCount_;
  }
  std::uint32_t averageCount() const {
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
  void setBitCount(unsigned bit, std::uint32_t value) {
    settle();
    bitCounts.set(bit, value);
  }

 private:
  void settle() const {
    if (!stale_) return;
    const auto& counts = bitCounts.counts();
    // The smallest tally is looked for below 2147483647, so it never reads higher than that.
    std::uint32_t lowest = 0x7FFFFFFFu;
    std::uint32_t highest = 0;
    std::uint32_t sum = 0;  // formed modulo 2^32
    for (std::uint32_t count : counts) {
      if (count < lowest) lowest = count;
      if (count > highest) highest = count;
      sum += count;
    }
    minCount_ = lowest;
    maxCount_ = highest;
    averageCount_ = sum >> 5;
    stale_ = false;
  }

  mutable std::uint32_t minCount_ = 0;
  mutable std::uint32_t maxCount_ = 0;
  mutable std::uint32_t averageCount_ = 0;
  mutable bool stale_ = false;
};

}  // namespace randtest
