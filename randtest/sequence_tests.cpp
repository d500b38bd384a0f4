/*
 * Tallies five tests over one stream of 32-bit values and turns the tallies into chi-square-like
 * statistics. Values come in through addPart, which sends the same stream to one test at a time,
 * and each test carries its own unfinished word, block or last value from call to call. The word
 * tests count into narrow counters that are settled into wide ones before they can overflow.
 * statistics settles what is left, closes the words into a ring and scores each test that has
 * enough values.
 */
#include "sequence_tests.h"

#include <algorithm>
#include <bit>

#include "randomness_verdict.h"

namespace randtest {
namespace {

// The cells of the ones test's words that can occur: five letters of three bits, each below 5.
// Only these are settled; the others never count.
constexpr std::array<std::uint16_t, 3125> makeOnesWords() {
  // The index is written in base 5 and each digit becomes a three-bit letter, so each possible
  // word comes up exactly once: index 7 has digits 2 and 1 and gives 2 + 1 * 8 = 10. The largest
  // word, five letters of 4, is 18724 and fits in 16 bits.
  std::array<std::uint16_t, 3125> words{};
  for (unsigned index = 0; index < words.size(); ++index) {
    unsigned rest = index;
    unsigned word = 0;
    for (unsigned letter = 0; letter < 5; ++letter, rest /= 5) word |= (rest % 5) << (3 * letter);
    words[index] = static_cast<std::uint16_t>(word);
  }
  return words;
}
constexpr std::array<std::uint16_t, 3125> kOnesWords = makeOnesWords();

constexpr std::array<double, 16> kNibbleProbabilities = {
    1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16,
    1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16};

// psi^2 of the words of `length` letters in `counts`, and the counts of the words one letter
// shorter (the sums over the last letter) in `shorter`.
double psiSquared(std::span<const std::uint64_t> counts, unsigned letterBits, unsigned length,
                  std::span<const double> letterProbabilities,
                  std::vector<std::uint64_t>& shorter) {
  const unsigned letters = static_cast<unsigned>(letterProbabilities.size());
  const std::uint32_t letterMask = (1u << letterBits) - 1;
  // One letter less leaves 2^letterBits times fewer cells: 4096 triples shrink to 256 pairs.
  shorter.assign(counts.size() >> letterBits, 0);
  long double total = 0;
  for (std::uint64_t count : counts) total += static_cast<long double>(count);
  long double sum = 0;
  for (std::size_t word = 0; word < counts.size(); ++word) {
    long double probability = 1;
    bool valid = true;
    for (unsigned i = 0; i < length; ++i) {
      const auto letter = static_cast<std::uint32_t>(word >> (i * letterBits)) & letterMask;
      // Three bits can hold 5 to 7, but there are only five ones classes; without this check the
      // probabilities would be read past their end.
      if (letter >= letters) {
        valid = false;
        break;
      }
      probability *= letterProbabilities[letter];
    }
    if (!valid) continue;  // a word that cannot occur; its count is 0
    const long double expected = total * probability;
    const long double deviation = static_cast<long double>(counts[word]) - expected;
    sum += deviation * deviation / expected;
    // The last letter sits in the lowest bits, so the shift drops it: triple 0x5A3 adds its count
    // to pair 0x5A.
    shorter[word >> letterBits] += counts[word];
  }
  return static_cast<double>(sum);
}

}  // namespace

// Overlapping words share letters, so their psi^2 alone is not chi-square; the difference from
// that of the words one letter shorter is, nearly. Its degrees of freedom are the difference in
// possible words: 4096 - 256 = 3840 for triples, 3125 - 625 = 2500 for the ones.
double serialStatistic(std::span<const std::uint64_t> counts, unsigned letterBits, unsigned length,
                       std::span<const double> letterProbabilities) {
  std::vector<std::uint64_t> shorter;
  std::vector<std::uint64_t> unused;
  const double longer = psiSquared(counts, letterBits, length, letterProbabilities, shorter);
  return longer - psiSquared(shorter, letterBits, length - 1, letterProbabilities, unused);
}

double equalCellsStatistic(std::span<const std::uint64_t> counts) {
  long double total = 0;
  for (std::uint64_t count : counts) total += static_cast<long double>(count);
  if (total == 0) return 0;
  const long double expected = total / static_cast<long double>(counts.size());
  long double sum = 0;
  for (std::uint64_t count : counts) {
    const long double deviation = static_cast<long double>(count) - expected;
    sum += deviation * deviation;
  }
  return static_cast<double>(sum / expected);
}

SequenceTally::SequenceTally()
    : high_(WordTest::HighTriples, kTripleCells),
      low_(WordTest::LowTriples, kTripleCells),
      ones_(WordTest::Ones, kOnesCells, kOnesWords) {}

void SequenceTally::clear() {
  *this = SequenceTally();
}

// The parts touch separate members, so different threads may count different parts at once, but
// each part must get its values in order. An empty call has to stop here, since addTransitions
// reads the first value and subtracts 1 from the size.
void SequenceTally::addPart(unsigned part, std::span<const std::uint32_t> values) {
  if (values.empty()) return;
  switch (part) {
    case 0:
      addTransitions(values);
      break;
    case 1:
      addOrders(values);
      break;
    case 2:
      high_.add(values);
      break;
    case 3:
      low_.add(values);
      break;
    default:
      ones_.add(values);
      break;
  }
}

void SequenceTally::addTransitions(std::span<const std::uint32_t> values) {
  // The first four values of the stream are kept for closing the ring in statistics. With 3 values
  // counted already, a call of 2 stores only its first, in place 3.
  for (std::size_t first = valueCount_; first < 4 && first - valueCount_ < values.size(); ++first) {
    firstValues_[first] = values[first - valueCount_];
  }
  // The first value changes from the last one of the call before; the others from values of
  // this call.
  if (valueCount_ > 0) transitions_.add(values[0] ^ previous_);
  // n values hold n - 1 changes among themselves; whole blocks of these go the fast way and the
  // loop below takes the rest.
  const std::size_t whole = (values.size() - 1) / BitCounter::kBlock * BitCounter::kBlock;
  transitionsFast_.addChanges(values.data() + 1, whole);
  for (std::size_t flip = 1 + whole; flip < values.size(); ++flip) {
    transitions_.add(values[flip] ^ values[flip - 1]);
  }
  previous_ = values.back();
  // Only this part moves valueCount_, so statistics can rely on it only when every part has had
  // the same values.
  valueCount_ += values.size();
}

// In blocks of five that run on from the last call.
void SequenceTally::addOrders(std::span<const std::uint32_t> values) {
  // With 3 values waiting, a call of 9 gives 2 to finish that block, 5 to a whole one and leaves 2
  // waiting.
  std::size_t next = 0;
  while (orderFill_ != 0 && next < values.size()) {
    orderValues_[orderFill_] = values[next++];
    if (++orderFill_ == 5) {
      ++orders_[orderIndexOf(orderValues_)];
      orderFill_ = 0;
    }
  }
  const std::size_t whole = (values.size() - next) / 5 * 5;
  countOrders(values.subspan(next, whole), orders_.data());
  next += whole;
  for (; next < values.size(); ++next) orderValues_[orderFill_++] = values[next];
}

void SequenceTally::WordCells::add(std::span<const std::uint32_t> values) {
  // In stretches short enough for the narrow counters.
  while (!values.empty()) {
    // sinceSettled is below kSettleEvery here, so a stretch has at least one value and the loop
    // ends. Even if every value gave the same word, its counter would grow by no more than
    // kSettleEvery between settlings.
    const std::size_t stretch = static_cast<std::size_t>(
        std::min<std::uint64_t>(values.size(), kSettleEvery - sinceSettled));
    countWords(test, values.first(stretch), word, narrow.data());
    values = values.subspan(stretch);
    sinceSettled += stretch;
    if (sinceSettled == kSettleEvery) settle();
  }
}

void SequenceTally::WordCells::settle() {
  auto settleCell = [this](std::size_t cell) {
    wide[cell] += narrow[cell];
    narrow[cell] = 0;
  };
  if (countable.empty()) {
    for (std::size_t cell = 0; cell < narrow.size(); ++cell) settleCell(cell);
  } else {
    for (std::uint16_t cell : countable) settleCell(cell);
  }
  sinceSettled = 0;
}

// Although const, this moves counts between counters, so it must not run while another thread is
// adding.
void SequenceTally::settleCells() const {
  high_.settle();
  low_.settle();
  ones_.settle();
}

std::array<SequenceStatistic, SequenceTally::kTests> SequenceTally::statistics() const {
  settleCells();
  std::array<SequenceStatistic, kTests> result = {
      SequenceStatistic{"transitions", "Transit.", kTransitionsMinValues, 32, std::nullopt},
      SequenceStatistic{"triples-high", "Trip. hi", kTriplesMinValues, 3840, std::nullopt},
      SequenceStatistic{"triples-low", "Trip. lo", kTriplesMinValues, 3840, std::nullopt},
      SequenceStatistic{"ones", "Ones lo", kOnesMinValues, 2500, std::nullopt},
      SequenceStatistic{"orders", "Orders", kOrdersMinValues, 119, std::nullopt}};
  auto ready = [&](std::size_t test) { return valueCount_ >= result[test].minValues; };
  if (ready(0)) {
    std::array<std::uint64_t, 32> transitions = transitionsFast_.counts();
    // A change was counted in one of the two counters, never both, so their sum is the full tally.
    for (unsigned bit = 0; bit < 32; ++bit) transitions[bit] += transitions_.count(bit);
    result[0].statistic = bitBalanceStatistic(transitions, valueCount_ - 1);
  }
  // The words read cyclically: the words that began before the first value are taken away, and
  // the last letters run on into the first ones.
  auto serial = [&](const WordCells& cells, std::span<const double> letterProbabilities) {
    const WordShape shape = wordShapeOf(cells.test);
    // A copy is changed, so the running counters stay as they are and counting can go on
    // afterwards.
    std::vector<std::uint64_t> counts = cells.wide;
    std::uint32_t opening = 0;
    std::uint32_t closing = cells.word;
    for (unsigned first = 0; first + 1 < shape.letters; ++first) {
      // Say the first letters are 5 and 9 and the last word is 0x3AB. The words 0x005 and 0x059,
      // begun before the first value, are taken away, and 0xAB5 and 0xB59 are added, so the total
      // still equals the number of values.
      const std::uint32_t letter = shape.letter(firstValues_[first]);
      opening = ((opening << shape.letterBits) | letter) & shape.mask();
      --counts[opening];
      closing = ((closing << shape.letterBits) | letter) & shape.mask();
      ++counts[closing];
    }
    return serialStatistic(counts, shape.letterBits, shape.letters, letterProbabilities);
  };
  if (ready(1)) result[1].statistic = serial(high_, kNibbleProbabilities);
  if (ready(2)) result[2].statistic = serial(low_, kNibbleProbabilities);
  if (ready(3)) result[3].statistic = serial(ones_, kOnesClassProbabilities);
  if (ready(4)) result[4].statistic = equalCellsStatistic(orders_);
  return result;
}

}  // namespace randtest
