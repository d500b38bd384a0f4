/*
 * Connects writeValueStream to standard output and turns the way the stream ended into an exit
 * code. Messages go to standard error, so they don't mix with the words of the stream.
 */
#include "standard_output_stream.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "value_stream.h"
#include "windowless_tester.h"

namespace randtest {
namespace {

class StandardOutput : public ByteSink {
 public:
  // write may take only part of the bytes, so the loop moves on by what was taken until nothing is
  // left. A call interrupted by a signal is repeated from the same place.
  Result write(const std::uint8_t* bytes, std::size_t size) override {
    while (size > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        if (errno == EPIPE) return Result::ReaderGone;
        // Saved at once, because later library calls may change errno before the message is
        // written.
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

}  // namespace

int streamToStandardOutput(const GeneratorRequest& request) {
  // Raw words would reach a terminal as control sequences.
  if (::isatty(STDOUT_FILENO) == 1) {
    std::fputs("randtest: standard output is a terminal; send the stream into a pipe or a file\n",
               stderr);
    return 1;
  }
  // A reader that goes away ends the stream through EPIPE instead of killing the program.
  std::signal(SIGPIPE, SIG_IGN);

  auto windowless = std::make_unique<WindowlessTester>(request.seed);
  StandardOutput output;
  const StreamResult result =
      writeValueStream(windowless->tester(), request.generator, request.count, output);
  // A reader that leaves early counts as success, since a test battery may stop once it has enough
  // values.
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
