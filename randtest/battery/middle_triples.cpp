#include "middle_triples.h"

#include <algorithm>

#include "sequence_tests.h"

namespace randtest {
namespace {

constexpr std::array<double, 16> kNibbleChances = {
    1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16,
    1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16};

// The cell of nibble `nibble` (0 for bits 0-3) of the values a, b and c, a the earliest.
inline unsigned cellOf(std::uint32_t a, std::uint32_t b, std::uint32_t c, unsigned nibble) {
  const unsigned shift = 4 * nibble;
  return (((a >> shift) & 15) << 8) | (((b >> shift) & 15) << 4) | ((c >> shift) & 15);
}

}  // namespace

MiddleTriplesTest::MiddleTriplesTest(unsigned firstNibble)
    : firstNibble_(firstNibble), narrow_(kNibbles * kCells), wide_(kNibbles * kCells) {}

void MiddleTriplesTest::clear() {
  count_ = 0;
  sinceSettled_ = 0;
  std::fill(narrow_.begin(), narrow_.end(), 0);
  std::fill(wide_.begin(), wide_.end(), 0);
}

void MiddleTriplesTest::add(std::span<const std::uint32_t> values) {
  // The first two values start no triple of their own until the end closes the circle.
  while (count_ < 2 && !values.empty()) {
    first_[count_] = values[0];
    last_[0] = last_[1];
    last_[1] = values[0];
    ++count_;
    values = values.subspan(1);
  }
  while (!values.empty()) {
    const std::size_t stretch = static_cast<std::size_t>(
        std::min<std::uint64_t>(values.size(), kSettleEvery - sinceSettled_));
    countStretch(values.first(stretch));
    values = values.subspan(stretch);
    sinceSettled_ += stretch;
    count_ += stretch;
    if (sinceSettled_ == kSettleEvery) settle();
  }
}

namespace {

constexpr std::size_t kChunk = 512;

// The cells of nibble `kNibble` of the triples ending at values[0] to values[count - 1]:
// values[-2] and values[-1] must be readable.
template <unsigned kNibble>
[[gnu::always_inline]] inline void cellsOfNibble(const std::uint32_t* values, std::size_t count,
                                                 std::uint16_t* cells) {
  for (std::size_t i = 0; i < count; ++i) {
    cells[i] = static_cast<std::uint16_t>(cellOf(values[i - 2], values[i - 1], values[i], kNibble));
  }
}

// The triples of the three nibbles from `kFirstNibble` on, ending at values[0] to
// values[count - 1], counted into three tables of cells side by side; values[-2] and values[-1]
// must be readable. The cells of a chunk are worked out in vector registers before any is
// counted, and the three tables are counted in one loop, so that a store to one does not hold
// up the others.
template <unsigned kFirstNibble>
[[gnu::always_inline]] inline void countTriples(const std::uint32_t* values, std::size_t count,
                                                std::uint16_t* counts) {
  constexpr std::size_t kCells = MiddleTriplesTest::kCells;
  alignas(32) std::uint16_t cells[MiddleTriplesTest::kNibbles][kChunk];
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t chunk = std::min(kChunk, count - done);
    const std::uint32_t* chunkValues = values + done;
    cellsOfNibble<kFirstNibble>(chunkValues, chunk, cells[0]);
    cellsOfNibble<kFirstNibble + 1>(chunkValues, chunk, cells[1]);
    cellsOfNibble<kFirstNibble + 2>(chunkValues, chunk, cells[2]);
#pragma GCC unroll 4
    for (std::size_t i = 0; i < chunk; ++i) {
      ++counts[cells[0][i]];
      ++counts[kCells + cells[1][i]];
      ++counts[2 * kCells + cells[2][i]];
    }
  }
}

[[gnu::target_clones("avx2", "default")]] void countTriplesFromNibble1(
    const std::uint32_t* values, std::size_t count, std::uint16_t* counts) {
  countTriples<1>(values, count, counts);
}

[[gnu::target_clones("avx2", "default")]] void countTriplesFromNibble4(
    const std::uint32_t* values, std::size_t count, std::uint16_t* counts) {
  countTriples<4>(values, count, counts);
}

}  // namespace

void countMiddleTriples(const std::uint32_t* values, std::size_t count, unsigned firstNibble,
                        std::uint16_t* counts) {
  if (firstNibble == 1) return countTriplesFromNibble1(values, count, counts);
  if (firstNibble == 4) return countTriplesFromNibble4(values, count, counts);
  countMiddleTriplesOneByOne(values, count, firstNibble, counts);
}

void countMiddleTriplesOneByOne(const std::uint32_t* values, std::size_t count,
                                unsigned firstNibble, std::uint16_t* counts) {
  for (std::size_t i = 0; i < count; ++i) {
    for (unsigned nibble = 0; nibble < MiddleTriplesTest::kNibbles; ++nibble) {
      ++counts[nibble * MiddleTriplesTest::kCells +
               cellOf(values[i - 2], values[i - 1], values[i], firstNibble + nibble)];
    }
  }
}

void MiddleTriplesTest::countStretch(std::span<const std::uint32_t> values) {
  // The triples that end at the first two values begin in the values before them.
  const std::size_t lead = std::min<std::size_t>(2, values.size());
  std::uint32_t joined[4] = {last_[0], last_[1]};
  std::copy_n(values.data(), lead, joined + 2);
  countMiddleTriplesOneByOne(joined + 2, lead, firstNibble_, narrow_.data());
  if (values.size() > 2) countMiddleTriples(values.data() + 2, values.size() - 2, firstNibble_, narrow_.data());
  const std::uint32_t* end = values.size() >= 2 ? values.data() + values.size() : joined + 2 + lead;
  last_[0] = end[-2];
  last_[1] = end[-1];
}

void MiddleTriplesTest::settle() {
  for (std::size_t cell = 0; cell < narrow_.size(); ++cell) {
    wide_[cell] += narrow_[cell];
    narrow_[cell] = 0;
  }
  sinceSettled_ = 0;
}

std::vector<std::uint64_t> MiddleTriplesTest::cyclicCounts(unsigned nibble) const {
  std::vector<std::uint64_t> counts(kCells);
  for (unsigned cell = 0; cell < kCells; ++cell) {
    counts[cell] = wide_[nibble * kCells + cell] + narrow_[nibble * kCells + cell];
  }
  if (count_ >= 2) {
    // The two triples that run on from the last values into the first ones.
    ++counts[cellOf(last_[0], last_[1], first_[0], firstNibble_ + nibble)];
    ++counts[cellOf(last_[1], first_[0], first_[1], firstNibble_ + nibble)];
  }
  return counts;
}

std::optional<double> MiddleTriplesTest::statistic() const {
  if (count_ < kMinValues) return std::nullopt;
  double sum = 0;
  for (unsigned nibble = 0; nibble < kNibbles; ++nibble) {
    sum += serialStatistic(cyclicCounts(nibble), 4, 3, kNibbleChances);
  }
  return sum;
}

}  // namespace randtest
