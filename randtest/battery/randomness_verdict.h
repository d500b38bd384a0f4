#pragma once
// Whether the counted values look random: the p-values of the bit balance and of the number of
// zeros, and the verdict drawn from them. Worked out from the counters a run keeps, at a display
// tick or at the end of a run, never per value.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sequence_tests.h"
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

// The p-value of one test of successive values.
struct SequencePValue {
  const char* key = "";
  const char* name = "";
  std::uint64_t minValues = 0;
  std::optional<TailProbability> tail;  // none while the test is short of values
  Verdict verdict = Verdict::TooFewValues;  // of this p-value alone, corrected as the verdict is
};

struct RandomnessReport {
  std::optional<TailProbability> bits;  // none below kBitBalanceMinValues values
  std::optional<double> zeros;          // none below kZerosMinValues values
  std::vector<SequencePValue> sequence;  // in the order of SequenceTally::statistics
  Verdict verdict = Verdict::TooFewValues;
  std::size_t looks = 0;  // the number of p-values the verdict was drawn from
};

// The chance that the smallest of `count` independent p-values is at most `smallest`:
// 1 - (1 - smallest)^count (Sidak), worked out without losing a small `smallest`.
double correctedPValue(double smallest, std::size_t count);

// The verdict of the smallest of `looks` p-values, after the correction for their number.
Verdict correctedVerdict(double smallest, std::size_t looks);

// The verdict of a report is drawn from all of its p-values together: the smallest of them
// after the correction for their number, so that a sound generator fails no more often however
// many tests there are. The chi-square tests are judged on both sides (too even is as suspect as
// too uneven), each side counting as one p-value; the zeros' p-value is two-sided already, so
// only its lower end counts.

// The bit balance and the zeros alone.
RandomnessReport judgeRandomness(const TesterState& state);
// With the tests of successive values.
RandomnessReport judgeRandomness(const TesterState& state, const SequenceTally& sequence);

// "passed", "weak", "failed", or "n/a" for too few values.
const char* verdictName(Verdict verdict);

// The line of the window: both p-values with a few digits, or what they still wait for.
std::string describePValues(const RandomnessReport& report);
// A p-value with four significant digits; one very close to 1 as its distance from 1.
std::string describePValue(const TailProbability& tail);
// The verdict as the window shows it.
std::string describeVerdict(Verdict verdict);

}  // namespace randtest
