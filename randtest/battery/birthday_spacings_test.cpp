#include "birthday_spacings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "flaw_cases.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

TEST(RandtestBirthdaySpacings, RepeatedSpacingsOfSmallYears) {
  struct Case {
    std::vector<std::uint64_t> days;
    std::uint64_t repeats;
  };
  const Case cases[] = {
      {{5, 1, 9, 13}, 2},                    // spacings 1, 4, 4, 4
      {{0, 0, 3}, 1},                        // 0, 0, 3
      {{(std::uint64_t{1} << 48) - 1, 7}, 0},  // 7 and 2^48 - 8
      {{8, 4, 2, 1}, 1},                     // 1, 1, 2, 4
      {{}, 0},
  };
  for (Case c : cases) EXPECT_EQ(repeatedSpacings(c.days), c.repeats);
  // Many days, against a plain sort: a year of 4,096 days, with many repeats, and one of 2^48
  // days, whose spacings leave the upper digits the same.
  testing::SplitMix source(17);
  for (unsigned yearBits : {12u, 48u}) {
    std::vector<std::uint64_t> days(5000);
    for (auto& day : days) day = source.next64() >> (64 - yearBits);
    std::vector<std::uint64_t> sorted = days;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint64_t> spacings(sorted.size());
    std::adjacent_difference(sorted.begin(), sorted.end(), spacings.begin());
    std::sort(spacings.begin(), spacings.end());
    std::uint64_t expected = 0;
    for (std::size_t i = 1; i < spacings.size(); ++i) expected += spacings[i] == spacings[i - 1];
    EXPECT_EQ(repeatedSpacings(days), expected) << yearBits;
    EXPECT_EQ(days, sorted) << yearBits;
  }
}

TEST(RandtestBirthdaySpacings, StatisticOfOneSample) {
  // The high halves of SplitMix64 from seed 6: 4 repeated spacings, where Poisson with mean 2
  // gives P(X > 4) + P(X = 4) / 2 = 0.0977647784225821; the statistic is -2 ln of it. Worked
  // out by a separate program in Python (mpmath).
  const auto values = valuesOf(testing::SplitMix(6), BirthdaySpacingsTest::kMinValues);
  BirthdaySpacingsTest test;
  test.add(std::span(values).first(values.size() - 1));
  EXPECT_FALSE(test.statistic());
  test.add(std::span(values).last(1));
  EXPECT_EQ(test.repeats(), 4u);
  EXPECT_NEAR(*test.statistic(), 4.6503818112706636, 1e-9);
}

// The high 32 bits of a 64-bit linear congruential generator (Knuth's MMIX constants).
struct HighHalfOfLcg64 {
  std::uint64_t state = 1;
  std::uint32_t operator()() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  }
};

TEST(RandtestBirthdaySpacings, TheLatticeOfATruncatedLcgFailsAndAGoodGeneratorPasses) {
  const testing::FlawCase cases[] = {
      {"high half of a 64-bit LCG, 4 MB", valuesOf(HighHalfOfLcg64(), 1 << 20), true},
      {"SplitMix64, 16 MB", valuesOf(testing::SplitMix(19), 1 << 22), false},
  };
  testing::expectFlawsCaught<BirthdaySpacingsTest>(cases);
}

TEST(RandtestBirthdaySpacings, PartsMergeIntoTheWhole) {
  const auto values = valuesOf(testing::SplitMix(23), 3 * BirthdaySpacingsTest::kUnit);
  BirthdaySpacingsTest whole;
  whole.add(values);
  BirthdaySpacingsTest first;
  first.add(std::span(values).first(BirthdaySpacingsTest::kUnit));
  const auto rest = first.emptyCopy();
  rest->add(std::span(values).subspan(BirthdaySpacingsTest::kUnit));
  first.merge(*rest);
  EXPECT_EQ(first.samples(), 3u);
  EXPECT_EQ(first.repeats(), whole.repeats());
  EXPECT_EQ(*first.statistic(), *whole.statistic());
}

}  // namespace
}  // namespace randtest
