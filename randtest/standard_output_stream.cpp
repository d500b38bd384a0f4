#include "standard_output_stream.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "clock.h"
#include "value_stream.h"

namespace randtest {
namespace {

class StandardOutput : public ByteSink {
 public:
  Result write(const std::uint8_t* bytes, std::size_t size) override {
    while (size > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        if (errno == EPIPE) return Result::ReaderGone;
        failure = errno;
        return Result::Failed;
      }
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return Result::Written;
  }
  int failure = 0;
};

// The clock of the platform, as the window's run has it; a seeded stream repeats, so its tick
// count (added at the start of runs of Generators 1 and 3) is 0.
class StreamHost : public TesterHost {
 public:
  explicit StreamHost(bool seeded) : seeded_(seeded) {}
  std::uint32_t tickCount() override { return seeded_ ? 0 : platform::tickCount(); }
  TimeOfDay utcTimeOfDay() override {
    const platform::TimeOfDay now = platform::utcTimeOfDay();
    return {now.hour, now.minute, now.second, now.millisecond};
  }
  void plotPoint(const ScatterPoint&) override {}

 private:
  bool seeded_;
};

}  // namespace

int streamToStandardOutput(const StreamRequest& request) {
  // Raw words would reach a terminal as control sequences.
  if (::isatty(STDOUT_FILENO) == 1) {
    std::fputs("randtest: standard output is a terminal; send the stream into a pipe or a file\n",
               stderr);
    return 1;
  }
  // A reader that goes away ends the stream through EPIPE instead of killing the program.
  std::signal(SIGPIPE, SIG_IGN);

  StreamHost host(request.seed.has_value());
  auto tester = std::make_unique<Tester>(host, SideInputChoices{});
  if (request.seed) {
    tester->initTesterWithSeed(*request.seed);
  } else {
    // As in the window, the carried word starts from an address of the program.
    tester->setSideInputChoices(
        {SideInputChoices{}.sideFlags,
         static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tester.get())) | 1u});
    tester->initTester();
  }
  StandardOutput output;
  const StreamResult result = writeValueStream(*tester, request.generator, request.count, output);
  switch (result.end) {
    case StreamEnd::CountReached:
    case StreamEnd::ReaderGone:
      return 0;
    case StreamEnd::WriteFailed:
      std::fprintf(stderr, "randtest: cannot write the stream: %s\n",
                   std::strerror(output.failure));
      return 1;
    case StreamEnd::StepFailed:
      std::fprintf(stderr, "randtest: %s\n", stepErrorText(result.stepError));
      return 1;
  }
  return 1;
}

}  // namespace randtest
