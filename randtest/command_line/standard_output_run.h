#pragma once
// A run of one generator without a window, its figures and verdict on standard output.

#include "command_line.h"

namespace randtest {

// Runs what `request` asks for and prints the figures as "key: value" lines. Returns the exit
// code: 0 for the verdict passed or weak, 1 for failed (also after a failed Generator 1 step,
// with the reason on standard error, or when standard output cannot be written), 2 when too few
// values were counted for a verdict. SIGINT and SIGTERM end the run early with the figures so
// far; without a count they are the only end of the run.
int runToStandardOutput(const GeneratorRequest& request);

}  // namespace randtest
