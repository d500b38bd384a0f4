#include "randomness_verdict.h"

#include <gtest/gtest.h>
#include <cmath>

namespace randtest {
namespace {

// Relative distance, so that values near 1e-300 are held to the same digits as values near 1.
double relativeError(double actual, double expected) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

TEST(RandomnessVerdict, ChiSquareTailsOf32DegreesMatchReferenceValues) {
  // The first six statistics are the published quantiles of chi-square with 32 degrees of
  // freedom (upper 5%, 1%, 0.1%; lower 5%, 1%, 0.1%), to three decimals; the expected tails are
  // those of the rounded quantiles. For an even number of degrees of freedom the upper tail is
  // the finite sum exp(-x/2) * sum_{j<16} (x/2)^j / j!; the far tails below were worked out from
  // it in 50-digit arithmetic.
  struct Case {
    double statistic;
    double upper;
    double lower;
  };
  const Case cases[] = {
      {46.194, 0.05000262462, 0.9499973754},
      {53.486, 0.009999457322, 0.9900005427},
      {62.487, 0.001000059639, 0.9989999404},
      {20.072, 0.9499984707, 0.05000152929},
      {16.362, 0.9900011354, 0.009998864555},
      {12.811, 0.99899972636, 0.0010002736442065138},
      {200, 3.3400763612443933e-26, 1},
      {1000, 1.7139975289423827e-189, 1},
      {1500, 1.9829867458414313e-295, 1},
      {1550, 4.5006922078969736e-306, 1},
      {5, 0.99999998930760211, 1.0692397887314233e-8},
      {2, 0.99999999999998132, 1.8677634631680655e-14},
      {0.5, 1, 8.7958067018197462e-24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statistic);
    const TailProbability tail = chiSquareTail(c.statistic, 32);
    EXPECT_LT(relativeError(tail.p, c.upper), 1e-9) << tail.p;
    EXPECT_LT(relativeError(tail.complement, c.lower), 1e-9) << tail.complement;
  }
  // No statistic at all: the upper tail is whole.
  EXPECT_EQ(chiSquareTail(0, 32).p, 1.0);
  EXPECT_EQ(chiSquareTail(0, 32).complement, 0.0);
}

TEST(RandomnessVerdict, PoissonTwoSidedPValueIsTwiceTheSmallerTail) {
  // Cumulative Poisson sums as tabulated (mean 10: P(X <= 3) = 0.0103, P(X >= 20) = 0.0035),
  // here to full precision.
  struct Case {
    std::uint64_t observed;
    double mean;
    double p;
  };
  const Case cases[] = {
      {0, 10, 9.0799859524969703e-5},   // no zero at all where ten are expected
      {3, 10, 0.020672101351851436},    // lower tail, the observed count included
      {10, 10, 1},                      // both tails above 1/2: at most 1
      {20, 10, 0.0069086839517136154},  // upper tail, the observed count included
      {25, 10, 9.3898762853599413e-5},
      {0, 30, 1.8715245937680349e-13},
      {60, 30, 1.8503737609830114e-6},
      {100, 10, 1.0797179456279163e-62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.observed << " of mean " << c.mean);
    EXPECT_LT(relativeError(poissonTwoSided(c.observed, c.mean), c.p), 1e-9);
  }
  // A generator that yields nothing but 0: far beyond any tail, and at once.
  EXPECT_EQ(poissonTwoSided(std::uint64_t{10} << 32, 10), 0.0);
}

// Tallies that all stand `deviation` above half of `count`, and the given number of zeros.
TesterState stateWith(std::uint64_t count, std::int64_t deviation, std::uint64_t zeros = 0) {
  TesterState state;
  state.valueCount = count;
  state.repeatCount = zeros;
  const auto tally = static_cast<std::uint64_t>(static_cast<std::int64_t>(count / 2) + deviation);
  for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, tally);
  return state;
}

TEST(RandomnessVerdict, TalliesOfAKnownStatisticGetTheirVerdict) {
  // With every tally d/2 above count/2 the statistic is 32 d^2 / count.
  constexpr std::uint64_t kMillion = 1000000;
  constexpr std::uint64_t kZerosFrom = kZerosMinValues;
  struct Case {
    const char* what;
    TesterState state;
    Verdict verdict;
  };
  const Case cases[] = {
      {"statistic 32, p 0.47", stateWith(kMillion, 500), Verdict::Passed},
      {"statistic 60.06, p 0.0019", stateWith(kMillion, 685), Verdict::Weak},
      {"statistic 100.03, p 6.3e-9", stateWith(kMillion, 884), Verdict::Failed},
      // Either side of the bit balance is one of two p-values: 0.0023 is 0.0046 corrected.
      {"too even: statistic 13.94, p 1-0.0023", stateWith(kMillion, 330), Verdict::Weak},
      {"too even: statistic 14.54, p 1-0.0034", stateWith(kMillion, 337), Verdict::Passed},
      {"too even: statistic 6.03, p 1-1.3e-7", stateWith(kMillion, 217), Verdict::Failed},
      {"every tally exactly half", stateWith(kMillion, 0), Verdict::Failed},
      {"one value short of a verdict", stateWith(kBitBalanceMinValues - 1, 0),
       Verdict::TooFewValues},
      {"ten zeros where ten are expected", stateWith(kZerosFrom, 103621, 10), Verdict::Passed},
      {"no zero where ten are expected", stateWith(kZerosFrom, 103621, 0), Verdict::Weak},
      {"25 zeros where ten are expected", stateWith(kZerosFrom, 103621, 25), Verdict::Weak},
      {"60 zeros where ten are expected", stateWith(kZerosFrom, 103621, 60), Verdict::Failed},
      {"no zero one value before they count", stateWith(kZerosFrom - 1, 103621, 0),
       Verdict::Passed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RandomnessReport report = judgeRandomness(c.state);
    EXPECT_EQ(report.verdict, c.verdict) << (report.bits ? report.bits->p : -1);
    EXPECT_EQ(report.bits.has_value(), c.state.valueCount >= kBitBalanceMinValues);
    EXPECT_EQ(report.zeros.has_value(), c.state.valueCount >= kZerosFrom);
  }
}

TEST(RandomnessVerdict, WindowTextsSayWhatIsStillMissing) {
  struct Case {
    TesterState state;
    const char* pValues;
    const char* verdict;
  };
  const Case cases[] = {
      {stateWith(999, 0), "Bits p after 1000 values    Zeros p after 42949672960 values",
       "not enough values yet"},
      {stateWith(1000000, 500), "Bits p = 0.4667    Zeros p after 42949672960 values", "passed"},
      // A p-value a hair below 1 shows its distance from 1, not a rounded 1.
      {stateWith(1000000, 217), "Bits p = 1-1.318e-07    Zeros p after 42949672960 values",
       "failed"},
      {stateWith(kZerosMinValues, 103621, 0), "Bits p = 0.4668    Zeros p = 9.08e-05", "weak"},
  };
  for (const Case& c : cases) {
    const RandomnessReport report = judgeRandomness(c.state);
    EXPECT_EQ(describePValues(report), c.pValues);
    EXPECT_EQ(describeVerdict(report.verdict), c.verdict);
  }
}

}  // namespace
}  // namespace randtest
