/*
 * Turns each run of 2^20 values into 2^17 numbers of 48 bits, sorts them, and adds the count of
 * equal neighbouring spacings to a running total. Values pass from add through the cutter to
 * countSample, which packs them and calls repeatedSpacings; that sorts twice with radixSort48.
 * Only the totals of samples and repeats feed the statistic, so merge just adds them, and the
 * vectors are scratch space rewritten for each sample.
 */
#include "birthday_spacings.h"

#include <boost/math/distributions/poisson.hpp>
#include <vector>

#include "quiet_math_policy.h"

namespace randtest {
namespace {

// Least significant digit first, 12 bits at a time: four passes sort numbers below 2^48. The
// counts of every pass come from one read of the keys, since a key's digit in one pass does not
// depend on the passes before; a pass whose digits are all the same leaves the order as it is.
void radixSort48(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare) {
  constexpr unsigned kDigitBits = 12;
  constexpr unsigned kPasses = 4;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  spare.resize(keys.size());
  std::vector<std::uint32_t> starts(kPasses * kDigits, 0);
  for (std::uint64_t key : keys) {
    for (unsigned pass = 0; pass < kPasses; ++pass) {
      ++starts[pass * kDigits + ((key >> (pass * kDigitBits)) & (kDigits - 1))];
    }
  }
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    std::uint32_t* passStarts = starts.data() + pass * kDigits;
    const unsigned shift = pass * kDigitBits;
    if (!keys.empty() && passStarts[(keys[0] >> shift) & (kDigits - 1)] == keys.size()) continue;
    std::uint32_t sum = 0;
    for (std::size_t digit = 0; digit < kDigits; ++digit) {
      const std::uint32_t count = passStarts[digit];
      // Counts become first positions: 2, 0, 3 turn into 0, 2, 2.
      passStarts[digit] = sum;
      sum += count;
    }
    // Keys are placed in their present order, so equal digits keep the order of the earlier
    // passes; without that the lower digits' sorting would be lost.
    for (std::uint64_t key : keys) spare[passStarts[(key >> shift) & (kDigits - 1)]++] = key;
    keys.swap(spare);
  }
}

}  // namespace

std::uint64_t repeatedSpacings(std::span<std::uint64_t> days) {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint64_t> spare;
  return repeatedSpacings(days, keys, spare);
}

std::uint64_t repeatedSpacings(std::span<std::uint64_t> days, std::vector<std::uint64_t>& keys,
                               std::vector<std::uint64_t>& spare) {
  keys.assign(days.begin(), days.end());
  radixSort48(keys, spare);
  std::copy(keys.begin(), keys.end(), days.begin());
  std::uint64_t previous = 0;
  // Days 3, 5, 5, 9, 11 give spacings 3, 2, 0, 4, 2, sorted 0, 2, 2, 3, 4: one repeat. A spacing
  // found three times counts twice. Since the days ascend, no difference wraps and each stays
  // below 2^48, as the second sort needs.
  for (std::uint64_t& day : keys) {
    const std::uint64_t spacing = day - previous;
    previous = day;
    day = spacing;
  }
  radixSort48(keys, spare);
  std::uint64_t repeats = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) repeats += keys[i] == keys[i - 1];
  return repeats;
}

void BirthdaySpacingsTest::add(std::span<const std::uint32_t> values) {
  cutter_.add(values, [this](std::span<const std::uint32_t> unit) { countSample(unit); });
}

void BirthdaySpacingsTest::countSample(std::span<const std::uint32_t> values) {
  constexpr std::uint32_t kMask = (1u << kBitsPerValue) - 1;
  std::vector<std::uint64_t>& days = days_;
  days.resize(kDays);
  for (std::size_t day = 0; day < kDays; ++day) {
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < kValuesPerDay; ++i) {
      // The first value ends up in the highest bits; 8 values of 6 bits fill exactly the 48 bits
      // the sort covers.
      bits = (bits << kBitsPerValue) | (values[day * kValuesPerDay + i] & kMask);
    }
    days[day] = bits;
  }
  repeats_ += repeatedSpacings(days, keys_, spare_);
  ++samples_;
}

void BirthdaySpacingsTest::clear() {
  samples_ = 0;
  repeats_ = 0;
  cutter_.clear();
}

std::optional<double> BirthdaySpacingsTest::statistic() const {
  // Also keeps a zero mean from reaching the Poisson law.
  if (samples_ * kUnit < kMinValues) return std::nullopt;
  const boost::math::poisson_distribution<double, QuietMath> law(kMeanPerSample *
                                                                 static_cast<double>(samples_));
  const double count = static_cast<double>(repeats_);
  // P(X > count) + P(X = count) / 2.
  const double above = boost::math::cdf(boost::math::complement(law, count));
  const double upper = above + boost::math::pdf(law, count) / 2;
  return twoDegreeStatisticOf(upper);
}

void BirthdaySpacingsTest::merge(const BatteryTest& part) {
  const auto& other = static_cast<const BirthdaySpacingsTest&>(part);
  samples_ += other.samples_;
  repeats_ += other.repeats_;
}

}  // namespace randtest
