#pragma once
// Transitions: for each bit, how often it differs from the same bit of the value before. Each
// of the 32 counts of changes should be half the number of pairs; the sum of their squared
// standardised deviations is chi-square with 32 degrees of freedom.

#include <cstdint>

#include "battery_test.h"
#include "bit_counter.h"
#include "bit_tally.h"

namespace randtest {

class TransitionsTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "transitions";
  static constexpr const char* kName = "Transit.";
  static constexpr std::uint64_t kMinValues = 1000;

  void add(std::span<const std::uint32_t> values) override;
  void clear() override { *this = TransitionsTest(); }
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return 32; }

 private:
  std::uint64_t valueCount_ = 0;
  std::uint32_t previous_ = 0;
  // The changes of each value from the one before, 64 at a time and the rest one by one.
  BitCounter fast_;
  BitTally slow_;
};

}  // namespace randtest
