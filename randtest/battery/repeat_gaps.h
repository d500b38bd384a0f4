#pragma once
// The gap test on repeats (Knuth, TAOCP 2, section 3.3.2, the gap test; Marsaglia, "A current
// view of random number generators", 1985, for the repeat distances of each value): for each
// value's upper or lower 16 bits, how many values back the same 16 bits last came. For
// independent uniform values that distance is geometric with p = 2^-16, whatever came before;
// it is counted in 64 classes of 2,048 up to 2^17 values back and one beyond. A generator that
// repeats 16-bit halves too soon or too late, or at preferred distances, shows here.
//
// Each distance up to 4,096 is also counted on its own from the first value on, and the one
// that comes most often beyond its Poisson law is decisive evidence (decisive_evidence.h),
// corrected for the 4,096 distances it was chosen among (Sidak): a half repeated at a fixed
// lag a few times more than chance allows fails within kilobytes, long before the classes have
// their values.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "battery_test.h"

namespace randtest {

class RepeatGapsTest : public BatteryTest {
 public:
  static constexpr unsigned kClassWidth = 2048;
  static constexpr unsigned kClasses = 65;  // the last for more than 2^17 values back
  static constexpr std::uint32_t kLongest = kClassWidth * (kClasses - 1);
  // The distances are counted once 2^17 values are behind, so that every distance up to the
  // longest could have been seen; then 2^17 distances, the rarest class expecting 560.
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 18;

  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // Pearson's statistic of the 65 classes: chi-square with 64 degrees of freedom.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return kClasses - 1; }

  // The counts of the classes: class k for a distance d with (d - 1) / 2048 = k.
  std::array<std::uint64_t, kClasses> classCounts() const;
  // The chance of each class for independent uniform 16-bit values.
  static std::array<double, kClasses> classChances();

  // The distances counted one by one: exactCounts()[d - 1] for a distance d up to
  // kExactDistances.
  static constexpr unsigned kExactDistances = 4096;
  std::span<const std::uint64_t> exactCounts() const;
  // The chance, corrected for their number, that some distance comes at least as often beyond
  // its Poisson law as the most unlikely one did; 1 before any distance has come twice.
  double exactDistancesTail() const;

 protected:
  explicit RepeatGapsTest(unsigned shift);

 private:
  // Past this many positions the stored positions, 32 bits wide, are brought up to date.
  static constexpr std::uint64_t kRefreshEvery = std::uint64_t{1} << 30;
  void refresh();

  unsigned shift_;          // 16 for the upper halves, 0 for the lower
  std::uint64_t count_ = 0;
  std::vector<std::uint32_t> lastSeen_;  // each half's last position, modulo 2^32
  // The distances on their own and the further classes (see countStretch).
  std::vector<std::uint64_t> cells_;
  // The first two classes' share of the distances on their own counted while warming.
  std::array<std::uint64_t, 2> warmShortClasses_{};
};

class GapsHighTest : public RepeatGapsTest {
 public:
  static constexpr const char* kKey = "gaps-16-high";
  static constexpr const char* kName = "Gaps hi";
  GapsHighTest() : RepeatGapsTest(16) {}
};

class GapsLowTest : public RepeatGapsTest {
 public:
  static constexpr const char* kKey = "gaps-16-low";
  static constexpr const char* kName = "Gaps lo";
  GapsLowTest() : RepeatGapsTest(0) {}
};

}  // namespace randtest
