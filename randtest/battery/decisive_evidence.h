#pragma once
// Evidence that settles a test early: beside its main statistic, a test may watch for an event
// that independent uniform values almost never give (a matrix of very low rank, a distance
// between repeats that comes far too often). The event's own tail probability then speaks from
// the first values on, long before the main statistic has the values its law needs, and a flaw
// that shows in every matrix fails within a few of them.

#include <cstdint>
#include <optional>

namespace randtest {

// A rare event's tail counts once it is below this; above it, the main statistic speaks alone,
// unchanged.
inline constexpr double kDecisiveBelow = 1e-4;

// The statistic of a test of `degreesOfFreedom` from its main statistic (none while it is short
// of values) and the tail of its rare event, `rareTail`. While the rare tail is above
// kDecisiveBelow that is the main statistic itself; below it, the statistic whose chi-square
// upper tail is the smaller of the two tails doubled for the two looks (Bonferroni), so that a
// sound generator fails no more often than one p-value alone makes it, and the tail of "too
// even" (1 minus that) stays far from 0.
std::optional<double> withDecisiveEvidence(std::optional<double> mainStatistic,
                                           double degreesOfFreedom, double rareTail);

// P(X >= count) for X Poisson with `mean`: the tail of `count` rare events among many trials of
// chance `mean` / trials each. 1 for a count of 0.
double poissonUpperTail(std::uint64_t count, double mean);

// The chi-square statistic of `degreesOfFreedom` whose upper tail is `upperTail`; a tail that
// underflows reads as one of 10^-300.
double statisticOfUpperTail(double upperTail, double degreesOfFreedom);

// A chi-square statistic of `fromDegrees` restated as the statistic of `toDegrees` with the
// same tails: the smaller tail is carried over, so a tail near 0 on either side keeps its
// digits.
double restatedStatistic(double statistic, double fromDegrees, double toDegrees);

}  // namespace randtest
