/*
 * Compares two logs by brute force: a record line of Log A is tried against every line of Log B,
 * and each place where three lines agree writes one more block. A stop ends the scan early but
 * still goes through Finish.
 */
#include "plain_scan.h"

namespace logcompare {
namespace {

// False when stopped.
bool ScanRecords(ComparisonRun& run, const LineSource& logA, const LineSource& logB,
                 ResultList& result) {
  const std::size_t countA = logA.LineCount();
  const std::size_t countB = logB.LineCount();
  for (std::size_t i = 0; i < countA; ++i) {
    if (run_steps::PumpAndCheckStop(run)) return false;
    if (!IsRecordLine(logA.LineAt(i))) continue;
    ++run.RecordCount;
    for (std::size_t j = 0; j < countB; ++j) {
      if (run_steps::PumpAndCheckStop(run)) return false;
      if (logA.LineAt(i) == logB.LineAt(j) && logA.LineAt(i + 1) == logB.LineAt(j + 1) &&
          logA.LineAt(i + 2) == logB.LineAt(j + 2)) {
        run_steps::WriteBlock(run, logA, i, result);
      }
    }
  }
  return true;
}

}  // namespace

bool CompareLogsByPlainScan(ComparisonRun& run, const LineSource& logA, const LineSource& logB,
                            ResultList& result) {
  if (!run_steps::Begin(run, logA, logB, result)) return false;
  run.Stopped = !ScanRecords(run, logA, logB, result);
  run_steps::Finish(run, result);
  return true;
}

}  // namespace logcompare
