#include "repeat_gaps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cell_statistics.h"
#include "decisive_evidence.h"

namespace randtest {
namespace {

// Before the first values every half reads as last seen just beyond the longest distance.
constexpr std::uint32_t kNeverSeen = 0u - RepeatGapsTest::kLongest - 1;

// The counters, in one array so that each value costs one increment: first the distances up
// to kExactDistances on their own (these make the first two classes too), then the further
// classes in four sets taken in turn, so that runs of one class do not wait on each other, then
// eight spares, taken in turn, for the longer distances while warming.
constexpr std::uint32_t kExact = RepeatGapsTest::kExactDistances;
constexpr std::uint32_t kClassSets = 4;
// Class k's sets start at kClassCellBase + 4 k, from class 2 on right after the distances on
// their own: classes 0 and 1 are never stored there.
constexpr std::uint32_t kClassCellBase = kExact - kExact / RepeatGapsTest::kClassWidth * kClassSets;
constexpr std::uint32_t kSpareCell = kClassCellBase + RepeatGapsTest::kClasses * kClassSets;
constexpr std::uint32_t kCells = kSpareCell + 8;
static_assert(kExact % RepeatGapsTest::kClassWidth == 0);
static_assert(RepeatGapsTest::kClassWidth == 1u << 11);

// The cell of each distance of a chunk: the distance itself up to kExactDistances, its class
// beyond (while warming, a spare), the sets and spares taken in turn. Without a branch, so that
// the loop fills vector registers.
template <bool kWarming>
[[gnu::target_clones("avx2", "default")]] void cellsOf(const std::uint32_t* beyond,
                                                       std::uint32_t* cell, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    // beyond / 2048 clamped to the last class, kLongest / 2048.
    const std::uint32_t wide = std::min(beyond[i] >> 11, RepeatGapsTest::kClasses - 1);
    const std::uint32_t far =
        kWarming ? kSpareCell + (i & 7) : kClassCellBase + wide * kClassSets + (i & 3);
    cell[i] = beyond[i] < kExact ? beyond[i] : far;
  }
}

// The distance of each value's half back to its last place, counted on its own up to
// kExactDistances and into its class beyond (while warming, beyond into a spare). In chunks, in
// three passes: the distances, which must go in order, with as little as possible in their
// loop; the cells, in vector registers; the increments.
template <bool kWarming>
void countStretch(std::span<const std::uint32_t> values, std::uint32_t position,
                  std::uint32_t* last, unsigned shift, std::uint64_t* cells) {
  constexpr std::uint32_t kChunk = 1024;
  alignas(32) std::uint32_t beyond[kChunk];
  alignas(32) std::uint32_t cell[kChunk];
  while (!values.empty()) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(kChunk, values.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t half = (values[i] >> shift) & 0xFFFF;
      beyond[i] = position - last[half] - 1;
      last[half] = position++;
    }
    cellsOf<kWarming>(beyond, cell, count);
    for (std::uint32_t i = 0; i < count; ++i) ++cells[cell[i]];
    values = values.subspan(count);
  }
}

// The sum of the distances counted on their own that fall in the first two classes.
std::array<std::uint64_t, 2> shortClassesOf(const std::vector<std::uint64_t>& cells) {
  std::array<std::uint64_t, 2> sums{};
  for (std::uint32_t beyond = 0; beyond < kExact; ++beyond) {
    sums[beyond / RepeatGapsTest::kClassWidth] += cells[beyond];
  }
  return sums;
}

}  // namespace

RepeatGapsTest::RepeatGapsTest(unsigned shift)
    : shift_(shift), lastSeen_(65536, kNeverSeen), cells_(kCells, 0) {}

void RepeatGapsTest::clear() {
  count_ = 0;
  std::fill(lastSeen_.begin(), lastSeen_.end(), kNeverSeen);
  std::fill(cells_.begin(), cells_.end(), 0);
  warmShortClasses_ = {};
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
      countStretch<true>(values.first(stretch), position, last, shift_, cells_.data());
    } else {
      countStretch<false>(values.first(stretch), position, last, shift_, cells_.data());
    }
    values = values.subspan(stretch);
    count_ += stretch;
    // The classes count from here on: the short distances so far are not theirs.
    if (warming && count_ == kLongest) warmShortClasses_ = shortClassesOf(cells_);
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
  if (count_ < kLongest) return sum;
  const auto shortClasses = shortClassesOf(cells_);
  for (unsigned k = 0; k < kClasses; ++k) {
    if (k < 2) {
      sum[k] = shortClasses[k] - warmShortClasses_[k];
      continue;
    }
    for (std::uint32_t set = 0; set < kClassSets; ++set)
      sum[k] += cells_[kClassCellBase + k * kClassSets + set];
  }
  return sum;
}

std::span<const std::uint64_t> RepeatGapsTest::exactCounts() const {
  return std::span(cells_).first(kExactDistances);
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

// Distance d can end at each of the count_ - d latest values, each time with chance
// p (1 - p)^(d - 1): its count is about Poisson with that mean, which falls as d grows. Of the
// distances that came equally often, the longest is the least likely, and of two, the one
// that came more often and is longer; so only the distances longer than every distance that
// came more often need their tail worked out, a few of them.
double RepeatGapsTest::exactDistancesTail() const {
  const double logStay = std::log1p(-1.0 / 65536);
  auto meanOf = [&](std::uint32_t distance) {
    return static_cast<double>(count_ - distance) / 65536 * std::exp(logStay * (distance - 1));
  };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> seen;  // count, distance
  for (std::uint32_t d = 1; d <= kExactDistances && d < count_; ++d) {
    if (cells_[d - 1] > 1) seen.emplace_back(cells_[d - 1], d);
  }
  if (seen.empty()) return 1;
  std::sort(seen.begin(), seen.end(), std::greater<>());
  double least = 1;
  std::uint32_t longest = 0;
  for (const auto& [count, distance] : seen) {
    if (distance <= longest) continue;
    longest = distance;
    least = std::min(least, poissonUpperTail(count, meanOf(distance)));
  }
  const double distances =
      static_cast<double>(std::min<std::uint64_t>(kExactDistances, count_ - 1));
  return -std::expm1(distances * std::log1p(-least));
}

std::optional<double> RepeatGapsTest::statistic() const {
  std::optional<double> classes;
  if (count_ >= kMinValues) {
    static const std::array<double, kClasses> chances = classChances();
    classes = pearsonStatistic(classCounts(), chances);
  }
  return withDecisiveEvidence(classes, degreesOfFreedom(), exactDistancesTail());
}

}  // namespace randtest
