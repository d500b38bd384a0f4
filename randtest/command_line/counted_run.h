#pragma once
// A run without a window: a generator runs as a run in the window runs it while no event
// arrives, until a number of values is counted or until it is told to stop, and its figures are
// written out as "key: value" lines for scripts.

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "randomness_verdict.h"
#include "tester.h"

namespace randtest {

// The stop flag is looked at after every block of this many values (about a millisecond).
inline constexpr unsigned kCountedRunBlock = 1u << 20;

struct CountedRunEnd {
  StepError error = StepError::None;  // a failed Generator 1 step ends the run
  bool stopped = false;               // `stop` was set before the count was reached
};

// Runs generator `index` of the created `tester` until `count` values are counted (without a
// count, until `stop` is set), or until `stop` is set or a Generator 1 step fails.
CountedRunEnd runCounted(Tester& tester, int index, std::optional<std::uint64_t> count,
                         const volatile std::sig_atomic_t& stop);

// The lines count, tallies (bit 0 first), zeros, min, average, max, p-bits, p-zeros, one p-KEY
// line for each test of successive values in the report, and verdict. The p-values (upper
// tails) have 17 significant digits, or read "n/a" while there are too few values.
std::string formatRunReport(const TesterState& state, const RandomnessReport& report,
                            Verdict verdict);

}  // namespace randtest
