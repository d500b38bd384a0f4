/*
 * Counts overlapping words of letters drawn from successive values and turns the counts into a
 * serial statistic. Values may arrive in pieces of any size: the word in progress and the first
 * four values stay in the object between calls to add(). Counting goes into 16-bit cells, which
 * settle() empties into 64-bit ones before they can overflow. statistic() then corrects a copy of
 * the totals at both ends of the sequence, so more values can be added afterwards.
 */
#include "word_serial_test.h"

#include <algorithm>
#include <array>

#include "sequence_tests.h"

namespace randtest {
namespace {

// The cells of the ones test's words that can occur: five letters of three bits, each below 5.
// Only these are settled; the others never count.
constexpr std::array<std::uint16_t, 3125> makeOnesWords() {
  std::array<std::uint16_t, 3125> words{};
  for (unsigned index = 0; index < words.size(); ++index) {
    unsigned rest = index;
    unsigned word = 0;
    // The base 5 digits of the index become the letters: index 7 is 2 + 1 * 5 and gives 2 | 1 << 3
    // = 10.
    for (unsigned letter = 0; letter < 5; ++letter, rest /= 5) word |= (rest % 5) << (3 * letter);
    words[index] = static_cast<std::uint16_t>(word);
  }
  return words;
}
constexpr std::array<std::uint16_t, 3125> kOnesWords = makeOnesWords();

constexpr std::array<double, 16> kNibbleProbabilities = {
    1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16,
    1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16};

}  // namespace

// Both spans are kept as views, so the arrays behind them must outlive the test. Twelve bits of
// word make 4,096 cells, fifteen make 32,768.
WordSerialTest::WordSerialTest(WordTest test, std::uint64_t minValues, double degreesOfFreedom,
                               std::span<const double> letterProbabilities,
                               std::span<const std::uint16_t> countableCells)
    : test_(test),
      minValues_(minValues),
      degreesOfFreedom_(degreesOfFreedom),
      letterProbabilities_(letterProbabilities),
      countable_(countableCells),
      narrow_(std::size_t{1} << (wordShapeOf(test).letters * wordShapeOf(test).letterBits)),
      wide_(narrow_.size()) {}

// The degrees of freedom are the possible words less the possible words one letter shorter: 4,096
// - 256 = 3,840 here, and 3,125 - 625 = 2,500 for the ones.
HighTriplesTest::HighTriplesTest()
    : WordSerialTest(WordTest::HighTriples, kMinValues, 3840, kNibbleProbabilities) {}
LowTriplesTest::LowTriplesTest()
    : WordSerialTest(WordTest::LowTriples, kMinValues, 3840, kNibbleProbabilities) {}
OnesTest::OnesTest()
    : WordSerialTest(WordTest::Ones, kMinValues, 2500, kOnesClassProbabilities, kOnesWords) {}

void WordSerialTest::add(std::span<const std::uint32_t> values) {
  // Uses the count from before this call, so it must run before valueCount_ grows. After three
  // values, values[0] of the next call becomes firstValues_[3]. Four are enough to close words of
  // five letters.
  for (std::size_t first = valueCount_; first < 4 && first - valueCount_ < values.size(); ++first) {
    firstValues_[first] = values[first - valueCount_];
  }
  valueCount_ += values.size();
  // In stretches short enough for the narrow counters.
  while (!values.empty()) {
    // A value adds one word, so even 65,535 equal words fit a 16-bit cell. settle() resets
    // sinceSettled_ at the limit, so a stretch is never empty here.
    const std::size_t stretch = static_cast<std::size_t>(
        std::min<std::uint64_t>(values.size(), kSettleEvery - sinceSettled_));
    countWords(test_, values.first(stretch), word_, narrow_.data());
    values = values.subspan(stretch);
    sinceSettled_ += stretch;
    if (sinceSettled_ == kSettleEvery) settle();
  }
}

void WordSerialTest::clear() {
  valueCount_ = 0;
  word_ = 0;
  sinceSettled_ = 0;
  std::fill(std::begin(firstValues_), std::end(firstValues_), 0u);
  std::fill(narrow_.begin(), narrow_.end(), std::uint16_t{0});
  std::fill(wide_.begin(), wide_.end(), std::uint64_t{0});
}

void WordSerialTest::settle() const {
  auto settleCell = [this](std::size_t cell) {
    wide_[cell] += narrow_[cell];
    narrow_[cell] = 0;
  };
  if (countable_.empty()) {
    for (std::size_t cell = 0; cell < narrow_.size(); ++cell) settleCell(cell);
  } else {
    for (std::uint16_t cell : countable_) settleCell(cell);
  }
  sinceSettled_ = 0;
}

std::optional<double> WordSerialTest::statistic() const {
  if (valueCount_ < minValues_) return std::nullopt;
  settle();
  // The words read cyclically: the words that began before the first value are taken away, and
  // the last letters run on into the first ones.
  const WordShape shape = wordShapeOf(test_);
  // With three letters, first values a, b and last values y, z, the words 00a and 0ab go and yza
  // and zab come in. The total stays at one word per value, and no cell drops below zero because
  // the opening words were counted by add().
  std::vector<std::uint64_t> counts = wide_;
  std::uint32_t opening = 0;
  std::uint32_t closing = word_;
  for (unsigned first = 0; first + 1 < shape.letters; ++first) {
    const std::uint32_t letter = shape.letter(firstValues_[first]);
    opening = ((opening << shape.letterBits) | letter) & shape.mask();
    --counts[opening];
    closing = ((closing << shape.letterBits) | letter) & shape.mask();
    ++counts[closing];
  }
  return serialStatistic(counts, shape.letterBits, shape.letters, letterProbabilities_);
}

}  // namespace randtest
