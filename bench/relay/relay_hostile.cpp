// relay_hostile: the relayserver program against the hard cases of a network service. Each case
// starts its own server child (log in /tmp/relay_hostile_NAME.log), prints one result line with
// its target and PASS or FAIL, and the exit code is 0 only when every case chosen passed.
//
//   relay_hostile [burst|slow|goodbye|stalled|drop|all] [--server PROGRAM]
//
//   burst    2,000 clients connect one after another as fast as they can: all greeted in 2 s
//   slow     a logged-in client never reads while another floods it with 1,000-byte messages
//            and 20 ping-pong pairs run: their round trip stays under 50 ms, the server grows by
//            less than 64 MiB and closes the reader, saying so in its log
//   goodbye  a goodbye and a message to a third user in the same batch of events: the message
//            and its notice arrive at once, 20 tries out of 20
//   stalled  the server's standard output is a pipe nobody reads: ping-pong goes on
//   drop     8,000 logged-in clients close at once while a pair talks: no round trip of the
//            pair over 100 ms
//
// Run it inside a network namespace of its own, so port 3210 is free:
//   unshare -n bash -c 'ip link set lo up; build/bin/relay_hostile'

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "descriptor_limit.h"
#include "hostile_scenarios.h"
#include "load_clients.h"

namespace {

using namespace relay_bench;

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: relay_hostile [burst|slow|goodbye|stalled|drop|all] [--server PROGRAM]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string chosen = "all";
  std::string program = RELAY_SERVER_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--server" && i + 1 < argc) {
      program = argv[++i];
    } else if (argument.rfind("--", 0) != 0) {
      chosen = argument;
    } else {
      usage();
    }
  }
  const std::pair<const char*, Verdict (*)(const std::string&)> cases[] = {
      {"burst", connectBurst},
      {"slow", slowReader},
      {"goodbye", goodbyeBatch},
      {"stalled", stalledLogReader},
      {"drop", massDrop},
  };
  std::signal(SIGPIPE, SIG_IGN);
  platform::raiseOpenDescriptorLimit();  // the drop holds 8,000 connections

  bool known = chosen == "all";
  bool allPassed = true;
  for (const auto& [name, run] : cases) {
    if (chosen != "all" && chosen != name) continue;
    known = true;
    Verdict verdict;
    try {
      verdict = run(program);
    } catch (const LoadFailure& failure) {
      verdict.line = std::string(name) + ": fault: " + failure.what();
    }
    allPassed = allPassed && verdict.passed;
    std::printf("%s  %s\n", verdict.passed ? "PASS" : "FAIL", verdict.line.c_str());
    std::fflush(stdout);
  }
  if (!known) usage();
  return allPassed ? 0 : 1;
}
