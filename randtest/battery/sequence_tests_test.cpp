#include "sequence_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "randomness_verdict.h"
#include "platform/desktop/address_space_limit.h"
#include "sequence_analysis.h"
#include "order_counting.h"
#include "word_serial_test.h"

namespace randtest {
namespace {

double relativeError(double actual, double expected) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

// The counts of the words of `length` letters read cyclically from `letters`, indexed as
// serialStatistic indexes them.
std::vector<std::uint64_t> cyclicCounts(const std::vector<unsigned>& letters, unsigned letterBits,
                                        unsigned length) {
  std::vector<std::uint64_t> counts(std::size_t{1} << (letterBits * length));
  for (std::size_t start = 0; start < letters.size(); ++start) {
    std::size_t word = 0;
    for (unsigned i = 0; i < length; ++i) {
      word = (word << letterBits) | letters[(start + i) % letters.size()];
    }
    ++counts[word];
  }
  return counts;
}

TEST(RandtestSequenceTests, SerialStatisticMatchesWordsCountedByHand) {
  // 0001 read cyclically: pairs 00, 00, 01, 10 where one of each is expected gives psi^2 2; the
  // single letters 3 and 1 where 2 are expected give 1; the statistic is 2 - 1. The other
  // figures were worked out by a separate program from the letters themselves.
  const std::vector<double> halves = {0.5, 0.5};
  const std::vector<double> nibbles(16, 1.0 / 16);
  struct Case {
    std::vector<unsigned> letters;
    unsigned letterBits;
    unsigned length;
    std::span<const double> probabilities;
    double statistic;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, 1, 2, halves, 1.0},
      {{0, 0, 1, 1}, 1, 2, halves, 0.0},  // every pair once: as even as can be
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3, 3, 7, 1}, 4, 3, nibbles, 3840.0},
      {{0, 4, 2, 2, 1, 3, 2, 0, 4, 2}, 3, 5, kOnesClassProbabilities, 2604.9734583117715},
  };
  for (const Case& c : cases) {
    const double statistic = serialStatistic(cyclicCounts(c.letters, c.letterBits, c.length),
                                             c.letterBits, c.length, c.probabilities);
    if (c.statistic == 0) {
      EXPECT_NEAR(statistic, 0, 1e-12);
    } else {
      EXPECT_LT(relativeError(statistic, c.statistic), 1e-12) << statistic;
    }
  }
}

TEST(RandtestSequenceTests, OrderIndexRanksTheOrdersOfFiveValues) {
  struct Case {
    std::uint32_t values[5];
    unsigned index;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 0},
      {{5, 4, 3, 2, 1}, 119},
      {{1, 2, 3, 5, 4}, 1},
      {{2, 1, 3, 4, 5}, 24},
      {{0xFFFFFFFF, 0, 7, 7, 6}, 4 * 24 + 0 * 6 + 1 * 2 + 1},  // equal values are not smaller
  };
  for (const Case& c : cases) EXPECT_EQ(orderIndexOf(c.values), c.index);
  EXPECT_EQ(onesLetter(0x00), 0u);
  EXPECT_EQ(onesLetter(0x07), 1u);
  EXPECT_EQ(onesLetter(0x0F), 2u);
  EXPECT_EQ(onesLetter(0x1F), 3u);
  EXPECT_EQ(onesLetter(0xFE), 4u);
}

// A fixed sequence: a congruential generator whose words are scrambled, so that each test sees
// ordinary figures.
std::vector<std::uint32_t> fixedValues(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint32_t> values;
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < count; ++i) {
    x = x * 69069u + 12345u;
    std::uint32_t y = x ^ (x >> 15);
    y *= 0x2C1B3C6Du;
    values.push_back(y ^ (y >> 12));
  }
  return values;
}

// Adds `values` to `tally` in blocks of `first` values, then each block `factor` times the one
// before plus one, so that words and blocks of five run across the calls.
void addInGrowingBlocks(SequenceTally& tally, std::span<const std::uint32_t> values,
                        std::size_t first, std::size_t factor) {
  for (std::size_t size = first; !values.empty(); size = size * factor + 1) {
    const std::size_t part = std::min(size, values.size());
    tally.add(values.first(part));
    values = values.subspan(part);
  }
}

