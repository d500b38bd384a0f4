#include "ones_windows.h"

#include <algorithm>
#include <bit>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>

#include "quiet_math_policy.h"

namespace randtest {
namespace {

// The ones of whole blocks of values; `values` holds a multiple of the block.
[[gnu::target_clones("popcnt", "default")]] void onesOfBlocks(
    std::span<const std::uint32_t> values, std::uint64_t* ones) {
  for (std::size_t block = 0; block * OnesWindowsTest::kBlockValues < values.size(); ++block) {
    unsigned sum = 0;
    for (unsigned i = 0; i < OnesWindowsTest::kBlockValues; ++i) {
      sum += static_cast<unsigned>(std::popcount(values[block * OnesWindowsTest::kBlockValues + i]));
    }
    ones[block] = sum;
  }
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                          : a + b;
}

// The standard normal whose tail is that of `sum` under chi-square with `windows` degrees of
// freedom: below the mean as a negative number, above as a positive one. A tail too small for
// a double reads as 38 standard deviations.
double normalOfLevel(double sum, double windows) {
  const boost::math::chi_squared_distribution<double, QuietMath> law(windows);
  const boost::math::normal_distribution<double, QuietMath> normal;
  const double upper = boost::math::cdf(boost::math::complement(law, sum));
  const double lower = boost::math::cdf(law, sum);
  constexpr double kFar = 38;
  if (upper < lower) {
    return upper > 0 ? boost::math::quantile(boost::math::complement(normal, upper)) : kFar;
  }
  return lower > 0 ? boost::math::quantile(normal, lower) : -kFar;
}

}  // namespace

void OnesWindowsTest::clear() {
  *this = OnesWindowsTest();
}

void OnesWindowsTest::add(std::span<const std::uint32_t> values) {
  while (blockFill_ != 0 && !values.empty()) {
    blockOnes_ += static_cast<unsigned>(std::popcount(values[0]));
    values = values.subspan(1);
    if (++blockFill_ == kBlockValues) {
      addBlock(blockOnes_);
      blockOnes_ = 0;
      blockFill_ = 0;
    }
  }
  constexpr std::size_t kChunkBlocks = 512;
  std::uint64_t ones[kChunkBlocks];
  while (values.size() >= kBlockValues) {
    const std::size_t blocks = std::min(kChunkBlocks, values.size() / kBlockValues);
    onesOfBlocks(values.first(blocks * kBlockValues), ones);
    for (std::size_t block = 0; block < blocks; ++block) addBlock(ones[block]);
    values = values.subspan(blocks * kBlockValues);
  }
  for (std::uint32_t value : values) blockOnes_ += static_cast<unsigned>(std::popcount(value));
  blockFill_ += static_cast<unsigned>(values.size());
}

// As a binary counter of the blocks: a left half waits at its level; a right half closes the
// window and carries the window's ones up as a half of the next level.
void OnesWindowsTest::addBlock(std::uint64_t ones) {
  std::uint64_t carry = ones;
  for (unsigned level = 0; level < kLevels; ++level) {
    if (((blocks_ >> level) & 1) == 0) {
      leftHalf_[level] = carry;
      break;
    }
    const std::uint64_t left = leftHalf_[level];
    const std::uint64_t difference = left > carry ? left - carry : carry - left;
    squares_[level] = saturatingAdd(squares_[level], difference * difference);
    ++windows_[level];
    carry += left;
  }
  ++blocks_;
}

std::optional<double> OnesWindowsTest::statistic() const {
  if (windows_[kLevels - 1] == 0) return std::nullopt;
  double sum = 0;
  for (unsigned level = 0; level < kLevels; ++level) {
    // The difference of two halves of 2^level blocks of 256 bits each has variance
    // 2 * 2^level * 256 / 4.
    const double variance = std::ldexp(128.0, static_cast<int>(level));
    const double z = normalOfLevel(static_cast<double>(squares_[level]) / variance,
                                   static_cast<double>(windows_[level]));
    sum += z * z;
  }
  return sum;
}

}  // namespace randtest
