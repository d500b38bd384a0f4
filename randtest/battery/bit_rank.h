#pragma once
// The binary rank test on single bit positions: for each of the 32 bits, the bit of 4,096
// successive values laid out as a 64 x 64 matrix over GF(2), 64 successive values to a row, and
// the ranks counted in three classes as in the rank test of whole values (word_rank.h). A bit
// that follows a linear recurrence of fewer than 64 terms (the lowest bit of an additive lagged
// Fibonacci generator, the low bits of a linear congruential generator, any bit of a 32- or
// 64-bit xorshift) leaves no matrix of full rank.

#include <array>
#include <cstdint>
#include <span>

#include "battery_test.h"
#include "cell_statistics.h"

namespace randtest {

class BitRankTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "rank-bits";
  static constexpr const char* kName = "Rank bits";
  // 32 matrices of each bit.
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 17;
  static constexpr unsigned kSize = 64;
  static constexpr std::uint64_t kUnit = kSize * kSize;

  BitRankTest();
  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // The sum over the 32 bits of the statistics of their three classes (threeCellStatistic),
  // each chi-square with two degrees of freedom: chi-square with 64; from the first matrices
  // on, and with the tail of the deep matrices of all bits (withDecisiveEvidence), once any
  // matrix is deep.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return 64; }
  std::uint64_t unitValues() const override { return kUnit; }
  std::unique_ptr<BatteryTest> emptyCopy() const override {
    return std::make_unique<BitRankTest>();
  }
  // Adds in the counts of a part's whole units; values of a unit the part left unfinished
  // are not carried over, so a part ends at a multiple of the unit unless the run ends there.
  void merge(const BatteryTest& part) override;

  const std::array<std::uint64_t, 3>& classCounts(unsigned bit) const { return classes_[bit]; }
  // The matrices of any bit kDeepDeficiency or more ranks short of full.
  std::uint64_t deepCount() const { return deep_; }

 private:
  void countMatrices(std::span<const std::uint32_t> values);

  std::array<double, 3> probabilities_;
  double deepChance_;
  std::array<std::array<std::uint64_t, 3>, 32> classes_{};
  std::uint64_t deep_ = 0;
  UnitCutter cutter_;
};

// The bits of 64 successive values by position: afterwards bit k of rows[b] is bit b of
// values[k], for b below 32.
void transposeBits64(const std::uint32_t* values, std::uint64_t* rows);

}  // namespace randtest
