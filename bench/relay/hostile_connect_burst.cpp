// 2,000 clients connect one after another as fast as they can (non-blocking connects, none
// waiting for the one before), then each waits for its greeting.

#include <sys/epoll.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "hostile_scenarios.h"
#include "load_clients.h"

namespace relay_bench {

// Starts a server child, issues every connect without waiting, then lets one epoll loop gather the
// greetings, so the connects queue up at the server as one burst. The clock runs from before the
// first connect to the last greeting or the deadline. Passing takes every client greeted, that
// time within the target and a server exit code of 0.
Verdict connectBurst(const std::string& program) {
  constexpr int CLIENTS = 2000;
  constexpr double TARGET_SECONDS = 2.0;
  const int log = openLogFile("/tmp/relay_hostile_burst.log");
  ServerProcess server(program, log);
  ::close(log);

  const std::string greeting = greetingRecord();
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  std::vector<int> sockets;
  std::vector<std::string> received(CLIENTS);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < CLIENTS; ++i) {
    sockets.push_back(startConnect());
    epoll_event event{};
    event.events = EPOLLIN;
    // The event carries the client's index, not its descriptor, since the index finds both its
    // socket and its partly received bytes.
    event.data.u32 = static_cast<std::uint32_t>(i);
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, sockets.back(), &event);
  }
  const double issued = std::chrono::duration<double>(Clock::now() - start).count();

  int greeted = 0;
  int greetedWithinTarget = 0;
  // Far beyond the 2 s target, so a slow server still yields a count and a time to report.
  const Clock::time_point deadline = start + std::chrono::seconds(30);
  epoll_event events[256];
  while (greeted < CLIENTS && Clock::now() < deadline) {
    // Returns after 100 ms even without events, so the deadline is checked when no greeting
    // arrives.
    const int ready = ::epoll_wait(epoll, events, 256, 100);
    for (int e = 0; e < ready; ++e) {
      const std::uint32_t i = events[e].data.u32;
      if (!receiveWaiting(sockets[i], received[i])) fail("the server closed a new connection");
      // A partial greeting stays in received[i]; the level-triggered epoll reports the socket
      // again when more bytes come.
      if (received[i].size() < greeting.size()) continue;
      if (received[i] != greeting) fail("a new connection got something else than the greeting");
      ::epoll_ctl(epoll, EPOLL_CTL_DEL, sockets[i], nullptr);
      ++greeted;
      if (Clock::now() - start <= std::chrono::duration<double>(TARGET_SECONDS)) {
        ++greetedWithinTarget;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (const int socket : sockets) ::close(socket);
  ::close(epoll);
  const int exitCode = server.stop();

  Verdict verdict;
  verdict.passed = greeted == CLIENTS && seconds <= TARGET_SECONDS && exitCode == 0;
  char line[300];
  std::snprintf(line, sizeof line,
                "connect burst: %d of %d clients greeted in %.3f s (%d within 2 s; connects "
                "issued in %.3f s; server exit code %d); target: all within 2 s",
                greeted, CLIENTS, seconds, greetedWithinTarget, issued, exitCode);
  verdict.line = line;
  return verdict;
}

}  // namespace relay_bench
