#pragma once
// The dependence of successive values' Hamming weights: the number of ones of each value in
// five classes, and Good's serial test of the overlapping words of the classes of four
// successive values (Good, 1953; the classes as in Marsaglia's count-the-ones test, Diehard,
// 1995, here of whole 32-bit values). A generator whose heavy values tend to follow heavy ones,
// or light ones, up to three values apart, shows here even when each value's weight alone is
// right. Until the words of four have their values, the pairs of successive classes speak
// alone (Good's serial test of words of two), from a few thousand values on.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "battery_test.h"

namespace randtest {

// The weight classes: at most 13 ones, 14-15, 16, 17-18, and 19 or more.
inline constexpr unsigned kWeightClasses = 5;
unsigned weightClassOf(std::uint32_t value);
// The chance of each class for a uniform 32-bit value: the binomial sums, exact in double.
std::array<double, kWeightClasses> weightClassChances();

class WeightWordsTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "weights";
  static constexpr const char* kName = "Weights";
  // Judged from here on: the rarest pair, two values of 16 ones, is expected 80 times.
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 12;
  // The words of four from here on: the rarest, four values of 16 ones, is expected 25 times.
  static constexpr std::uint64_t kWordsMinValues = std::uint64_t{1} << 16;
  static constexpr unsigned kLetters = 4;
  static constexpr unsigned kLetterBits = 3;
  static constexpr unsigned kCells = 1u << (kLetters * kLetterBits);

  WeightWordsTest();
  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // Good's serial statistic of the words read cyclically: chi-square with 5^4 - 5^3 = 500
  // degrees of freedom. Below kWordsMinValues, that of the pairs (5^2 - 5 = 20 degrees), restated
  // with the same tails as a statistic of 500.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return 500; }

  // The counts of the words so far, read cyclically, the first letter the most significant.
  std::vector<std::uint64_t> cyclicCounts() const;

 private:
  static constexpr std::uint64_t kSettleEvery = 0xFFFF;
  void settle();

  std::uint64_t count_ = 0;
  std::uint32_t firstLetters_ = 0;  // of the first three values, the first the most significant
  std::uint32_t word_ = 0;          // the letters of the last three values
  std::uint64_t sinceSettled_ = 0;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint64_t> wide_;
};

}  // namespace randtest
