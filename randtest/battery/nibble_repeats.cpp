#include "nibble_repeats.h"

#include <algorithm>
#include <cmath>

namespace randtest {
namespace {

constexpr unsigned kLanes = 16;
// Each nibble of a lane's 32-bit counter takes 15 marks before it spills into bytes, and each
// byte 17 spills (255 marks) before it spills into the wide counts.
constexpr unsigned kMarksPerNibble = 15;
constexpr unsigned kSpillsPerByte = 17;
constexpr std::size_t kStretch = std::size_t{kLanes} * kMarksPerNibble * kSpillsPerByte;  // 4,080

// A 1 in the lowest bit of each zero nibble of x.
inline std::uint32_t zeroNibbles(std::uint32_t x) {
  x |= x >> 1;
  x |= x >> 2;
  return ~x & 0x11111111u;
}

// The zero nibbles of values[i] xor values[i - lag] over a stretch of kStretch values, each
// nibble counted into `repeats`. values[-lag] must be readable.
[[gnu::target_clones("avx512f", "avx2", "default")]] void countStretch(
    const std::uint32_t* values, unsigned lag, std::uint64_t* repeats) {
  std::uint32_t low[kLanes] = {};   // bytes: nibbles 0, 2, 4, 6
  std::uint32_t high[kLanes] = {};  // bytes: nibbles 1, 3, 5, 7
  for (unsigned spill = 0; spill < kSpillsPerByte; ++spill) {
    std::uint32_t marks[kLanes] = {};
    const std::uint32_t* block = values + spill * kLanes * kMarksPerNibble;
    for (unsigned step = 0; step < kMarksPerNibble; ++step) {
      for (unsigned lane = 0; lane < kLanes; ++lane) {
        const std::size_t i = step * kLanes + lane;
        marks[lane] += zeroNibbles(block[i] ^ block[i - lag]);
      }
    }
    for (unsigned lane = 0; lane < kLanes; ++lane) {
      low[lane] += marks[lane] & 0x0F0F0F0Fu;
      high[lane] += (marks[lane] >> 4) & 0x0F0F0F0Fu;
    }
  }
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    for (unsigned byte = 0; byte < 4; ++byte) {
      repeats[2 * byte] += (low[lane] >> (8 * byte)) & 0xFF;
      repeats[2 * byte + 1] += (high[lane] >> (8 * byte)) & 0xFF;
    }
  }
}

}  // namespace

void NibbleRepeatsTest::clear() {
  *this = NibbleRepeatsTest();
}

void NibbleRepeatsTest::add(std::span<const std::uint32_t> values) {
  // The values of the call behind the last values of the calls before, so that every lag can
  // read back.
  std::uint32_t buffer[kLags + kStretch];
  while (!values.empty()) {
    const std::size_t count = std::min(kStretch, values.size());
    std::copy(history_.begin(), history_.end(), buffer);
    std::copy_n(values.data(), count, buffer + kLags);
    const std::uint32_t* stretch = buffer + kLags;
    for (unsigned lag = 1; lag <= kLags; ++lag) {
      auto& counts = repeats_[lag - 1];
      // Values with fewer than `lag` before them in the run have no pair at that lag.
      const std::size_t first =
          count_ >= lag ? 0 : std::min<std::size_t>(count, static_cast<std::size_t>(lag - count_));
      if (first == 0 && count == kStretch) {
        countStretch(stretch, lag, counts.data());
        continue;
      }
      for (std::size_t i = first; i < count; ++i) {
        const std::uint32_t zeros = zeroNibbles(stretch[i] ^ stretch[i - lag]);
        for (unsigned nibble = 0; nibble < kNibbles; ++nibble) counts[nibble] += (zeros >> (4 * nibble)) & 1;
      }
    }
    std::copy_n(buffer + count, kLags, history_.begin());
    count_ += count;
    values = values.subspan(count);
  }
}

std::uint64_t NibbleRepeatsTest::repeats(unsigned lag, unsigned nibble) const {
  return repeats_[lag - 1][nibble];
}

std::optional<double> NibbleRepeatsTest::statistic() const {
  if (count_ < kMinValues) return std::nullopt;
  double sum = 0;
  for (unsigned lag = 1; lag <= kLags; ++lag) {
    const double pairs = static_cast<double>(count_ - lag);
    const double expected = pairs / 16;
    const double variance = pairs * 15 / 256;
    for (std::uint64_t count : repeats_[lag - 1]) {
      const double deviation = static_cast<double>(count) - expected;
      sum += deviation * deviation / variance;
    }
  }
  return sum;
}

}  // namespace randtest
