#pragma once
// Pieces that the battery's tests share: Pearson's statistic of cells with known chances, and
// the values of a run cut into whole units (a matrix, a sample) across blocks of any size.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace randtest {

// Pearson's chi-square, sum (count - n p)^2 / (n p), of `counts` whose chances are
// `probabilities` (which sum to 1); n is the sum of the counts.
double pearsonStatistic(std::span<const std::uint64_t> counts,
                        std::span<const double> probabilities);

// The values of a run in whole units of `unit` values: `add` hands each complete unit to the
// counting function, in order, and keeps the values of an unfinished unit for the next block.
class UnitCutter {
 public:
  explicit UnitCutter(std::size_t unit) : unit_(unit) { pending_.reserve(unit); }

  template <class CountUnit>
  void add(std::span<const std::uint32_t> values, CountUnit&& countUnit) {
    if (!pending_.empty()) {
      const std::size_t take = std::min(unit_ - pending_.size(), values.size());
      pending_.insert(pending_.end(), values.begin(), values.begin() + take);
      values = values.subspan(take);
      if (pending_.size() < unit_) return;
      countUnit(std::span<const std::uint32_t>(pending_));
      pending_.clear();
    }
    while (values.size() >= unit_) {
      countUnit(values.first(unit_));
      values = values.subspan(unit_);
    }
    pending_.assign(values.begin(), values.end());
  }
  void clear() { pending_.clear(); }

 private:
  std::size_t unit_;
  std::vector<std::uint32_t> pending_;
};

}  // namespace randtest

namespace randtest {

// The two tails of Pearson's statistic of three cells with chances `probabilities`, worked out
// exactly from the multinomial law of the counts rather than from the chi-square law, which
// for a cell of small chance and a few dozen counts overstates the upper tail far out
// (by 16 times at 10^-8 for the rank classes of 64 matrices). Each tail counts half the chance
// of the observed counts themselves (the mid-p), so that neither tail is 0 at the most likely
// counts.
struct ExactTails {
  double upper = 1;  // P(statistic > observed) + P(observed counts) / 2
  double lower = 0;  // P(statistic < observed) + P(observed counts) / 2
};
ExactTails threeCellTails(const std::array<std::uint64_t, 3>& counts,
                          const std::array<double, 3>& probabilities);

// Pearson's statistic of three cells, or while the counts are few (below kExactBelow in all)
// -2 ln of its exact upper tail: chi-square with two degrees of freedom either way, far into
// the tails. From 4,096 counts on, the chi-square law's upper tail is within 7% of the exact
// one at 10^-6 and within 26% at 10^-9 (16,384 counts: 2% and 6%), and the exact sum, which
// takes 1.6 ms there, would slow the display ticks.
inline constexpr std::uint64_t kExactBelow = 4096;
double threeCellStatistic(const std::array<std::uint64_t, 3>& counts,
                          const std::array<double, 3>& probabilities);

// An upper tail probability as the chi-square statistic of two degrees of freedom with that
// upper tail, -2 ln p, so that the verdict's reading of both chi-square tails gives back the
// exact tails. A p that underflows reads as a statistic far beyond any threshold.
double twoDegreeStatisticOf(double upperTail);

}  // namespace randtest
