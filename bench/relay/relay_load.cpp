// relay_load: drives the relayserver program with pairs of clients on loopback and prints how
// fast it relays, how long a message takes and how much memory the server held. Every message is
// checked to arrive intact and in order; a fault ends the run with exit code 1.
//
//   relay_load [--pattern pingpong|oneway] [--pairs N] [--seconds S | --messages M]
//              [--server PROGRAM] [--log FILE]
//
//   pingpong (default): N pairs (2 x N connections), each client sends and receives, one message
//            of 100 bytes in flight per pair, answered at once by its receiver. Runs S seconds
//            (default 5), or until every pair has passed M messages. Reports messages per second
//            and the one-way time from a send to the 'D' record arriving.
//   oneway:  N senders each send M messages (default 2000) to their own receiver, waiting for
//            the forwarding notice of each before the next. Reports the send-to-notice time.
//
// The server is started as a child on the offscreen platform, listening on port 3210, with its
// log (standard output) going to FILE (default /tmp/relay_load_server.log); it is stopped with
// SIGTERM at the end. Run it inside a network namespace of its own, so port 3210 is free:
//   unshare -n bash -c 'ip link set lo up; build/bin/relay_load --pairs 500'

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "descriptor_limit.h"
#include "load_clients.h"
#include "oneway_load.h"
#include "pingpong_load.h"

namespace {

using namespace relay_bench;

struct Options {
  std::string pattern = "pingpong";
  int pairs = 50;
  double seconds = 5;
  long messages = 0;  // 0: a run of `seconds`
  std::string program = RELAY_SERVER_PROGRAM;
  std::string logFile = "/tmp/relay_load_server.log";
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: relay_load [--pattern pingpong|oneway] [--pairs N] "
               "[--seconds S | --messages M] [--server PROGRAM] [--log FILE]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) usage();
    const char* value = argv[++i];
    if (name == "--pattern") options.pattern = value;
    else if (name == "--pairs") options.pairs = std::atoi(value);
    else if (name == "--seconds") options.seconds = std::atof(value);
    else if (name == "--messages") options.messages = std::atol(value);
    else if (name == "--server") options.program = value;
    else if (name == "--log") options.logFile = value;
    else usage();
  }
  if (options.pattern == "oneway" && options.messages == 0) options.messages = 2000;
  if ((options.pattern != "pingpong" && options.pattern != "oneway") || options.pairs < 1 ||
      options.pairs > 5000 || options.seconds <= 0 || options.messages < 0) {
    usage();
  }
  return options;
}

void printMilliseconds(const char* label, const Spread& spread) {
  std::printf("%-22s p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", label, spread.p50 / 1000,
              spread.p99 / 1000, spread.max / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::signal(SIGPIPE, SIG_IGN);
  platform::raiseOpenDescriptorLimit();  // two descriptors per pair
  try {
    const int log = openLogFile(options.logFile);
    ServerProcess server(options.program, log);
    ::close(log);

    long messages = 0;
    double seconds = 0;
    double serverCpu = 0;
    Spread oneWay, roundTrip;
    // Both patterns log their clients in before the clock starts.
    const auto timed = [&](auto&& relay) {
      const double cpuBefore = server.cpuSeconds();
      const Clock::time_point start = Clock::now();
      relay();
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      serverCpu = server.cpuSeconds() - cpuBefore;
    };
    if (options.pattern == "pingpong") {
      PingPongLoad load(options.pairs, "");
      timed([&] {
        load.start();
        const double limit = options.messages > 0 ? 120 : options.seconds;
        load.runUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(limit)),
                      options.messages);
      });
      messages = load.delivered();
      oneWay = spreadOf(load.oneWayUs());
      roundTrip = spreadOf(load.roundTripUs());
    } else {
      OneWayLoad load(options.pairs);
      timed([&] { oneWay = spreadOf(load.run(options.messages)); });
      messages = static_cast<long>(options.pairs) * options.messages;
    }
    const long peakKiB = server.peakResidentKiB();
    const int exitCode = server.stop();

    std::printf("pattern               %s\n", options.pattern.c_str());
    std::printf("pairs                 %d (%d connections)\n", options.pairs, 2 * options.pairs);
    std::printf("messages relayed      %ld in %.3f s, all intact and in order\n", messages,
                seconds);
    std::printf("messages per second   %.0f\n", static_cast<double>(messages) / seconds);
    if (options.pattern == "pingpong") {
      printMilliseconds("one-way (send to 'D')", oneWay);
      printMilliseconds("round trip", roundTrip);
    } else {
      printMilliseconds("send to 'C'", oneWay);
    }
    std::printf("server CPU per message %.1f us (%.0f%% of the run)\n",
                serverCpu * 1e6 / static_cast<double>(messages), 100.0 * serverCpu / seconds);
    std::printf("server peak resident  %.1f MiB\n", static_cast<double>(peakKiB) / 1024.0);
    std::printf("server exit code      %d\n", exitCode);
    return exitCode == 0 ? 0 : 1;
  } catch (const LoadFailure& failure) {
    std::fprintf(stderr, "relay_load: %s\n", failure.what());
    return 1;
  }
}
