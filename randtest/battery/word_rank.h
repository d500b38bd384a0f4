#pragma once
// The binary rank test (Marsaglia and Tsang, "Some difficult-to-pass tests of randomness",
// Journal of Statistical Software 7 (3), 2002; NIST SP 800-22 rev. 1a, section 2.5): successive
// values laid side by side as the rows of square matrices over GF(2), and the ranks of the
// matrices counted in three classes: full, one short and lower. A generator whose values are a
// linear map of a state of k bits gives every matrix of more than k rows a rank of at most k;
// a fixed linear relation among the bits of each value leaves no matrix of full rank. A matrix
// six or more ranks short (binary_rank.h) is decisive on its own: a linear generator with much
// less state than the matrix has rows fails from its first matrix.

#include <array>
#include <cstdint>
#include <span>

#include "battery_test.h"
#include "cell_statistics.h"

namespace randtest {

// The counts of the three rank classes of matrices of `size` x `size` bits, each row
// `size` / 32 successive values, and their statistic.
class WordRankTest : public BatteryTest {
 public:
  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // The statistic of the three classes (threeCellStatistic): chi-square with two degrees of
  // freedom; from the first matrix on, and with the tail of the deep matrices
  // (withDecisiveEvidence), once any matrix is deep.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return 2; }
  std::uint64_t unitValues() const override { return unitValuesOf(size_); }
  // Adds in the counts of a part's whole units; values of a unit the part left unfinished
  // are not carried over, so a part ends at a multiple of the unit unless the run ends there.
  void merge(const BatteryTest& part) override;

  const std::array<std::uint64_t, 3>& classCounts() const { return classes_; }
  // The matrices of rank kDeepDeficiency or more short of full (each is in the third class too).
  std::uint64_t deepCount() const { return deep_; }

 protected:
  WordRankTest(unsigned size, std::uint64_t minValues);

 private:
  // A matrix, or for 32 x 32 eight of them, counted at once.
  static std::uint64_t unitValuesOf(unsigned size) { return size == 32 ? 256 : 2048; }
  void countMatrix(std::span<const std::uint32_t> values);
  void countRank(unsigned rank);

  unsigned size_;
  std::uint64_t minMatrices_;
  std::array<double, 3> probabilities_;
  double deepChance_;
  std::array<std::uint64_t, 3> classes_{};
  std::uint64_t deep_ = 0;
  UnitCutter cutter_;
};

// 32 x 32: each value one row, each matrix 32 values.
class Rank32Test : public WordRankTest {
 public:
  static constexpr const char* kKey = "rank-32";
  static constexpr const char* kName = "Rank 32";
  // 128 matrices: 38 of full rank and 17 two short or lower are expected.
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 12;
  Rank32Test() : WordRankTest(32, kMinValues) {}
  std::unique_ptr<BatteryTest> emptyCopy() const override {
    return std::make_unique<Rank32Test>();
  }
};

// 256 x 256: each row eight values, each matrix 2,048 values; large enough that a linear
// generator of 128 bits of state shows in every matrix.
class Rank256Test : public WordRankTest {
 public:
  static constexpr const char* kKey = "rank-256";
  static constexpr const char* kName = "Rank 256";
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 16;  // 32 matrices
  Rank256Test() : WordRankTest(256, kMinValues) {}
  std::unique_ptr<BatteryTest> emptyCopy() const override {
    return std::make_unique<Rank256Test>();
  }
};

}  // namespace randtest
