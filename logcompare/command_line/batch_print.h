#pragma once
// The comparison of two log files without a window, for scripts and pipelines: the result
// page goes to an output as it goes; to a file or a pipe byte for byte as Save writes it, to
// a terminal as the window shows it.

#include <cstdio>
#include <string>

namespace logcompare {

struct PrintOptions {
  // The record lines of Log A missing from Log B, with their count, instead of the hits.
  bool missing = false;
  // A file that looks binary (log_file.h) is a failure instead of a warning.
  bool refuseBinary = false;
};

// Loads both files ("-" for standard input; plain or gzip), compares them as the window does
// and writes the result page to the file descriptor `out`; nothing when a log has fewer than
// seven lines, which one line on `errors` explains. A failure is one line on `errors`,
// "logcompare: " and its reason. Returns the exit status: 0, or 2 after a failure. A file
// that looks binary is named on `errors` and compared all the same, unless refused.
// Where `out` is a terminal each line is written as shown_line.h shows it.
// The files are mapped into memory (ByteBlock::MapFile): the caller handles SIGBUS.
int PrintComparison(const std::string& pathA, const std::string& pathB, int out,
                    std::FILE* errors, const PrintOptions& options = {});

}  // namespace logcompare
