#include "randomness_verdict.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <cmath>
#include <cstdio>

namespace randtest {
namespace {

// Boost.Math reports a result that underflows as 0 and a failed evaluation through errno
// instead of throwing, so a display tick never ends in an exception. Sums are carried in long
// double inside the library.
using Quiet = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>>;

Verdict verdictOfP(double p) {
  if (!(p >= kFailedBelow)) return Verdict::Failed;  // NaN from a failed evaluation fails too
  if (p < kWeakBelow) return Verdict::Weak;
  return Verdict::Passed;
}

void collectSides(const TailProbability& tail, std::vector<double>& pValues) {
  pValues.push_back(tail.p);
  pValues.push_back(tail.complement);
}

// A p-value with four significant digits.
std::string pText(double p) {
  char text[40];
  std::snprintf(text, sizeof text, "%.4g", p);
  return text;
}

}  // namespace

// A one-sided p-value close to 1 as its distance from 1, which four digits of p would hide.
std::string describePValue(const TailProbability& tail) {
  if (tail.complement > 0 && tail.complement < 0.001) return "1-" + pText(tail.complement);
  return pText(tail.p);
}

double bitBalanceStatistic(const std::array<std::uint64_t, 32>& tallies, std::uint64_t count) {
  if (count == 0) return 0;
  // 2 tally - count is exact in the 64-bit significand of long double for any count a run can
  // reach; its square is not, but keeps 64 significant bits.
  const long double n = static_cast<long double>(count);
  long double sum = 0;
  for (std::uint64_t tally : tallies) {
    const long double deviation = 2.0L * static_cast<long double>(tally) - n;
    sum += deviation * deviation;
  }
  return static_cast<double>(sum / n);
}

TailProbability chiSquareTail(double statistic, double degreesOfFreedom) {
  const boost::math::chi_squared_distribution<double, Quiet> law(degreesOfFreedom);
  const double x = std::max(statistic, 0.0);
  return {boost::math::cdf(boost::math::complement(law, x)), boost::math::cdf(law, x)};
}

double poissonTwoSided(std::uint64_t observed, double mean) {
  const boost::math::poisson_distribution<double, Quiet> law(mean);
  const double k = static_cast<double>(observed);
  const double atMost = boost::math::cdf(law, k);
  // P(X >= k) = P(X > k - 1), from the upper tail itself rather than 1 - P(X < k).
  const double atLeast =
      observed == 0 ? 1.0 : boost::math::cdf(boost::math::complement(law, k - 1));
  return std::min(1.0, 2 * std::min(atMost, atLeast));
}

double correctedPValue(double smallest, std::size_t count) {
  if (!(smallest >= 0) || count == 0) return smallest;  // NaN stays NaN
  if (smallest >= 1) return 1;
  return -std::expm1(static_cast<double>(count) * std::log1p(-smallest));
}

Verdict correctedVerdict(double smallest, std::size_t looks) {
  return verdictOfP(correctedPValue(smallest, looks));  // NaN from a failed evaluation fails
}

namespace {

std::vector<double> pValuesOf(const std::optional<TailProbability>& bits,
                              std::optional<double> zeros,
                              std::span<const std::optional<TailProbability>> sequence) {
  std::vector<double> pValues;
  if (!bits) return pValues;
  collectSides(*bits, pValues);
  if (zeros) pValues.push_back(*zeros);
  for (const auto& tail : sequence) {
    if (tail) collectSides(*tail, pValues);
  }
  return pValues;
}

Verdict verdictOfAll(const std::vector<double>& pValues) {
  if (pValues.empty()) return Verdict::TooFewValues;
  double smallest = 1;
  for (double p : pValues) {
    if (!(p >= 0)) return Verdict::Failed;  // a failed evaluation
    smallest = std::min(smallest, p);
  }
  return correctedVerdict(smallest, pValues.size());
}

}  // namespace

RandomnessReport judgeRandomness(const TesterState& state, const SequenceTally& sequence) {
  RandomnessReport report = judgeRandomness(state);
  std::vector<std::optional<TailProbability>> tails;
  for (const SequenceStatistic& test : sequence.statistics()) {
    SequencePValue entry{test.key, test.name, test.minValues, std::nullopt, Verdict::TooFewValues};
    if (test.statistic) entry.tail = chiSquareTail(*test.statistic, test.degreesOfFreedom);
    tails.push_back(entry.tail);
    report.sequence.push_back(entry);
  }
  const std::vector<double> pValues = pValuesOf(report.bits, report.zeros, tails);
  report.verdict = verdictOfAll(pValues);
  report.looks = pValues.size();
  // Each test's own state, with the same correction: the table shows which test made the
  // verdict.
  for (SequencePValue& entry : report.sequence) {
    if (entry.tail && report.bits) {
      entry.verdict =
          correctedVerdict(std::min(entry.tail->p, entry.tail->complement), report.looks);
    }
  }
  return report;
}

RandomnessReport judgeRandomness(const TesterState& state) {
  RandomnessReport report;
  const std::uint64_t count = state.valueCount;
  if (count >= kBitBalanceMinValues) {
    report.bits = chiSquareTail(bitBalanceStatistic(state.bitCounts.counts(), count), 32);
  }
  if (count >= kZerosMinValues) {
    report.zeros = poissonTwoSided(state.repeatCount, static_cast<double>(count) / 4294967296.0);
  }
  const std::vector<double> pValues = pValuesOf(report.bits, report.zeros, {});
  report.verdict = verdictOfAll(pValues);
  report.looks = pValues.size();
  return report;
}

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
      return "passed";
    case Verdict::Weak:
      return "weak";
    case Verdict::Failed:
      return "failed";
    case Verdict::TooFewValues:
      break;
  }
  return "n/a";
}

std::string describePValues(const RandomnessReport& report) {
  std::string text = report.bits
                         ? "Bits p = " + describePValue(*report.bits)
                         : "Bits p after " + std::to_string(kBitBalanceMinValues) + " values";
  text += "    ";
  text += report.zeros ? "Zeros p = " + pText(*report.zeros)
                       : "Zeros p after " + std::to_string(kZerosMinValues) + " values";
  return text;
}

std::string describeVerdict(Verdict verdict) {
  return verdict == Verdict::TooFewValues ? "not enough values yet" : verdictName(verdict);
}

}  // namespace randtest
