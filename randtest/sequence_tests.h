#pragma once
// Tests of how successive values follow each other, beside the tallies of single bits: the
// counters they keep while every value passes, and the statistics worked out from those
// counters at a display tick or at the end of a run.
//
// - Transitions: for each bit, how often it differs from the same bit of the value before.
// - High and low triples: the overlapping triples of the top (bits 28-31) and the bottom
//   (bits 0-3) four bits of three successive values, a serial test over 4,096 cells.
// - Ones: the number of ones in the lowest byte of each value, in five classes, and the
//   overlapping words of the classes of five successive values.
// - Orders: the order of size of five successive values (120 orders), in blocks of five.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bit_counter.h"
#include "bit_tally.h"
#include "order_counting.h"
#include "word_counting.h"

namespace randtest {

// The chances of the ones test's classes (kOnesClasses): 37, 56, 70, 56 and 37 in 256.
inline constexpr std::array<double, 5> kOnesClassProbabilities = {
    37.0 / 256, 56.0 / 256, 70.0 / 256, 56.0 / 256, 37.0 / 256};

// Good's serial statistic of overlapping words of `length` letters: psi^2 of the words minus
// psi^2 of the words one letter shorter, where psi^2 = sum (count - n p)^2 / (n p) over all
// words. `counts` holds the counts of the words read cyclically (the last words run on into the
// first letters), each word indexed by its letters of `letterBits` bits, the first letter the
// most significant; `letterProbabilities` gives the chance of each letter. The statistic is
// chi-square with A^length - A^(length - 1) degrees of freedom for A letters.
double serialStatistic(std::span<const std::uint64_t> counts, unsigned letterBits,
                       unsigned length, std::span<const double> letterProbabilities);

// Pearson's chi-square of counts that should all be equal.
double equalCellsStatistic(std::span<const std::uint64_t> counts);

// One test's figures: its names, its statistic and the statistic's law.
struct SequenceStatistic {
  const char* key = "";   // as the run prints it: p-KEY
  const char* name = "";  // as the window's narrow table shows it
  std::uint64_t minValues = 0;
  double degreesOfFreedom = 0;
  std::optional<double> statistic;  // none while the test is short of values
};

// The counters of all tests. Values go in by `add` in the order of the run, in blocks of any
// size; the statistics are read between blocks.
class SequenceTally {
 public:
  // Each test is judged from this many values on, when its cells expect enough counts for the
  // chi-square law to hold far into the tails.
  static constexpr std::uint64_t kTransitionsMinValues = 1000;
  static constexpr std::uint64_t kTriplesMinValues = std::uint64_t{1} << 16;
  static constexpr std::uint64_t kOnesMinValues = std::uint64_t{1} << 18;
  static constexpr std::uint64_t kOrdersMinValues = 6000;

  SequenceTally();

  void add(std::span<const std::uint32_t> values) {
    for (unsigned part = 0; part < kParts; ++part) addPart(part, values);
  }
  // The tests in parts with counters of their own, so that two threads may add values to two
  // parts at once; each part must see every value, in order: the transitions, the orders, the
  // high triples, the low triples and the ones.
  static constexpr unsigned kParts = 5;
  void addPart(unsigned part, std::span<const std::uint32_t> values);
  void clear();

  static constexpr std::size_t kTests = 5;
  // The tests in a fixed order.
  std::array<SequenceStatistic, kTests> statistics() const;

 private:
  static constexpr unsigned kTripleCells = 1u << 12;
  static constexpr unsigned kOnesCells = 1u << 15;  // five letters of three bits
  // The narrow counters, small enough to stay in the nearest cache with the values, are added
  // into the wide ones before any of them can overflow.
  static constexpr std::uint64_t kSettleEvery = 0xFFFF;

  // The counts of the words of one test, and the last letters read. Words are counted from the
  // first value on, with the letters before it taken as 0; the statistics take those words away.
  struct WordCells {
    WordCells(WordTest wordTest, std::size_t cells,
              std::span<const std::uint16_t> countableCells = {})
        : test(wordTest), countable(countableCells), narrow(cells), wide(cells) {}
    void add(std::span<const std::uint32_t> values);
    // Adds the narrow counters of the countable cells (all if none are named) into the wide ones.
    void settle();
    WordTest test;
    std::span<const std::uint16_t> countable;
    std::uint32_t word = 0;
    std::uint64_t sinceSettled = 0;
    std::vector<std::uint16_t> narrow;
    std::vector<std::uint64_t> wide;
  };

  void addTransitions(std::span<const std::uint32_t> values);
  void addOrders(std::span<const std::uint32_t> values);
  void settleCells() const;

  // The transitions: of each value xor the one before, 64 at a time and the rest one by one.
  // The first values close the cyclic words of the tests of words.
  std::uint64_t valueCount_ = 0;
  std::uint32_t previous_ = 0;
  std::uint32_t firstValues_[4] = {};
  BitCounter transitionsFast_;
  BitTally transitions_;
  // The orders, and the values of the block of five not yet complete.
  std::uint32_t orderValues_[5] = {};
  unsigned orderFill_ = 0;
  std::array<std::uint64_t, 120> orders_{};
  // The tests of words.
  mutable WordCells high_;
  mutable WordCells low_;
  mutable WordCells ones_;
};

}  // namespace randtest
