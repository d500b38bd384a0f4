#pragma once
// The stream of a generator's values on standard output.

#include "command_line.h"

namespace randtest {

// Writes the stream that `request` asks for and returns the program's exit code: 0 when the
// count is reached or the reader has closed the pipe, 1 when the stream cannot be written or a
// Generator 1 step fails (with the reason on standard error).
int streamToStandardOutput(const GeneratorRequest& request);

}  // namespace randtest
