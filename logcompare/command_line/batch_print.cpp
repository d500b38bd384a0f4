#include "batch_print.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "forward_lines.h"
#include "line_source.h"
#include "log_file.h"
#include "record_matching.h"
#include "shown_line.h"

namespace logcompare {
namespace {

// A result list that writes its lines out through a buffer instead of keeping them.
class PrintedResult : public ResultList {
 public:
  PrintedResult(int out, bool terminal) : out_(out), terminal_(terminal) {
    buffer_.reserve(kBufferSize + 64);
  }

  void Clear() override {}  // nothing is written before a run clears its result

  void AppendLine(std::string_view line) override {
    if (terminal_) {
      AppendShownLine(buffer_, line);
      buffer_.append("\n");
    } else {
      buffer_.append(line);
      buffer_.append("\r\n");
    }
    if (buffer_.size() >= kBufferSize) Flush();
  }

  // Writes what is buffered; false once any write has failed.
  bool Flush() {
    std::size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
      const ssize_t wrote = ::write(out_, buffer_.data() + done, buffer_.size() - done);
      if (wrote > 0) {
        done += static_cast<std::size_t>(wrote);
      } else if (wrote < 0 && errno != EINTR) {
        failed_ = true;
        error_ = errno;
      }
    }
    buffer_.clear();
    return !failed_;
  }

  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  int out_;
  bool terminal_;
  bool failed_ = false;
  int error_ = 0;
  std::string buffer_;
};

// A file's name in a message: what a person would read, with nothing that acts on a terminal.
std::string NameOf(const std::string& path) {
  return path == kStandardInputName ? "standard input" : ShownLine(path);
}

int Fail(std::FILE* errors, const std::string& text) {
  std::fprintf(errors, "logcompare: %s\n", text.c_str());
  return 2;
}

// A log as the batch run reads it: front to back, without rows.
struct BatchLog {
  LoadOutcome outcome = LoadOutcome::Loaded;
  std::string reason;
  ForwardLines lines;
  bool looksBinary = false;
};

BatchLog LoadBatchLog(const std::string& path) {
  LoadedBytes loaded = LoadLogBytes(path, LoadMethod::Map);
  if (loaded.outcome != LoadOutcome::Loaded) {
    return {loaded.outcome, std::move(loaded.reason), {}, false};
  }
  return {LoadOutcome::Loaded, {}, ForwardLines(std::move(loaded.bytes)), loaded.looksBinary};
}

// A result list that keeps nothing: the page that is not printed.
class DiscardedResult : public ResultList {
 public:
  void Clear() override {}
  void AppendLine(std::string_view) override {}
};

std::string BinaryText(const std::string& path) {
  return NameOf(path) + " looks binary (NUL bytes)";
}

// Names each log that looks binary on `errors`; true when one of them is refused for it.
bool ReportBinaryLogs(const std::string& pathA, const BatchLog& logA, const std::string& pathB,
                      const BatchLog& logB, bool refuse, std::FILE* errors) {
  for (const auto& [path, log] : {std::pair{&pathA, &logA}, {&pathB, &logB}}) {
    if (!log->looksBinary) continue;
    std::fprintf(errors, "logcompare: %s%s\n", BinaryText(*path).c_str(),
                 refuse ? "; not compared (--refuse-binary)" : "");
    if (refuse) return true;
  }
  return false;
}

// What keeps a log from loading, in words; empty when it loaded.
std::string LoadFailure(const std::string& path, const BatchLog& log) {
  if (log.outcome == LoadOutcome::Loaded) return {};
  const char* verb = log.outcome == LoadOutcome::CannotOpen ? "cannot open " : "cannot read ";
  return verb + NameOf(path) + ": " + log.reason;
}

// Loads both logs at once: inflating a gzip log is work enough for a processor of its own.
// The first failure in the order A, B is the one reported; empty when both loaded.
std::string LoadBoth(const std::string& pathA, const std::string& pathB, BatchLog& logA,
                     BatchLog& logB) {
  std::exception_ptr failedB;
  std::thread loadB([&] {
    try {
      logB = LoadBatchLog(pathB);
    } catch (...) {
      failedB = std::current_exception();
    }
  });
  std::exception_ptr failedA;
  try {
    logA = LoadBatchLog(pathA);
  } catch (...) {
    failedA = std::current_exception();
  }
  loadB.join();
  if (failedA) std::rethrow_exception(failedA);
  const std::string failureA = LoadFailure(pathA, logA);
  if (!failureA.empty()) return failureA;
  if (failedB) std::rethrow_exception(failedB);
  return LoadFailure(pathB, logB);
}

}  // namespace

int PrintComparison(const std::string& pathA, const std::string& pathB, int out,
                    std::FILE* errors, const PrintOptions& options) {
  try {
    if (pathA == kStandardInputName && pathB == kStandardInputName) {
      return Fail(errors, "only one of the two logs can be - (standard input)");
    }
    BatchLog logA;
    BatchLog logB;
    const std::string failure = LoadBoth(pathA, pathB, logA, logB);
    if (!failure.empty()) return Fail(errors, failure);
    if (ReportBinaryLogs(pathA, logA, pathB, logB, options.refuseBinary, errors)) return 2;
    PrintedResult result(out, ::isatty(out) == 1);
    DiscardedResult notPrinted;
    ComparisonRun run;
    if (options.missing) run.Missing = &result;
    // A failed write (a full disk, a closed pipe) ends the run at its next pause.
    run.PumpEvents = [&] { run.StopRequested = run.StopRequested || result.failed(); };
    if (!CompareLogs(run, logA.lines, logB.lines,
                     options.missing ? static_cast<ResultList&>(notPrinted) : result)) {
      const bool shortA = logA.lines.LineCount() < kMinimumLines;
      std::fprintf(errors, "logcompare: nothing to compare: %s has fewer than %zu lines\n",
                   NameOf(shortA ? pathA : pathB).c_str(), kMinimumLines);
      return 0;
    }
    if (!result.Flush()) {
      return Fail(errors, std::string("cannot write the result: ") + std::strerror(result.error()));
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return Fail(errors, "out of memory");
  }
}

}  // namespace logcompare
