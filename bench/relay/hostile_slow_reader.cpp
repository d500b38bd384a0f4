// A logged-in client that never reads, flooded with 1,000-byte messages by another client as
// fast as the server takes them, while 20 ping-pong pairs go on. A third client asks for the user
// list every 50 ms to see when the server has closed the reader.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "hostile_scenarios.h"
#include "load_clients.h"
#include "pingpong_load.h"

namespace relay_bench {

namespace {

// Floods one silent client from a second thread while the calling thread keeps the ping-pong pairs
// running and measures them. The two threads meet in a Flood object: the flood thread sends, polls
// the user list and records its outcome, and the caller joins it before judging.
const std::string SLOW_NAME = "slow";

// The two atomics are used by both threads during the run. The plain fields belong to the flood
// thread until it is joined.
struct Flood {
  std::atomic<bool> finished{false};
  std::atomic<bool> stop{false};
  bool readerClosed = false;
  double closedAfter = 0;  // seconds from the start of the flood
  long bytesSent = 0;
  std::string error;
};

// Asks for the user list and tells whether `name` is in it.
bool isListed(int watcher, const std::string& name) {
  sendAll(watcher, "W");
  std::string in;
  for (;;) {
    if (!readableWithin(watcher, std::chrono::seconds(5))) fail("no user list in time");
    if (!receiveWaiting(watcher, in)) fail("the server closed the watching client");
    const std::size_t end = in.find('\0');
    // The null byte alone does not complete the reply: with it at index 9, the loop waits for (10
    // | 3) = 11 bytes. Bytes left unread would head the next call's reply, as `in` starts empty
    // each time.
    if (end == std::string::npos || in.size() < ((end + 1) | 3u)) continue;
    if (in[0] != 'I') fail("the watching client got a record of type '" + in.substr(0, 1) + "'");
    std::istringstream names(in.substr(1, end - 1));
    for (std::string listed; names >> listed;) {
      if (listed == name) return true;
    }
    return false;
  }
}

// Failures end up in flood.error, because an exception leaving a thread's function would terminate
// the program.
void runFlood(int sender, int watcher, Flood& flood, Clock::time_point deadline) {
  try {
    // Sixteen messages per send call: the server sees one stream of bytes either way, and the
    // flood costs the machine (shared with the server) fewer calls.
    std::string messages;
    for (int i = 0; i < 16; ++i) messages += "U" + SLOW_NAME + " " + messageText(0, i, 1000);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextCheck = start;
    std::string pending, answers;
    while (!flood.stop && Clock::now() < deadline) {
      // Refilled only once fully sent, so a partial send never cuts a message short in the stream.
      if (pending.empty()) pending = messages;
      const ssize_t n =
          ::send(sender, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        pending.erase(0, static_cast<std::size_t>(n));
        flood.bytesSent += n;
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        fail("the flooding client's send failed");
      } else {
        // Waits for room in the socket instead of spinning, but at most 10 ms, so notices are
        // still read and the list still checked.
        pollfd entry{sender, POLLOUT, 0};
        ::poll(&entry, 1, 10);
      }
      answers.clear();  // its notices; read so that its own queue stays short
      if (!receiveWaiting(sender, answers)) fail("the server closed the flooding client");
      if (Clock::now() < nextCheck) continue;
      if (!isListed(watcher, SLOW_NAME)) {
        flood.readerClosed = true;
        flood.closedAfter = std::chrono::duration<double>(Clock::now() - start).count();
        break;
      }
      // Counted from the end of the check, so a slow answer does not cause checks back to back.
      nextCheck = Clock::now() + std::chrono::milliseconds(50);
    }
  } catch (const LoadFailure& failure) {
    flood.error = failure.what();
  }
  // Set on failure too; the caller's loop waits for this flag and would otherwise never end.
  flood.finished = true;
}

bool fileHolds(const std::string& path, const std::string& text) {
  std::ifstream file(path);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return all.find(text) != std::string::npos;
}

}  // namespace

Verdict slowReader(const std::string& program) {
  const std::string logPath = "/tmp/relay_hostile_slow.log";
  const int log = openLogFile(logPath);
  ServerProcess server(program, log);
  ::close(log);

  PingPongLoad pairs(20, "p");
  // Nothing reads this socket, and it stays open until the flood is over, so its disappearance
  // from the list is not this program's doing.
  const int slow = loggedInClient(SLOW_NAME);
  const int sender = loggedInClient("flood");
  const int watcher = loggedInClient("watch");
  pairs.start();
  pairs.runUntil(Clock::now() + std::chrono::seconds(1));
  const Spread before = spreadOf(pairs.roundTripUs());  // the same machine without the flood
  pairs.clearTimings();
  // Taken after all logins and the warm-up second, to keep their memory out of the growth.
  const long residentBefore = server.residentKiB();
  const long deliveredBefore = pairs.delivered();

  Flood flood;
  const double cpuBefore = server.cpuSeconds();
  const Clock::time_point start = Clock::now();
  std::thread floodThread(runFlood, sender, watcher, std::ref(flood),
                          start + std::chrono::seconds(20));
  try {
    while (!flood.finished) pairs.runUntil(Clock::now() + std::chrono::milliseconds(20));
  } catch (...) {
    // The thread must be joined before the exception goes on: destroying a joinable std::thread
    // terminates the program, and the thread still uses the local `flood`.
    flood.stop = true;
    floodThread.join();
    throw;
  }
  floodThread.join();
  const double floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // CPU seconds per second of wall time: 3 s of CPU over a 4 s flood gives 0.75, printed as 75%.
  const double cpuShare = (server.cpuSeconds() - cpuBefore) / floodSeconds;
  const Spread roundTrip = spreadOf(pairs.roundTripUs());
  const long delivered = pairs.delivered() - deliveredBefore;
  const double growthMiB =
      static_cast<double>(server.peakResidentKiB() - residentBefore) / 1024.0;
  for (const int socket : {slow, sender, watcher}) ::close(socket);
  const int exitCode = server.stop();
  // Searched only after the server has stopped, so lines written late are found as well.
  const bool logged = fileHolds(logPath, "Send queue over limit - closed user: " + SLOW_NAME);

  Verdict verdict;
  // Round trips are in microseconds, so 50'000 is 50 ms. Requiring deliveries keeps a run in which
  // the pairs stood still from passing on empty timings.
  verdict.passed = flood.error.empty() && delivered > 0 && roundTrip.p99 < 50'000 &&
                   growthMiB < 64 && flood.readerClosed && logged && exitCode == 0;
  char closing[64] = "reader NOT closed";
  if (flood.readerClosed) {
    std::snprintf(closing, sizeof closing, "reader closed after %.2f s", flood.closedAfter);
  }
  char line[800];
  std::snprintf(
      line, sizeof line,
      "slow reader: during %.2f s of flood (%.1f MiB sent, server CPU %.0f%%) 20 other pairs "
      "relayed %ld messages, round trip p50 %.2f ms, p99 %.2f ms, max %.2f ms (before the "
      "flood: p50 %.2f ms, p99 %.2f ms); server grew %.1f MiB; %s, %s; server exit code %d%s%s; "
      "targets: round trip p99 under 50 ms, growth under 64 MiB, reader closed and logged",
      floodSeconds, static_cast<double>(flood.bytesSent) / (1024.0 * 1024.0), 100 * cpuShare,
      delivered, roundTrip.p50 / 1000, roundTrip.p99 / 1000, roundTrip.max / 1000,
      before.p50 / 1000, before.p99 / 1000, growthMiB, closing,
      logged ? "closing logged" : "closing NOT logged", exitCode,
      flood.error.empty() ? "" : "; flood failed: ", flood.error.c_str());
  verdict.line = line;
  return verdict;
}

}  // namespace relay_bench
