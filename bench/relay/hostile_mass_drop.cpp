// 8,000 logged-in clients drop at once (their sockets closed in one tight loop) while a ping-pong
// pair goes on talking: every close must cost the server little, so the pair is not held up.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "hostile_scenarios.h"
#include "load_clients.h"
#include "pingpong_load.h"

namespace relay_bench {

namespace {

long countOf(const std::string& path, const std::string& text) {
  std::ifstream file(path);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  long count = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

Verdict massDrop(const std::string& program) {
  constexpr int CLIENTS = 8000;
  constexpr double TARGET_MS = 100;
  const std::string logPath = "/tmp/relay_hostile_drop.log";
  const int log = openLogFile(logPath);
  ServerProcess server(program, log);
  ::close(log);

  std::vector<int> crowd;
  for (int i = 0; i < CLIENTS; ++i) crowd.push_back(startConnect());
  auto nameOf = [](std::size_t i) { return std::string("d").append(std::to_string(i)); };
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    expectBytes(crowd[i], greetingRecord(), "a greeting");
    sendAll(crowd[i], std::string("H").append(nameOf(i)));
  }
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    expectBytes(crowd[i], serverRecord('L', "Welcome to my world, " + nameOf(i) + "!"),
                "a welcome");
  }

  PingPongLoad pair(1, "m");
  pair.start();
  const double cpuAtStart = server.cpuSeconds();
  pair.runUntil(Clock::now() + std::chrono::seconds(1));
  const Spread before = spreadOf(pair.roundTripUs());
  // The server's time per round trip of the pair, to take out of its time during the drop.
  const double cpuPerRoundTrip =
      (server.cpuSeconds() - cpuAtStart) / static_cast<double>(std::max<std::size_t>(before.count, 1));
  pair.clearTimings();

  const long closesBefore = countOf(logPath, "Socket close request");
  const double cpuBefore = server.cpuSeconds();
  double cpuForDrop = 0;
  const Clock::time_point start = Clock::now();
  // The crowd's closes run at the lowest priority: on a machine of two cores the thread that makes
  // them would otherwise take the pair's own turns, and the figure would measure this program.
  std::thread drop([&crowd] {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    for (const int socket : crowd) ::close(socket);
  });
  double handledAfter = -1;  // seconds until the server had closed all of them
  const Clock::time_point end = start + std::chrono::seconds(4);
  while (Clock::now() < end) {
    pair.runUntil(Clock::now() + std::chrono::milliseconds(50));
    if (handledAfter < 0 && countOf(logPath, "Socket close request") - closesBefore >= CLIENTS) {
      handledAfter = std::chrono::duration<double>(Clock::now() - start).count();
      cpuForDrop = server.cpuSeconds() - cpuBefore -
                   static_cast<double>(pair.roundTripUs().size()) * cpuPerRoundTrip;
    }
  }
  drop.join();
  const Spread during = spreadOf(pair.roundTripUs());
  const int exitCode = server.stop();

  Verdict verdict;
  verdict.passed = handledAfter >= 0 && during.count > 0 && during.max < TARGET_MS * 1000 &&
                   exitCode == 0;
  char line[600];
  std::snprintf(line, sizeof line,
                "mass drop: %d logged-in clients closed at once, all closed by the server after "
                "%.2f s (server CPU %.1f us per close, the pair's share taken out); a pair talking meanwhile: %zu round trips in 4 s, p50 %.2f ms, p99 %.2f "
                "ms, max %.2f ms (before: p50 %.2f ms, max %.2f ms); server exit code %d; "
                "target: no round trip over %.0f ms",
                CLIENTS, handledAfter, cpuForDrop * 1e6 / CLIENTS, during.count, during.p50 / 1000, during.p99 / 1000,
                during.max / 1000, before.p50 / 1000, before.max / 1000, exitCode, TARGET_MS);
  verdict.line = line;
  return verdict;
}

}  // namespace relay_bench
