#include "bit_rank.h"

#include "binary_rank.h"
#include "decisive_evidence.h"

namespace randtest {

// By swapping ever smaller blocks across the diagonal (Warren, Hacker's Delight, 2nd ed.,
// section 7-3).
void transposeBits32(std::uint32_t* rows) {
  std::uint32_t mask = 0x0000FFFF;
  for (unsigned width = 16; width != 0; width >>= 1, mask ^= mask << width) {
    for (unsigned row = 0; row < 32; row = (row + width + 1) & ~width) {
      const std::uint32_t swapped = ((rows[row] >> width) ^ rows[row + width]) & mask;
      rows[row + width] ^= swapped;
      rows[row] ^= swapped << width;
    }
  }
}

BitRankTest::BitRankTest()
    : probabilities_(rankClassProbabilities(kSize)),
      deepChance_(deepRankChance(kSize)),
      cutter_(kUnit) {}

void BitRankTest::add(std::span<const std::uint32_t> values) {
  cutter_.add(values, [this](std::span<const std::uint32_t> unit) { countMatrices(unit); });
}

namespace {

constexpr unsigned kBlocks = 8;

// One round of the transpose, in every lane: the upper `kWidth` bits of each row whose index
// has bit kWidth clear trade places with the lower bits of the row kWidth further on.
template <unsigned kWidth, std::uint32_t kMask>
[[gnu::always_inline]] inline void swapRound(std::uint32_t (&bits)[32][kBlocks]) {
  // Two nested loops of constant bounds, so that the rows unroll and the lanes fill a register.
  for (unsigned group = 0; group < 32; group += 2 * kWidth) {
#pragma GCC unroll 16
    for (unsigned row = group; row < group + kWidth; ++row) {
#pragma GCC unroll 8
      for (unsigned block = 0; block < kBlocks; ++block) {
        const std::uint32_t swapped =
            ((bits[row][block] >> kWidth) ^ bits[row + kWidth][block]) & kMask;
        bits[row + kWidth][block] ^= swapped;
        bits[row][block] ^= swapped << kWidth;
      }
    }
  }
}

// Eight transposes side by side, one in each lane: `values` holds eight blocks of 32 values,
// and afterwards bit j of bits[b][block] is bit b of value j of that block.
[[gnu::target_clones("avx2", "default")]] void transposeEightBlocks(
    const std::uint32_t* values, std::uint32_t (&bits)[32][kBlocks]) {
  for (unsigned row = 0; row < 32; ++row) {
    for (unsigned block = 0; block < kBlocks; ++block) bits[row][block] = values[block * 32 + row];
  }
  swapRound<16, 0x0000FFFF>(bits);
  swapRound<8, 0x00FF00FF>(bits);
  swapRound<4, 0x0F0F0F0F>(bits);
  swapRound<2, 0x33333333>(bits);
  swapRound<1, 0x55555555>(bits);
}

}  // namespace

void BitRankTest::countMatrices(std::span<const std::uint32_t> values) {
  // The 32 matrices side by side: matrices[row * 32 + bit] holds the bits of 64 successive
  // values, the first the lowest. Eight blocks of 32 values make four rows.
  alignas(64) std::array<std::uint64_t, kSize * kRank64Lanes> matrices;
  for (unsigned group = 0; group < kSize / 4; ++group) {
    std::uint32_t bits[32][kBlocks];
    transposeEightBlocks(values.data() + group * 32 * kBlocks, bits);
    for (unsigned pair = 0; pair < kBlocks / 2; ++pair) {
      const unsigned row = group * 4 + pair;
      for (unsigned bit = 0; bit < 32; ++bit) {
        matrices[row * kRank64Lanes + bit] =
            bits[bit][2 * pair] | std::uint64_t{bits[bit][2 * pair + 1]} << 32;
      }
    }
  }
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
