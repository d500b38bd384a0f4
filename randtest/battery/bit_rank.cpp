#include "bit_rank.h"

#include "binary_rank.h"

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

BitRankTest::BitRankTest() : probabilities_(rankClassProbabilities(kSize)), cutter_(kUnit) {}

void BitRankTest::add(std::span<const std::uint32_t> values) {
  cutter_.add(values, [this](std::span<const std::uint32_t> unit) { countMatrices(unit); });
}

void BitRankTest::countMatrices(std::span<const std::uint32_t> values) {
  // The 32 matrices side by side: matrices[row * 32 + bit] holds the bits of 64 successive
  // values, the first the lowest.
  alignas(64) std::array<std::uint64_t, kSize * kRank64Lanes> matrices;
  for (unsigned row = 0; row < kSize; ++row) {
    std::uint32_t low[32];
    std::uint32_t high[32];
    std::copy_n(values.data() + row * 64, 32, low);
    std::copy_n(values.data() + row * 64 + 32, 32, high);
    transposeBits32(low);
    transposeBits32(high);
    for (unsigned bit = 0; bit < 32; ++bit) {
      matrices[row * kRank64Lanes + bit] = low[bit] | std::uint64_t{high[bit]} << 32;
    }
  }
  unsigned ranks[kRank64Lanes];
  binaryRanks64(matrices.data(), ranks);
  for (unsigned bit = 0; bit < 32; ++bit) ++classes_[bit][rankClassOf(ranks[bit], kSize)];
}

void BitRankTest::clear() {
  classes_ = {};
  cutter_.clear();
}

std::optional<double> BitRankTest::statistic() const {
  const auto& first = classes_[0];
  if ((first[0] + first[1] + first[2]) * kUnit < kMinValues) return std::nullopt;
  double sum = 0;
  for (const auto& counts : classes_) {
    sum += threeCellStatistic(counts, probabilities_);
  }
  return sum;
}

void BitRankTest::merge(const BatteryTest& part) {
  const auto& other = static_cast<const BitRankTest&>(part);
  for (unsigned bit = 0; bit < 32; ++bit) {
    for (std::size_t cell = 0; cell < 3; ++cell) classes_[bit][cell] += other.classes_[bit][cell];
  }
}

}  // namespace randtest
