#include "bit_rank.h"

#include "binary_rank.h"
#include "decisive_evidence.h"

namespace randtest {

namespace {

// One round of the transpose: the upper `kWidth` bits of each half of each row whose index has
// bit kWidth clear trade places with the lower bits of the row kWidth further on. Loops of
// constant bounds, so that the rows unroll and neighbouring rows share a vector register.
template <unsigned kWidth, std::uint64_t kMask>
[[gnu::always_inline]] inline void swapRound(std::uint64_t* rows) {
  for (unsigned group = 0; group < 32; group += 2 * kWidth) {
#pragma GCC unroll 16
    for (unsigned row = group; row < group + kWidth; ++row) {
      const std::uint64_t swapped = ((rows[row] >> kWidth) ^ rows[row + kWidth]) & kMask;
      rows[row + kWidth] ^= swapped;
      rows[row] ^= swapped << kWidth;
    }
  }
}

// By swapping ever smaller blocks across the diagonal (Warren, Hacker's Delight, 2nd ed.,
// section 7-3): each row holds value k and value k + 32 side by side, so that one pass of the
// 32 x 32 transpose on 64-bit words transposes both halves.
[[gnu::always_inline]] inline void transposeInPlace(const std::uint32_t* values,
                                                    std::uint64_t* rows) {
  for (unsigned k = 0; k < 32; ++k) rows[k] = values[k] | std::uint64_t{values[k + 32]} << 32;
  swapRound<16, 0x0000FFFF0000FFFFull>(rows);
  swapRound<8, 0x00FF00FF00FF00FFull>(rows);
  swapRound<4, 0x0F0F0F0F0F0F0F0Full>(rows);
  swapRound<2, 0x3333333333333333ull>(rows);
  swapRound<1, 0x5555555555555555ull>(rows);
}

}  // namespace

void transposeBits64(const std::uint32_t* values, std::uint64_t* rows) {
  transposeInPlace(values, rows);
}

BitRankTest::BitRankTest()
    : probabilities_(rankClassProbabilities(kSize)),
      deepChance_(deepRankChance(kSize)),
      cutter_(kUnit) {}

void BitRankTest::add(std::span<const std::uint32_t> values) {
  cutter_.add(values, [this](std::span<const std::uint32_t> unit) { countMatrices(unit); });
}

namespace {

// The 32 matrices side by side: matrices[row * 32 + bit] holds the bits of 64 successive
// values, the first the lowest, each row of all 32 from one transpose.
[[gnu::target_clones("avx2", "default")]] void transposeUnit(const std::uint32_t* values,
                                                              std::uint64_t* matrices) {
  for (unsigned row = 0; row < BitRankTest::kSize; ++row) {
    transposeInPlace(values + row * 64, matrices + row * kRank64Lanes);
  }
}

}  // namespace

void BitRankTest::countMatrices(std::span<const std::uint32_t> values) {
  alignas(64) std::array<std::uint64_t, kSize * kRank64Lanes> matrices;
  transposeUnit(values.data(), matrices.data());
  unsigned ranks[kRank64Lanes];
  binaryRanks64(matrices.data(), ranks);
  for (unsigned bit = 0; bit < 32; ++bit) {
    ++classes_[bit][rankClassOf(ranks[bit], kSize)];
    deep_ += ranks[bit] + kDeepDeficiency <= kSize;
  }
}

void BitRankTest::clear() {
  classes_ = {};
  deep_ = 0;
  cutter_.clear();
}

std::optional<double> BitRankTest::statistic() const {
  const auto& first = classes_[0];
  const std::uint64_t matricesOfEachBit = first[0] + first[1] + first[2];
  std::optional<double> classes;
  if (matricesOfEachBit * kUnit >= kMinValues) {
    double sum = 0;
    for (const auto& counts : classes_) sum += threeCellStatistic(counts, probabilities_);
    classes = sum;
  }
  const double expectedDeep = 32.0 * static_cast<double>(matricesOfEachBit) * deepChance_;
  return withDecisiveEvidence(classes, degreesOfFreedom(), poissonUpperTail(deep_, expectedDeep));
}

void BitRankTest::merge(const BatteryTest& part) {
  const auto& other = static_cast<const BitRankTest&>(part);
  for (unsigned bit = 0; bit < 32; ++bit) {
    for (std::size_t cell = 0; cell < 3; ++cell) classes_[bit][cell] += other.classes_[bit][cell];
  }
  deep_ += other.deep_;
}

}  // namespace randtest
