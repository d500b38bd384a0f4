/*
 * Converts between chi-square statistics and their tail probabilities, so that a rare event's
 * p-value can stand in for a test's main statistic and still be read through the same law.
 */
#include "decisive_evidence.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "quiet_math_policy.h"

namespace randtest {

std::optional<double> withDecisiveEvidence(std::optional<double> mainStatistic,
                                           double degreesOfFreedom, double rareTail) {
  if (rareTail >= kDecisiveBelow) return mainStatistic;
  // Stays 1 without a main statistic, so the rare tail is the smaller: 1e-12 comes out as 2e-12.
  double mainTail = 1;
  if (mainStatistic) {
    const boost::math::chi_squared_distribution<double, QuietMath> law(degreesOfFreedom);
    mainTail = boost::math::cdf(boost::math::complement(law, std::max(*mainStatistic, 0.0)));
  }
  return statisticOfUpperTail(std::min(1.0, 2 * std::min(mainTail, rareTail)), degreesOfFreedom);
}

double poissonUpperTail(std::uint64_t count, double mean) {
  if (count == 0) return 1;
  // Checked after the count, so that no events in no trials give 1 and leave the main statistic
  // alone.
  if (mean <= 0) return 0;
  // P(X >= k) is the regularised lower incomplete gamma function P(k, mean).
  return boost::math::gamma_p(static_cast<double>(count), mean, QuietMath());
}

double statisticOfUpperTail(double upperTail, double degreesOfFreedom) {
  constexpr double kFloor = 1e-300;
  const boost::math::chi_squared_distribution<double, QuietMath> law(degreesOfFreedom);
  // A tail of 0 would put the quantile at infinity; the floor keeps it finite.
  return boost::math::quantile(boost::math::complement(law, std::clamp(upperTail, kFloor, 1.0)));
}

double restatedStatistic(double statistic, double fromDegrees, double toDegrees) {
  const boost::math::chi_squared_distribution<double, QuietMath> from(fromDegrees);
  const double x = std::max(statistic, 0.0);
  const double upper = boost::math::cdf(boost::math::complement(from, x));
  const double lower = boost::math::cdf(from, x);
  // An upper tail of 1 - 1e-20 rounds to 1 in a double, while the lower one still holds 1e-20.
  if (upper <= lower) return statisticOfUpperTail(upper, toDegrees);
  const boost::math::chi_squared_distribution<double, QuietMath> to(toDegrees);
  return boost::math::quantile(to, std::max(lower, 1e-300));
}

}  // namespace randtest
