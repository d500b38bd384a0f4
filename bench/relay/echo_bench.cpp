// The cost of the relay log's echo on standard output per line: the terminal conversion alone
// (against a plain copy of the same bytes), and a line queued and written by the echo writer
// in batches of 100 lines, as a busy server adds them between two passes of its event loop.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/text/nonblocking_output.h"
#include "platform/text/terminal_text.h"
#include "relay/shared/echo_writer.h"

namespace {

const std::string ASCII_LINE = "Upload started: Sender: alice, Recipient: bob\r\n";
const std::string CYRILLIC_LINE = "Msg from alice: \xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xF1\xE8?\r\n";
const std::string CONTROL_LINE = "Ubob \x1B[31mred\x1B[0m\r\nAccepted client connection\x07\r\n";

const std::string& lineFor(int kind) {
  return kind == 0 ? ASCII_LINE : kind == 1 ? CYRILLIC_LINE : CONTROL_LINE;
}

void PlainCopy(benchmark::State& state) {
  const std::string& line = lineFor(static_cast<int>(state.range(0)));
  std::string out;
  for (auto _ : state) {
    out.clear();
    out.append(line);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(PlainCopy)->Arg(0)->Arg(1)->Arg(2);

void TerminalText(benchmark::State& state) {
  const std::string& line = lineFor(static_cast<int>(state.range(0)));
  std::string out;
  for (auto _ : state) {
    out.clear();
    platform::appendTerminalText(out, line);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(TerminalText)->Arg(0)->Arg(1)->Arg(2);

// Into /dev/null through a description of its own, as standard output would be written.
void EchoToDevNull(benchmark::State& state) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  {
    relay::EchoWriter echo(std::make_unique<platform::NonBlockingOutput>(null),
                           platform::appendTerminalText);
    int queued = 0;
    for (auto _ : state) {
      echo.append_line(ASCII_LINE);
      if (++queued == 100) {
        echo.flush();
        queued = 0;
      }
    }
    state.SetItemsProcessed(state.iterations());
  }
  ::close(null);
}
BENCHMARK(EchoToDevNull);

}  // namespace

BENCHMARK_MAIN();
