#pragma once
// Repeats of each nibble at short lags: for every four bits of the values (eight positions) and
// every lag from 1 to 16 values, how often the nibble equals the same nibble that many values
// back, counted as the zero nibbles of v[t] xor v[t - lag]. For independent uniform values each
// such event has chance 1/16, and any two of them are independent (two events share at most
// one value, which the other value of each pair masks), so the 128 standardised counts are
// uncorrelated and close to normal: their squares sum to a chi-square (the same reasoning as
// for the serial test's pairs at a lag, Knuth, TAOCP 2, section 3.3.2 B). Bits that copy, or
// shun, the same bits of a value a few values back show here at their lag and position.

#include <array>
#include <cstdint>
#include <span>

#include "battery_test.h"

namespace randtest {

class NibbleRepeatsTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "nibble-repeats";
  static constexpr const char* kName = "Nib. rep.";
  static constexpr unsigned kLags = 16;
  static constexpr unsigned kNibbles = 8;
  // 4,096 repeats expected of each nibble at each lag.
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 16;

  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // The sum over lags and nibbles of the squared standardised counts of repeats: chi-square
  // with 128 degrees of freedom.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return kLags * kNibbles; }

  // The repeats of nibble `nibble` (0 for bits 0-3) at lag `lag` (1 to 16) so far.
  std::uint64_t repeats(unsigned lag, unsigned nibble) const;

 private:
  std::uint64_t count_ = 0;
  std::array<std::uint32_t, kLags> history_{};  // the last values, the latest last
  std::array<std::array<std::uint64_t, kNibbles>, kLags> repeats_{};
};

}  // namespace randtest