TEST(RandtestSequenceTests, StatisticsOfAFixedSequenceMatchAnIndependentComputation) {
  // The statistics of the first five tests of 2^18 values, worked out by a separate program straight from the
  // values (words read cyclically, the orders in blocks of five from the first value). The
  // values go in by blocks of uneven sizes, so words and blocks of five run across the calls.
  const std::vector<std::uint32_t> values = fixedValues(262144, 7);
  SequenceTally tally;
  addInGrowingBlocks(tally, values, 1, 3);
  const double expected[] = {41.518011161846779, 3783.732421875, 3816.126953125,
                             2496.4613884950427, 124.87708857862211};
  const double degrees[] = {32, 3840, 3840, 2500, 119};
  // The first five of the list; the battery's later tests have tests of their own.
  const auto statistics = tally.statistics();
  for (std::size_t test = 0; test < std::size(expected); ++test) {
    SCOPED_TRACE(statistics[test].key);
    ASSERT_TRUE(statistics[test].statistic.has_value());
    EXPECT_LT(relativeError(*statistics[test].statistic, expected[test]), 1e-9);
    EXPECT_EQ(statistics[test].degreesOfFreedom, degrees[test]);
  }

  // One value short of its minimum, each test waits; clearing starts afresh.
  tally.clear();
  tally.add(std::span(values).first(OnesTest::kMinValues - 1));
  EXPECT_TRUE(tally.statistics()[0].statistic.has_value());
  EXPECT_FALSE(tally.statistics()[3].statistic.has_value());
}

// The analysis shares the parts of the tests between the writer's thread and its workers, down
// to slices of a part, the tests that count in units in slices counted at once: written in uneven
// parts across many hand-overs and read between them, it gives exactly what one tally gives.
TEST(RandtestSequenceTests, TheAnalysisOnManyThreadsGivesWhatOneTallyGives) {
  const std::vector<std::uint32_t> values = fixedValues(std::size_t{3} << 20, 7);
  SequenceTally alone;
  alone.add(values);
  const auto expected = alone.statistics();
  for (unsigned workers : {1u, 3u, SequenceAnalysis::defaultWorkers()}) {
    SCOPED_TRACE(workers);
    SequenceAnalysis analysis(workers);
    std::size_t size = 1;
    for (std::size_t done = 0; done < values.size(); size = size * 7 % 50003 + 1) {
      const std::size_t part = std::min({size, values.size() - done, analysis.roomSize()});
      std::copy_n(values.data() + done, part, analysis.room());
      analysis.commit(part);
      done += part;
      if (size % 5 == 0) analysis.settled();  // a display tick mid-block
    }
    const auto split = analysis.settled().statistics();
    for (std::size_t test = 0; test < expected.size(); ++test) {
      SCOPED_TRACE(expected[test].key);
      ASSERT_TRUE(split[test].statistic.has_value());
      EXPECT_EQ(*split[test].statistic, *expected[test].statistic);
    }
  }
}

// With no room for a worker's stack, the run's thread counts every slice itself: the same
// figures, no end of the program.
TEST(RandtestSequenceTests, TheAnalysisCountsAloneWhereNoWorkerCanBeMade) {
#ifdef KIT_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
#endif
  const std::vector<std::uint32_t> values = fixedValues(std::size_t{1} << 20, 11);
  SequenceTally alone;
  alone.add(values);
  const auto expected = alone.statistics();
  SequenceAnalysis analysis(4);
  {
    const platform::AddressSpaceLimit limit(std::int64_t{1} << 20);
    analysis.add(values);
  }
  const auto counted = analysis.settled().statistics();
  for (std::size_t test = 0; test < expected.size(); ++test) {
    SCOPED_TRACE(expected[test].key);
    ASSERT_EQ(counted[test].statistic.has_value(), expected[test].statistic.has_value());
    if (expected[test].statistic) {
      EXPECT_EQ(*counted[test].statistic, *expected[test].statistic);
    }
  }
}

