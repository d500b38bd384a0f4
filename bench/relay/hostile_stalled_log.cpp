// The server's standard output is a pipe that nobody reads; once the pipe is full every log line
// finds it full. Ping-pong pairs then run for some seconds and must keep being relayed.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostile_scenarios.h"
#include "load_clients.h"
#include "pingpong_load.h"

namespace relay_bench {

Verdict stalledLogReader(const std::string& program) {
  constexpr int PAIRS = 10;
  constexpr int SECONDS = 5;
  constexpr long TARGET_MESSAGES = 1000;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) fail("pipe failed");
  std::vector<long> perSecond;
  int exitCode = -1;
  {
    ServerProcess server(program, pipe[1]);
    ::close(pipe[1]);  // the read end stays open and unread until the server has ended
    PingPongLoad pairs(PAIRS, "");
    pairs.start();
    for (int second = 0; second < SECONDS; ++second) {
      perSecond.push_back(pairs.runUntil(Clock::now() + std::chrono::seconds(1)));
    }
    exitCode = server.stop();
  }
  ::close(pipe[0]);

  long total = 0;
  bool everySecond = true;
  std::string counts;
  for (const long count : perSecond) {
    total += count;
    everySecond = everySecond && count > 0;
    counts += (counts.empty() ? "" : ", ") + std::to_string(count);
  }
  Verdict verdict;
  verdict.passed = everySecond && total >= TARGET_MESSAGES && exitCode == 0;
  char line[400];
  std::snprintf(line, sizeof line,
                "stalled log reader: %d pairs relayed %ld messages in %d s (per second: %s); "
                "server %s; target: messages relayed every second, %ld in all",
                PAIRS, total, SECONDS, counts.c_str(),
                exitCode == 0 ? "ended on SIGTERM with exit code 0"
                              : "did not end on SIGTERM with exit code 0 (killed or failed)",
                TARGET_MESSAGES);
  verdict.line = line;
  return verdict;
}

}  // namespace relay_bench
