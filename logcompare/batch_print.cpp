#include "batch_print.h"

#include <cerrno>
#include <new>
#include <string_view>

#include <unistd.h>

#include "line_source.h"
#include "log_file.h"
#include "record_matching.h"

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
      AppendForTerminal(line);
    } else {
      buffer_.append(line);
    }
    buffer_.append("\r\n");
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
      }
    }
    buffer_.clear();
    return !failed_;
  }

  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  // C0 controls, DEL and the C1 controls as UTF-8 (C2 80 to C2 9F) become '?'; tabs stay.
  void AppendForTerminal(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      const bool c1 = byte == 0xC2 && i + 1 < line.size() &&
                      static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                      static_cast<unsigned char>(line[i + 1]) <= 0x9F;
      if (c1) ++i;
      const bool control = (byte < 32 && byte != '\t') || byte == 127 || c1;
      buffer_.push_back(control ? '?' : line[i]);
    }
  }

  int out_;
  bool terminal_;
  bool failed_ = false;
  std::string buffer_;
};

int Fail(std::FILE* errors, std::string_view text) {
  std::fprintf(errors, "%.*s.\n", static_cast<int>(text.size()), text.data());
  return 2;
}

}  // namespace

int PrintComparison(const std::string& pathA, const std::string& pathB, int out,
                    std::FILE* errors) {
  try {
    LoadedLog logA = LoadLogFile(pathA, LoadMethod::Map);
    if (logA.outcome != LoadOutcome::Loaded) {
      return Fail(errors, LoadFailureText(logA.outcome, pathA));
    }
    LoadedLog logB = LoadLogFile(pathB, LoadMethod::Map);
    if (logB.outcome != LoadOutcome::Loaded) {
      return Fail(errors, LoadFailureText(logB.outcome, pathB));
    }
    PrintedResult result(out, ::isatty(out) == 1);
    ComparisonRun run;
    // A failed write (a full disk, a closed pipe) ends the run at its next pause.
    run.PumpEvents = [&] { run.StopRequested = run.StopRequested || result.failed(); };
    if (!CompareLogs(run, logA.text, logB.text, result)) return 0;
    if (!result.Flush()) return Fail(errors, "Failed to Save Stream");
    return 0;
  } catch (const std::bad_alloc&) {
    return Fail(errors, kOutOfMemoryText);
  }
}

}  // namespace logcompare
