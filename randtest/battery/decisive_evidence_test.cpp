#include "decisive_evidence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "randomness_verdict.h"

namespace randtest {
namespace {

TEST(RandtestDecisiveEvidence, PoissonTailsMatchTheirSums) {
  // P(X >= k) = 1 - e^-m sum_{j<k} m^j / j!, worked out by hand.
  struct Case {
    std::uint64_t count;
    double mean;
    double tail;
  };
  const Case cases[] = {
      {0, 3, 1},
      {1, 1e-10, 9.9999999995e-11},
      {3, 2, 0.32332358381693654},
      {2, 4.9e-11, 1.2004999999998e-21},
      {5, 0, 0},
  };
  for (const Case& c : cases) {
    if (c.tail == 0) {
      EXPECT_EQ(poissonUpperTail(c.count, c.mean), 0);
    } else {
      EXPECT_NEAR(poissonUpperTail(c.count, c.mean) / c.tail, 1, 1e-9) << c.count;
    }
  }
}

TEST(RandtestDecisiveEvidence, AStatisticOfAnUpperTailGivesItBack) {
  for (double degrees : {2.0, 64.0, 500.0}) {
    for (double tail : {0.5, 1e-3, 1e-20, 1e-250}) {
      const double statistic = statisticOfUpperTail(tail, degrees);
      EXPECT_NEAR(chiSquareTail(statistic, degrees).p / tail, 1, 1e-6) << degrees << " " << tail;
    }
    // A tail that underflowed still reads as far beyond any threshold.
    EXPECT_LT(chiSquareTail(statisticOfUpperTail(0, degrees), degrees).p, 1e-250);
  }
}

TEST(RandtestDecisiveEvidence, OnlyADecisiveRareTailChangesTheStatistic) {
  const double main = 70.0;  // of 64 degrees: upper tail 0.2826
  const double mainTail = chiSquareTail(main, 64).p;
  // An unremarkable rare tail leaves the main statistic, or its absence, as it is.
  EXPECT_EQ(withDecisiveEvidence(main, 64, 1), main);
  EXPECT_EQ(withDecisiveEvidence(main, 64, 2e-4), main);
  EXPECT_FALSE(withDecisiveEvidence(std::nullopt, 64, 0.5));
  // A decisive one speaks, doubled for the two looks, with or without a main statistic.
  struct Case {
    std::optional<double> main;
    double rare;
    double tail;
  };
  const Case cases[] = {
      {std::nullopt, 1e-12, 2e-12},
      {main, 1e-12, 2e-12},
      {main, 9e-5, 1.8e-4},
      {statisticOfUpperTail(1e-30, 64), 1e-12, 2e-30},  // the main statistic is the smaller
  };
  for (const Case& c : cases) {
    const auto statistic = withDecisiveEvidence(c.main, 64, c.rare);
    ASSERT_TRUE(statistic);
    EXPECT_NEAR(chiSquareTail(*statistic, 64).p / c.tail, 1, 1e-6) << c.rare;
  }
  EXPECT_GT(mainTail, 0.28);
}

}  // namespace
}  // namespace randtest
