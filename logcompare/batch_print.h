#pragma once
// The comparison of two log files without a window, for scripts and pipelines: the result
// page goes to an output, byte for byte with CR LF after every line, as it goes.

#include <cstdio>
#include <string>

namespace logcompare {

// Loads both files, compares them as the window does and writes the result page to the file
// descriptor `out`; nothing when a log has fewer than seven lines. A failure's text, as the
// window shows it, goes to `errors`. Returns the exit status: 0, or 2 after a failure.
// Where `out` is a terminal, control characters are written as '?' so that no log can steer it.
// The files are mapped into memory (ByteBlock::MapFile): the caller handles SIGBUS.
int PrintComparison(const std::string& pathA, const std::string& pathB, int out,
                    std::FILE* errors);

}  // namespace logcompare
