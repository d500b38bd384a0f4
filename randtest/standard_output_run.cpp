#include "standard_output_run.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "app_startup.h"
#include "counted_run.h"
#include "windowless_tester.h"

namespace randtest {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
  stopRequested = 1;
}

// The first SIGINT or SIGTERM ends the run after its current block; the handler then gives way
// to the default, so a second one ends the program at once.
void stopOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int exitCodeOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
    case Verdict::Weak:
      return 0;
    case Verdict::Failed:
      return 1;
    case Verdict::TooFewValues:
      break;
  }
  return 2;
}

}  // namespace

int runToStandardOutput(const GeneratorRequest& request) {
  stopOnTerminationSignals();
  platform::ignoreBrokenPipes();
  if (!request.count && ::isatty(STDERR_FILENO) == 1) {
    std::fputs("randtest: running until interrupted (Ctrl+C)\n", stderr);
  }
  WindowlessTester windowless(request.seed);
  Tester& tester = windowless.tester();
  const CountedRunEnd end = runCounted(tester, request.generator, request.count, stopRequested);

  const RandomnessReport report = judgeRandomness(tester.state());
  // A generator that cannot go on has failed, whatever its values so far looked like.
  const Verdict verdict = end.error != StepError::None ? Verdict::Failed : report.verdict;
  const std::string text = formatRunReport(tester.state(), report, verdict);
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("randtest: cannot write the figures to standard output\n", stderr);
    return 1;
  }
  if (end.error != StepError::None)
    std::fprintf(stderr, "randtest: %s\n", stepErrorText(end.error));
  return exitCodeOf(verdict);
}

}  // namespace randtest
