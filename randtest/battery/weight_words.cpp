#include "weight_words.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "decisive_evidence.h"
#include "sequence_tests.h"

namespace randtest {
namespace {

constexpr std::array<std::uint8_t, 33> makeClassOfWeight() {
  std::array<std::uint8_t, 33> classes{};
  for (unsigned weight = 0; weight <= 32; ++weight) {
    classes[weight] = weight <= 13 ? 0 : weight <= 15 ? 1 : weight == 16 ? 2 : weight <= 18 ? 3 : 4;
  }
  return classes;
}
constexpr std::array<std::uint8_t, 33> kClassOfWeight = makeClassOfWeight();

constexpr std::uint32_t kWordMask = WeightWordsTest::kCells - 1;

// Counts the words of `values` into `cells`, from the letters in `word`; returns the last word.
// With the processor's population count where it has one.
[[gnu::target_clones("popcnt", "default")]] std::uint32_t countWords(
    std::span<const std::uint32_t> values, std::uint32_t word, std::uint16_t* cells) {
  for (std::uint32_t value : values) {
    word = ((word << WeightWordsTest::kLetterBits) | kClassOfWeight[std::popcount(value)]) &
           kWordMask;
    ++cells[word];
  }
  return word;
}

}  // namespace

unsigned weightClassOf(std::uint32_t value) {
  return kClassOfWeight[std::popcount(value)];
}

std::array<double, kWeightClasses> weightClassChances() {
  std::array<double, kWeightClasses> chances{};
  double binomial = 1;  // C(32, weight)
  for (unsigned weight = 0; weight <= 32; ++weight) {
    chances[kClassOfWeight[weight]] += std::ldexp(binomial, -32);
    binomial = binomial * (32 - weight) / (weight + 1);
  }
  return chances;
}

WeightWordsTest::WeightWordsTest() : narrow_(kCells), wide_(kCells) {}

void WeightWordsTest::clear() {
  *this = WeightWordsTest();
}

void WeightWordsTest::add(std::span<const std::uint32_t> values) {
  // The first three values make no word until the end closes the circle.
  while (count_ < kLetters - 1 && !values.empty()) {
    const unsigned letter = weightClassOf(values[0]);
    firstLetters_ = (firstLetters_ << kLetterBits) | letter;
    word_ = (word_ << kLetterBits) | letter;
    ++count_;
    values = values.subspan(1);
  }
  while (!values.empty()) {
    const std::size_t stretch = static_cast<std::size_t>(
        std::min<std::uint64_t>(values.size(), kSettleEvery - sinceSettled_));
    word_ = countWords(values.first(stretch), word_, narrow_.data());
    values = values.subspan(stretch);
    sinceSettled_ += stretch;
    count_ += stretch;
    if (sinceSettled_ == kSettleEvery) settle();
  }
}

void WeightWordsTest::settle() {
  for (std::size_t cell = 0; cell < kCells; ++cell) {
    wide_[cell] += narrow_[cell];
    narrow_[cell] = 0;
  }
  sinceSettled_ = 0;
}

std::vector<std::uint64_t> WeightWordsTest::cyclicCounts() const {
  std::vector<std::uint64_t> counts(kCells);
  for (std::size_t cell = 0; cell < kCells; ++cell) counts[cell] = wide_[cell] + narrow_[cell];
  if (count_ >= kLetters - 1) {
    // The words that run on from the last letters into the first ones.
    std::uint32_t word = word_;
    for (unsigned first = kLetters - 1; first-- > 0;) {
      const std::uint32_t letter = (firstLetters_ >> (first * kLetterBits)) & 7;
      word = ((word << kLetterBits) | letter) & kWordMask;
      ++counts[word];
    }
  }
  return counts;
}

std::optional<double> WeightWordsTest::statistic() const {
  if (count_ < kMinValues) return std::nullopt;
  const auto chances = weightClassChances();
  const std::vector<std::uint64_t> words = cyclicCounts();
  if (count_ >= kWordsMinValues) return serialStatistic(words, kLetterBits, kLetters, chances);
  // The words of four read cyclically, summed over their last two letters, are the pairs read
  // cyclically.
  std::vector<std::uint64_t> pairs(1u << (2 * kLetterBits));
  for (std::size_t word = 0; word < words.size(); ++word)
    pairs[word >> (2 * kLetterBits)] += words[word];
  const double pairStatistic = serialStatistic(pairs, kLetterBits, 2, chances);
  return restatedStatistic(pairStatistic, kWeightClasses * kWeightClasses - kWeightClasses,
                           degreesOfFreedom());
}

}  // namespace randtest
