#include "repeat_gaps.h"

#include <algorithm>
#include <cmath>

#include "cell_statistics.h"

namespace randtest {
namespace {

// Before the first values every half reads as last seen just beyond the longest distance.
constexpr std::uint32_t kNeverSeen = 0u - RepeatGapsTest::kLongest - 1;

using ClassSets = std::array<std::array<std::uint64_t, RepeatGapsTest::kClasses>, 4>;

// The distance of each value's half back to its last place, counted into its class. Every
// figure of the loop is local, so that no store to the counts makes the compiler read the
// others again, and the class is clamped without a branch.
void countStretch(std::span<const std::uint32_t> values, std::uint32_t position,
                  std::uint32_t* last, unsigned shift, ClassSets& classes) {
  std::size_t set = 0;
  for (std::uint32_t value : values) {
    const std::uint32_t half = (value >> shift) & 0xFFFF;
    const std::uint32_t distance = position - last[half];
    last[half] = position++;
    const std::uint32_t beyond = std::min(distance - 1, RepeatGapsTest::kLongest);
    ++classes[set++ & 3][beyond / RepeatGapsTest::kClassWidth];
  }
}

}  // namespace

RepeatGapsTest::RepeatGapsTest(unsigned shift) : shift_(shift), lastSeen_(65536, kNeverSeen) {}

void RepeatGapsTest::clear() {
  count_ = 0;
  std::fill(lastSeen_.begin(), lastSeen_.end(), kNeverSeen);
  classes_ = {};
}

void RepeatGapsTest::add(std::span<const std::uint32_t> values) {
  std::uint32_t* last = lastSeen_.data();
  while (!values.empty()) {
    // Up to the next refresh, and through the values before counting starts on their own.
    std::uint64_t room = kRefreshEvery - count_ % kRefreshEvery;
    const bool warming = count_ < kLongest;
    if (warming) room = std::min<std::uint64_t>(room, kLongest - count_);
    const std::size_t stretch = static_cast<std::size_t>(std::min<std::uint64_t>(room, values.size()));
    auto position = static_cast<std::uint32_t>(count_);
    if (warming) {
      for (std::uint32_t value : values.first(stretch)) last[(value >> shift_) & 0xFFFF] = position++;
    } else {
      countStretch(values.first(stretch), position, last, shift_, classes_);
    }
    values = values.subspan(stretch);
    count_ += stretch;
    if (count_ % kRefreshEvery == 0) refresh();
  }
}

// A half not seen for more than the longest distance is marked as seen just beyond it, so that
// its distance never comes round again within 32 bits.
void RepeatGapsTest::refresh() {
  const auto position = static_cast<std::uint32_t>(count_);
  for (std::uint32_t& last : lastSeen_) {
    if (position - last > kLongest) last = position - kLongest - 1;
  }
}

std::array<std::uint64_t, RepeatGapsTest::kClasses> RepeatGapsTest::classCounts() const {
  std::array<std::uint64_t, kClasses> sum{};
  for (const auto& set : classes_) {
    for (unsigned k = 0; k < kClasses; ++k) sum[k] += set[k];
  }
  return sum;
}

// P(d - 1 >= m) = (1 - p)^m, and each class the difference of two such tails.
std::array<double, RepeatGapsTest::kClasses> RepeatGapsTest::classChances() {
  std::array<double, kClasses> chances{};
  const double logStay = std::log1p(-1.0 / 65536);
  for (unsigned k = 0; k + 1 < kClasses; ++k) {
    chances[k] = std::exp(logStay * k * kClassWidth) * -std::expm1(logStay * kClassWidth);
  }
  chances[kClasses - 1] = std::exp(logStay * kLongest);
  return chances;
}

std::optional<double> RepeatGapsTest::statistic() const {
  if (count_ < kMinValues) return std::nullopt;
  static const std::array<double, kClasses> chances = classChances();
  const auto counts = classCounts();
  return pearsonStatistic(counts, chances);
}

}  // namespace randtest