TEST(RandtestSequenceTests, OneWordOverAndOverFillsItsCellPastAnyNarrowCounter) {
  // Every triple and every word of classes falls into one cell, far more often than a counter
  // kept between settlings could hold; the statistics are those of the counts made here.
  const std::vector<std::uint32_t> values(OnesTest::kMinValues + 7, 0x9000'00F6u);  // class of 0xF6: 6 ones
  SequenceTally tally;
  addInGrowingBlocks(tally, values, 5, 7);
  const std::vector<double> nibbles(16, 1.0 / 16);
  const std::vector<unsigned> high(values.size(), 9), low(values.size(), 6),
      ones(values.size(), onesLetter(0xF6));
  const double expected[] = {
      serialStatistic(cyclicCounts(high, 4, 3), 4, 3, nibbles),
      serialStatistic(cyclicCounts(low, 4, 3), 4, 3, nibbles),
      serialStatistic(cyclicCounts(ones, 3, 5), 3, 5, kOnesClassProbabilities)};
  const auto statistics = tally.statistics();
  for (std::size_t test = 1; test <= 3; ++test) {
    SCOPED_TRACE(statistics[test].key);
    ASSERT_TRUE(statistics[test].statistic.has_value());
    EXPECT_LT(relativeError(*statistics[test].statistic, expected[test - 1]), 1e-12);
  }
}

TEST(RandtestSequenceTests, CorrectionForTheNumberOfPValues) {
  struct Case {
    double smallest;
    std::size_t count;
    double corrected;
  };
  const Case cases[] = {
      {0.5, 2, 0.75},
      {1e-6, 1, 1e-6},
      {1e-7, 10, 9.9999955000012e-7},  // 1 - (1 - 1e-7)^10
      {1e-300, 14, 1.4e-299},           // no loss far in the tail
      {0.1, 14, 0.77123207545039},
  };
  for (const Case& c : cases) {
    EXPECT_LT(relativeError(correctedPValue(c.smallest, c.count), c.corrected), 1e-12);
  }
  EXPECT_EQ(correctedPValue(0, 14), 0.0);
  EXPECT_EQ(correctedPValue(1, 14), 1.0);
  // Alone a p-value of 2e-7 fails; as the smallest of 14 it is only weak.
  EXPECT_EQ(correctedVerdict(2e-7, 1), Verdict::Failed);
  EXPECT_EQ(correctedVerdict(2e-7, 14), Verdict::Weak);
  EXPECT_EQ(correctedVerdict(std::nan(""), 14), Verdict::Failed);
}

// The verdict of `values` from the bit balance alone and from every test.
struct Verdicts {
  Verdict bitsAlone;
  Verdict all;
  RandomnessReport report;
};
Verdicts judge(const std::vector<std::uint32_t>& values) {
  TesterState state;
  for (std::uint32_t value : values) {
    state.bitCounts.add(value);
    state.repeatCount += value == 0 ? 1u : 0u;
  }
  state.valueCount = values.size();
  state.markCounted();
  SequenceTally tally;
  tally.add(values);
  const RandomnessReport report = judgeRandomness(state, tally);
  return {judgeRandomness(state).verdict, report.verdict, report};
}

TEST(RandtestSequenceTests, PlantedFlawsThatOnlyTheTestsOfSuccessiveValuesCatch) {
  constexpr std::size_t kValues = std::size_t{1} << 20;
  const std::vector<std::uint32_t> sound = fixedValues(kValues, 99);
  // Every second value is the one before plus a constant: each value alone is as uniform as
  // before, its neighbour is not.
  std::vector<std::uint32_t> plusConstant = sound;
  for (std::size_t i = 1; i < kValues; i += 2) plusConstant[i] = plusConstant[i - 1] + 0x9E3779B8u;
  // The same values, but in every block of five the first is smaller than the second.
  std::vector<std::uint32_t> ordered = sound;
  for (std::size_t i = 0; i + 1 < kValues; i += 5) {
    if (ordered[i] > ordered[i + 1]) std::swap(ordered[i], ordered[i + 1]);
  }
  // The top four bits of every second value follow from those of the two before (their sum,
  // as uniform as either).
  std::vector<std::uint32_t> topBits = sound;
  for (std::size_t i = 3; i < kValues; i += 2) {
    const std::uint32_t top = ((topBits[i - 1] >> 28) + (topBits[i - 2] >> 28)) & 15u;
    topBits[i] = (topBits[i] & 0x0FFFFFFFu) | (top << 28);
  }
  struct Case {
    const char* what;
    const std::vector<std::uint32_t>& values;
    const char* caughtBy;  // the key of a test that fails it
  };
  const Case cases[] = {
      {"previous plus a constant", plusConstant, "transitions"},
      {"first of five smaller than the second", ordered, "orders"},
      {"top bits of every second value follow the two before", topBits, "triples-high"},
  };
  EXPECT_EQ(judge(sound).all, Verdict::Passed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdicts verdicts = judge(c.values);
    EXPECT_LE(verdicts.bitsAlone, Verdict::Weak);
    EXPECT_EQ(verdicts.all, Verdict::Failed);
    bool caught = false;
    for (const SequencePValue& test : verdicts.report.sequence) {
      if (std::string(test.key) == c.caughtBy) caught = test.verdict == Verdict::Failed;
    }
    EXPECT_TRUE(caught) << c.caughtBy;
  }
}

}  // namespace
}  // namespace randtest
