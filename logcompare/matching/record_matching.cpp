#include "record_matching.h"

#include "record_index.h"
#include "record_lookahead.h"

namespace logcompare {

bool IsRecordLine(std::string_view line) {
  const auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && isTrimmed(line[begin])) ++begin;
  while (end > begin && isTrimmed(line[end - 1])) --end;
  if (end - begin < 6) return false;
  constexpr std::string_view kWord = "TEXT";
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    char c = line[begin + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kWord[k]) return false;
  }
  return true;
}

namespace run_steps {

bool Begin(ComparisonRun& run, const LineSource& logA, const LineSource& logB, ResultList& result) {
  run.StopRequested = false;
  run.Stopped = false;
  if (logA.LineCount() < kMinimumLines || logB.LineCount() < kMinimumLines) return false;
  if (run.RunStarted) run.RunStarted();
  result.Clear();
  if (run.Missing != nullptr) run.Missing->Clear();
  run.MatchCount = 0;
  run.RecordCount = 0;
  run.MissingCount = 0;
  return true;
}

namespace {

void AppendBlock(const LineSource& logA, std::size_t i, ResultList& list) {
  for (std::size_t k = 0; k < 4; ++k) list.AppendLine(logA.LineAt(i + k));
  list.AppendLine({});
}

}  // namespace

void WriteBlock(ComparisonRun& run, const LineSource& logA, std::size_t i, ResultList& result) {
  AppendBlock(logA, i, result);
  ++run.MatchCount;
}

void WriteMissingBlock(ComparisonRun& run, const LineSource& logA, std::size_t i) {
  if (run.Missing != nullptr) AppendBlock(logA, i, *run.Missing);
  ++run.MissingCount;
}

void Finish(ComparisonRun& run, ResultList& result) {
  if (run.RunFinished) run.RunFinished();
  const std::string records = std::string(kRecordCountPrefix) + std::to_string(run.RecordCount);
  result.AppendLine(kSeparatorLine);
  result.AppendLine(std::string(kMatchCountPrefix) + std::to_string(run.MatchCount));
  result.AppendLine(records);
  if (run.Missing == nullptr) return;
  run.Missing->AppendLine(kSeparatorLine);
  run.Missing->AppendLine(std::string(kMissingCountPrefix) + std::to_string(run.MissingCount));
  run.Missing->AppendLine(records);
}

bool PumpAndCheckStop(ComparisonRun& run) {
  if (run.PumpEvents) run.PumpEvents();
  return run.StopRequested;
}

}  // namespace run_steps

namespace {

// Calls PumpEvents about once per PumpInterval of run time rather than before every step:
// a step here costs nanoseconds, a pump of the window's events microseconds.
class PumpPacer {
 public:
  explicit PumpPacer(ComparisonRun& run)
      : run_(run), everyStep_(run.PumpInterval <= std::chrono::nanoseconds::zero()) {}

  // Called before every step; true when the run must stop.
  bool StepAndCheckStop() {
    if (everyStep_) return run_steps::PumpAndCheckStop(run_);
    // Reading the clock costs tens of nanoseconds, so it is read every few hundred steps.
    if (++steps_ % kStepsPerClockRead != 1) return false;
    const auto now = std::chrono::steady_clock::now();
    if (pumped_ && now - lastPump_ < run_.PumpInterval) return false;
    pumped_ = true;
    const bool stop = run_steps::PumpAndCheckStop(run_);
    lastPump_ = std::chrono::steady_clock::now();
    return stop;
  }

 private:
  static constexpr std::size_t kStepsPerClockRead = 256;
  ComparisonRun& run_;
  const bool everyStep_;
  bool pumped_ = false;
  std::size_t steps_ = 0;
  std::chrono::steady_clock::time_point lastPump_;
};

// The matching loops. A stop seen at any pump leaves exactly the result that a plain scan of
// Log B for every record line leaves when stopped at a matching point: before a line of
// Log A, or between two hits of one record line (which counts as reached). False when stopped.
bool MatchRecords(ComparisonRun& run, const LineSource& logA, const LineSource& logB,
                  ResultList& result) {
  PumpPacer pacer(run);
  const std::size_t countA = logA.LineCount();
  const std::size_t countB = logB.LineCount();
  RecordIndex index;
  const auto stopCheck = [&pacer] { return pacer.StepAndCheckStop(); };
  if (!index.Build(logB, countB, stopCheck)) return false;

  RecordLookahead records(logA, index);
  for (std::size_t i = 0; i < countA; ++i) {
    if (pacer.StepAndCheckStop()) return false;
    std::size_t hits = 0;
    if (!records.IsRecord(i, hits)) continue;
    ++run.RecordCount;
    if (hits == 0) run_steps::WriteMissingBlock(run, logA, i);
    for (std::size_t hit = 0; hit < hits; ++hit) {
      if (pacer.StepAndCheckStop()) return false;
      run_steps::WriteBlock(run, logA, i, result);
    }
  }
  return true;
}

}  // namespace

bool CompareLogs(ComparisonRun& run, const LineSource& logA, const LineSource& logB,
                 ResultList& result) {
  if (!run_steps::Begin(run, logA, logB, result)) return false;
  run.Stopped = !MatchRecords(run, logA, logB, result);
  run_steps::Finish(run, result);
  return true;
}

}  // namespace logcompare
