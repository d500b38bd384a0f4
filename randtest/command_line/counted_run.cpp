/*
 * Drives a Tester in blocks and turns its state and verdict into text. runCounted leaves the
 * figures in the tester's state and returns only how the run ended, so the figures of a stopped or
 * failed run can still be passed to formatRunReport.
 */
#include "counted_run.h"

#include <algorithm>
#include <cstdio>

namespace randtest {
namespace {

// 17 significant digits are enough to read the same double back.
std::string fullPrecision(std::optional<double> p) {
  if (!p) return "n/a";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", *p);
  return text;
}

}  // namespace

CountedRunEnd runCounted(Tester& tester, int index, std::optional<std::uint64_t> count,
                         const volatile std::sig_atomic_t& stop) {
  tester.startRun(index);
  std::uint64_t left = count.value_or(0);
  // Without a count `left` stays 0 and isn't consulted. A count of 0 starts the run but takes no
  // step.
  while (!count || left > 0) {
    if (stop != 0) return {StepError::None, true};
    // The minimum is taken in 64 bits before narrowing; casting a count of 2^32 first would give a
    // block of 0.
    const unsigned block =
        count ? static_cast<unsigned>(std::min<std::uint64_t>(left, kCountedRunBlock))
              : kCountedRunBlock;
    const std::uint64_t before = tester.state().valueCount;
    const StepError error = tester.runCyclesCounted(index, block);
    if (error != StepError::None) return {error, false};
    if (count) left -= tester.state().valueCount - before;
  }
  return {};
}

std::string formatRunReport(const TesterState& state, const RandomnessReport& report,
                            Verdict verdict) {
  std::string text = "count: " + std::to_string(state.valueCount) + "\ntallies:";
  for (std::uint64_t tally : state.bitCounts.counts()) text += ' ' + std::to_string(tally);
  text += "\nzeros: " + std::to_string(state.repeatCount);
  text += "\nmin: " + std::to_string(state.minCount());
  text += "\naverage: " + std::to_string(state.averageCount());
  text += "\nmax: " + std::to_string(state.maxCount());
  text += "\np-bits: " +
          fullPrecision(report.bits ? std::optional<double>(report.bits->p) : std::nullopt);
  text += "\np-zeros: " + fullPrecision(report.zeros);
  for (const SequencePValue& test : report.sequence) {
    text += "\np-" + std::string(test.key) + ": " +
            fullPrecision(test.tail ? std::optional<double>(test.tail->p) : std::nullopt);
  }
  text += "\nverdict: ";
  // The verdict comes from the argument, not from `report`, so a caller can print failed for a run
  // that broke off.
  text += verdictName(verdict);
  text += '\n';
  return text;
}

}  // namespace randtest
