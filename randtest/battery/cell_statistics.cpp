#include "cell_statistics.h"

#include <boost/math/distributions/binomial.hpp>
#include <cmath>

#include "quiet_math_policy.h"

namespace randtest {
namespace {

using Binomial = boost::math::binomial_distribution<double, QuietMath>;

// Beyond this many standard deviations of the first cell's count, its chances add nothing a
// double can hold beside the rest.
constexpr double kSpread = 10;

}  // namespace

double pearsonStatistic(std::span<const std::uint64_t> counts,
                        std::span<const double> probabilities) {
  long double total = 0;
  for (std::uint64_t count : counts) total += static_cast<long double>(count);
  if (total == 0) return 0;
  long double sum = 0;
  for (std::size_t cell = 0; cell < counts.size(); ++cell) {
    const long double expected = total * probabilities[cell];
    const long double deviation = static_cast<long double>(counts[cell]) - expected;
    sum += deviation * deviation / expected;
  }
  return static_cast<double>(sum);
}

// The first cell's count a is binomial; given a, the second cell's count b is binomial over the
// rest. For each a the statistic is a convex quadratic in b, below the observed value on one
// interval of b, whose chance is a difference of two binomial distribution functions.
ExactTails threeCellTails(const std::array<std::uint64_t, 3>& counts,
                          const std::array<double, 3>& probabilities) {
  const std::uint64_t total = counts[0] + counts[1] + counts[2];
  if (total == 0) return {};
  const double n = static_cast<double>(total);
  const double e0 = n * probabilities[0];
  const double e1 = n * probabilities[1];
  const double e2 = n * probabilities[2];
  auto statistic = [&](double a, double b) {
    const double c = n - a - b;
    return (a - e0) * (a - e0) / e0 + (b - e1) * (b - e1) / e1 + (c - e2) * (c - e2) / e2;
  };
  const double observed =
      statistic(static_cast<double>(counts[0]), static_cast<double>(counts[1]));
  const double tie = observed * 1e-12 + 1e-12;  // the observed counts, worked out again
  const Binomial first(n, probabilities[0]);
  const double secondShare = probabilities[1] / (probabilities[1] + probabilities[2]);
  const double spread = kSpread * std::sqrt(e0 * (1 - probabilities[0])) + 1;
  const double aLow = std::max(0.0, std::floor(e0 - spread));
  const double aHigh = std::min(n, std::ceil(e0 + spread));
  long double below = 0;
  long double above = 0;
  long double tied = 0;
  for (double a = aLow; a <= aHigh; ++a) {
    const double chanceOfA = boost::math::pdf(first, a);
    const double rest = n - a;
    // The statistic is least at bMin, where d/db = 0, and rises with curvature 1/e1 + 1/e2.
    const double curvature = 1 / e1 + 1 / e2;
    const double bMin = rest * e1 / (e1 + e2);
    const double floorValue = statistic(a, bMin);
    double lo = 1;
    double hi = 0;
    if (floorValue < observed) {
      const double half = std::sqrt((observed - floorValue) / curvature);
      lo = std::max(0.0, std::ceil(bMin - half));
      hi = std::min(rest, std::floor(bMin + half));
      while (lo <= hi && statistic(a, lo) >= observed - tie) ++lo;
      while (hi >= lo && statistic(a, hi) >= observed - tie) --hi;
      while (lo > 0 && statistic(a, lo - 1) < observed - tie) --lo;
      while (hi < rest && statistic(a, hi + 1) < observed - tie) ++hi;
    }
    if (rest == 0) {
      if (lo <= hi) {
        below += chanceOfA;
      } else {
        above += chanceOfA;
        if (std::fabs(statistic(a, 0) - observed) <= tie) tied += chanceOfA;
      }
      continue;
    }
    const Binomial second(rest, secondShare);
    // Counts whose statistic equals the observed one lie next to the interval below it (or
    // at its place, when it is empty): the quadratic meets a level at two points at most. The
    // chances of the classes of the rank test are in the ratio 2 : 1, so such ties occur.
    const double candidates[2] = {lo <= hi ? lo - 1 : std::floor(bMin),
                                  lo <= hi ? hi + 1 : std::ceil(bMin)};
    for (unsigned k = 0; k < 2; ++k) {
      const double b = candidates[k];
      if (k == 1 && b == candidates[0]) break;
      if (b < 0 || b > rest || std::fabs(statistic(a, b) - observed) > tie) continue;
      tied += static_cast<long double>(chanceOfA) * boost::math::pdf(second, b);
    }
    if (lo > hi) {
      above += chanceOfA;
      continue;
    }
    const double underLo = lo > 0 ? boost::math::cdf(second, lo - 1) : 0.0;
    const double overHi = boost::math::cdf(boost::math::complement(second, hi));
    above += static_cast<long double>(chanceOfA) * (underLo + overHi);
    below += static_cast<long double>(chanceOfA) *
             (boost::math::cdf(second, hi) - underLo);
  }
  // The tied counts, among them the observed ones, are among those "above".
  ExactTails tails;
  tails.upper = static_cast<double>(std::max(0.0L, above - tied / 2.0L));
  tails.lower = static_cast<double>(below + tied / 2.0L);
  return tails;
}

double twoDegreeStatisticOf(double upperTail) {
  constexpr double kFloor = 1e-300;
  return -2 * std::log(std::max(upperTail, kFloor));
}

}  // namespace randtest

namespace randtest {

double threeCellStatistic(const std::array<std::uint64_t, 3>& counts,
                          const std::array<double, 3>& probabilities) {
  if (counts[0] + counts[1] + counts[2] < kExactBelow) {
    return twoDegreeStatisticOf(threeCellTails(counts, probabilities).upper);
  }
  return pearsonStatistic(counts, probabilities);
}

}  // namespace randtest
