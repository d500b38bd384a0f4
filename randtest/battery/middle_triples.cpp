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

constexpr std::size_t kChunk = 256;

// The cells of a chunk of values, nibble by nibble, worked out in vector registers before any
// is counted: values[-2] and values[-1] must be readable.
[[gnu::target_clones("avx2", "default")]] void cellsOfChunk(
    const std::uint32_t* values, std::size_t count, unsigned firstNibble,
    std::uint16_t (&cells)[MiddleTriplesTest::kNibbles][kChunk]) {
  for (unsigned nibble = 0; nibble < MiddleTriplesTest::kNibbles; ++nibble) {
    for (std::size_t i = 0; i < count; ++i) {
      cells[nibble][i] = static_cast<std::uint16_t>(
          cellOf(values[i - 2], values[i - 1], values[i], firstNibble + nibble));
    }
  }
}

}  // namespace

void MiddleTriplesTest::countStretch(std::span<const std::uint32_t> values) {
  std::uint16_t* counts = narrow_.data();
  std::uint32_t chunk[kChunk + 2];
  std::uint16_t cells[kNibbles][kChunk];
  chunk[0] = last_[0];
  chunk[1] = last_[1];
  while (!values.empty()) {
    const std::size_t count = std::min(kChunk, values.size());
    std::copy_n(values.data(), count, chunk + 2);
    cellsOfChunk(chunk + 2, count, firstNibble_, cells);
    for (unsigned nibble = 0; nibble < kNibbles; ++nibble) {
      std::uint16_t* table = counts + nibble * kCells;
      for (std::size_t i = 0; i < count; ++i) ++table[cells[nibble][i]];
    }
    chunk[0] = chunk[count];
    chunk[1] = chunk[count + 1];
    values = values.subspan(count);
  }
  last_[0] = chunk[0];
  last_[1] = chunk[1];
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
