#pragma once
// The comparison of two logs: every record line of Log A that stands in Log B together with
// its next two lines is listed as a block of four Log A lines and an empty line, and the list
// ends with a separator and two counters. The same run can also list the other record lines,
// those whose three lines stand nowhere in Log B, in blocks of the same shape.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "line_source.h"

namespace logcompare {

// Trimmed of codes 0 to 32 at both ends and with a-z upper-cased, the line is at least six
// characters long and begins with "TEXT".
bool IsRecordLine(std::string_view line);

// A log needs this many lines for a comparison to take place.
inline constexpr std::size_t kMinimumLines = 7;

// The summary lines; the Cyrillic words are Windows-1251 bytes.
inline constexpr std::string_view kSeparatorLine = "---------------------------";
inline constexpr std::string_view kMatchCountPrefix =
    "\xD1\xFA\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFF/Concurrence  ";
inline constexpr std::string_view kRecordCountPrefix = "\xCE\xF2 \xCE\xE1\xF9\xEE / Of ALL  ";
// The list of missing records ends with the separator, this prefix and their count, and the
// record count line as above.
inline constexpr std::string_view kMissingCountPrefix = "Missing  ";

// The flag, hooks and counters of comparison runs. The caller sets StopRequested from inside
// PumpEvents to end a run early; a stopped run still writes its summary lines.
struct ComparisonRun {
  bool StopRequested = false;
  std::size_t MatchCount = 0;   // blocks written
  std::size_t RecordCount = 0;  // record lines of Log A reached, the one under way included
  std::size_t MissingCount = 0;  // record lines of Log A reached that have no block in Log B
  // Where the record lines without a block in Log B are listed, each as the block it would
  // have written, if anywhere. The list is cleared with the result and ends with its own
  // summary: the separator, the missing count and the record count.
  ResultList* Missing = nullptr;
  bool Stopped = false;         // the run ended early at a stop; known when RunFinished is raised
  std::function<void()> PumpEvents;
  std::function<void()> RunStarted;   // before the result is cleared
  std::function<void()> RunFinished;  // before the summary lines are written
  // Run time between two PumpEvents calls; zero pumps before every step.
  std::chrono::nanoseconds PumpInterval = std::chrono::milliseconds(1);
};

// Runs a comparison; false, with nothing changed and no event raised, when either log has
// fewer than kMinimumLines lines. Log B is looked up through an index, so a run costs about
// the two logs' lengths plus the blocks written; neither log may change during the run (the
// window keeps both read-only meanwhile).
bool CompareLogs(ComparisonRun& run, const LineSource& logA, const LineSource& logB,
                 ResultList& result);

// Pieces shared with other ways of running the same comparison.
namespace run_steps {
// Clears the flag, checks the sizes, raises RunStarted, clears result and counters.
bool Begin(ComparisonRun& run, const LineSource& logA, const LineSource& logB, ResultList& result);
// Writes A[i] to A[i+3] and an empty line, and counts the block.
void WriteBlock(ComparisonRun& run, const LineSource& logA, std::size_t i, ResultList& result);
// Writes the same block into the run's list of missing records, if it has one, and counts it.
void WriteMissingBlock(ComparisonRun& run, const LineSource& logA, std::size_t i);
// Raises RunFinished and writes the summary lines.
void Finish(ComparisonRun& run, ResultList& result);
// Calls PumpEvents; true when the run must stop.
bool PumpAndCheckStop(ComparisonRun& run);
}  // namespace run_steps

}  // namespace logcompare
