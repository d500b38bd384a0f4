#include "word_rank.h"

#include <bit>
#include <cstring>

#include "binary_rank.h"
#include "decisive_evidence.h"

namespace randtest {

WordRankTest::WordRankTest(unsigned size, std::uint64_t minValues)
    : size_(size),
      minMatrices_(minValues / (size * size / 32)),
      probabilities_(rankClassProbabilities(size)),
      deepChance_(deepRankChance(size)),
      cutter_(unitValuesOf(size)) {}

void WordRankTest::add(std::span<const std::uint32_t> values) {
  cutter_.add(values, [this](std::span<const std::uint32_t> unit) { countMatrix(unit); });
}

void WordRankTest::countMatrix(std::span<const std::uint32_t> values) {
  if (size_ == 32) {
    // Eight matrices of 32 values side by side: row r of matrix m is value 32 m + r.
    alignas(64) std::array<std::uint32_t, 32 * kRank32Lanes> rows;
    for (unsigned matrix = 0; matrix < kRank32Lanes; ++matrix) {
      for (unsigned row = 0; row < 32; ++row) {
        rows[row * kRank32Lanes + matrix] = values[matrix * 32 + row];
      }
    }
    unsigned ranks[kRank32Lanes];
    binaryRanks32(rows.data(), ranks);
    for (unsigned rank : ranks) countRank(rank);
  } else {
    // Eight values to a row of four words, the first value in the low half of the first.
    // On a little-endian machine that is the values as they lie in memory.
    std::array<std::uint64_t, 256 * 4> rows;
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(rows.data(), values.data(), sizeof rows);
    countRank(binaryRank256(rows.data()));
  }
}

void WordRankTest::countRank(unsigned rank) {
  ++classes_[rankClassOf(rank, size_)];
  deep_ += rank + kDeepDeficiency <= size_;
}

void WordRankTest::clear() {
  classes_ = {};
  deep_ = 0;
  cutter_.clear();
}

std::optional<double> WordRankTest::statistic() const {
  const std::uint64_t matrices = classes_[0] + classes_[1] + classes_[2];
  std::optional<double> classes;
  if (matrices >= minMatrices_) classes = threeCellStatistic(classes_, probabilities_);
  return withDecisiveEvidence(classes, degreesOfFreedom(),
                              poissonUpperTail(deep_, static_cast<double>(matrices) * deepChance_));
}

void WordRankTest::merge(const BatteryTest& part) {
  const auto& other = static_cast<const WordRankTest&>(part);
  for (std::size_t cell = 0; cell < classes_.size(); ++cell) classes_[cell] += other.classes_[cell];
  deep_ += other.deep_;
}

}  // namespace randtest
