#include "standard_output_run.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "app_startup.h"
#include "counted_run.h"
#include "windowless_tester.h"
#include "word_input.h"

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

// Prints the figures and the verdict; returns the exit code.
int printFigures(Tester& tester, bool failedAnyway) {
  const RandomnessReport report = judgeRandomness(tester.state(), tester.sequenceTally());
  const Verdict verdict = failedAnyway ? Verdict::Failed : report.verdict;
  const std::string text = formatRunReport(tester.state(), report, verdict);
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("randtest: cannot write the figures to standard output\n", stderr);
    return 1;
  }
  return exitCodeOf(verdict);
}

// The words of a file or of standard input until it ends.
int runInputToStandardOutput(const GeneratorRequest& request) {
  std::string error;
  const std::optional<int> fd = openWordInput(*request.input, error);
  if (!fd) {
    std::fprintf(stderr, "randtest: %s\n", error.c_str());
    return 1;
  }
  WindowlessTester windowless(0u);
  Tester& tester = windowless.tester();
  tester.clearCounts();
  WordInput input(*fd);
  const InputRunEnd end = runInput(tester, input, request.count, stopRequested);
  if (*fd != STDIN_FILENO) ::close(*fd);
  // An input that cannot be read to its end has not been judged whole.
  const int exitCode = printFigures(tester, end.failed);
  if (end.failed) {
    const std::string name = *request.input == "-" ? "standard input" : *request.input;
    std::fprintf(stderr, "randtest: %s: %s\n", name.c_str(), input.error().c_str());
  }
  if (end.partialBytes > 0)
    std::fprintf(stderr, "randtest: %s\n", describePartialWord(end.partialBytes).c_str());
  return exitCode;
}

}  // namespace

int runToStandardOutput(const GeneratorRequest& request) {
  stopOnTerminationSignals();
  platform::ignoreBrokenPipes();
  if (request.input) return runInputToStandardOutput(request);
  if (!request.count && ::isatty(STDERR_FILENO) == 1) {
    std::fputs("randtest: running until interrupted (Ctrl+C)\n", stderr);
  }
  WindowlessTester windowless(request.seed);
  Tester& tester = windowless.tester();
  const CountedRunEnd end = runCounted(tester, request.generator, request.count, stopRequested);
  // A generator that cannot go on has failed, whatever its values so far looked like.
  const int exitCode = printFigures(tester, end.error != StepError::None);
  if (end.error != StepError::None)
    std::fprintf(stderr, "randtest: %s\n", stepErrorText(end.error));
  return exitCode;
}

}  // namespace randtest
