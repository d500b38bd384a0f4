#pragma once
// The comparison as a plain scan of all of Log B for every record line of Log A, pumping
// before every step. Slow on large logs; kept as the reference that CompareLogs must equal.

#include "record_matching.h"

namespace logcompare {

bool CompareLogsByPlainScan(ComparisonRun& run, const LineSource& logA, const LineSource& logB,
                            ResultList& result);

}  // namespace logcompare
