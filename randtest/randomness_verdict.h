#pragma once
// Whether the counted values look random: the p-values of the bit balance and of the number of
// zeros, and the verdict drawn from them. Worked out from the counters a run keeps, at a display
// tick or at the end of a run, never per value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tester_state.h"

namespace randtest {

// In rising order of concern, so that the larger of two verdicts is the worse.
enum class Verdict { TooFewValues, Passed, Weak, Failed };

// A tail probability together with its complement, each worked out on its own: a p-value a
// hair below 1 keeps its distance from 1, which 1 - p in double precision would lose.
struct TailProbability {
  double p = 1;
  double complement = 0;
};

// The bit balance is judged from this many values on: each tally then expects 500 ones, and the
// sum of the squared standardised tallies follows its chi-square law closely, far into the tails.
inline constexpr std::uint64_t kBitBalanceMinValues = 1000;
// The number of zeros is judged once ten are expected of independent uniform 32-bit values.
inline constexpr std::uint64_t kZerosMinValues = std::uint64_t{10} << 32;

// Below `weak` (or above 1 - `weak`) a p-value is weak; below `failed` (or above 1 - `failed`)
// it fails.
inline constexpr double kWeakBelow = 0.005;
inline constexpr double kFailedBelow = 0.000001;

// Sum over the 32 bits of the squared standardised tally, (2 tally - count)^2 / count: chi-square
// with 32 degrees of freedom when every bit is 1 with probability 1/2, independently.
double bitBalanceStatistic(const std::array<std::uint64_t, 32>& tallies, std::uint64_t count);

// P(X >= statistic) for X chi-square with `degreesOfFreedom`, and P(X <= statistic).
TailProbability chiSquareTail(double statistic, double degreesOfFreedom);

// Two-sided p-value of `observed` events where `mean` are expected (Poisson): twice the smaller
// tail, each tail including the observed count, at most 1.
double poissonTwoSided(std::uint64_t observed, double mean);

struct RandomnessReport {
  std::optional<TailProbability> bits;  // none below kBitBalanceMinValues values
  std::optional<double> zeros;          // none below kZerosMinValues values
  Verdict verdict = Verdict::TooFewValues;
};

// The verdict of the p-values present: the worst of them. The bit balance is judged on both
// sides (too even is as suspect as too uneven); the zeros' p-value is two-sided already, so only
// its lower end counts.
Verdict verdictOf(const std::optional<TailProbability>& bits, std::optional<double> zeros);

RandomnessReport judgeRandomness(const TesterState& state);

// "passed", "weak", "failed", or "n/a" for too few values.
const char* verdictName(Verdict verdict);

// The line of the window: both p-values with a few digits, or what they still wait for.
std::string describePValues(const RandomnessReport& report);
// The verdict as the window shows it.
std::string describeVerdict(Verdict verdict);

}  // namespace randtest
