// A goodbye ('B') and a message to a third user sent at the same moment, so the server reads
// both in one batch of events; a large upload just before keeps the server busy while both
// arrive. The message and its notice must not wait behind the closing of the leaving client.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "hostile_scenarios.h"
#include "load_clients.h"

namespace relay_bench {

namespace {

constexpr int TRIES = 20;
constexpr auto AT_ONCE = std::chrono::seconds(1);

// One try with fresh clients; the seconds until the last expected record, or a LoadFailure.
double tryGoodbyeBatch(int busy, int sink, int index) {
  const std::string number = std::to_string(index);
  const std::string leaverName = "leave" + number, senderName = "send" + number,
                    thirdName = "third" + number;
  const int leaver = loggedInClient(leaverName);
  const int sender = loggedInClient(senderName);
  const int third = loggedInClient(thirdName);
  const std::string text = messageText(index, 0);

  sendAll(busy, "Usink " + messageText(index, 1, 60'000));
  const Clock::time_point start = Clock::now();
  sendAll(leaver, "B");
  sendAll(sender, "U" + thirdName + " " + text);
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::duration_cast<std::chrono::milliseconds>(start + AT_ONCE -
                                                                          Clock::now()));
  };
  expectBytes(third, messageRecord(senderName, text), "the message to " + thirdName, left());
  expectBytes(sender, forwardNotice(thirdName), "the notice to " + senderName, left());
  expectBytes(leaver, serverRecord('T', "Goodbye, " + leaverName + ", have a nice day!"),
              "the goodbye of " + leaverName, left());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::string rest;
  if (!readableWithin(leaver, left()) || receiveWaiting(leaver, rest)) {
    fail("the server did not close " + leaverName + " after its goodbye");
  }
  for (const int socket : {leaver, sender, third}) ::close(socket);
  std::string discarded;  // the busy upload's records
  receiveWaiting(busy, discarded);
  receiveWaiting(sink, discarded);
  return seconds;
}

}  // namespace

Verdict goodbyeBatch(const std::string& program) {
  const int log = openLogFile("/tmp/relay_hostile_goodbye.log");
  ServerProcess server(program, log);
  ::close(log);
  const int busy = loggedInClient("busy");
  const int sink = loggedInClient("sink");

  int delivered = 0;
  double slowest = 0;
  std::string firstFault;
  for (int i = 0; i < TRIES; ++i) {
    try {
      slowest = std::max(slowest, tryGoodbyeBatch(busy, sink, i));
      ++delivered;
    } catch (const LoadFailure& failure) {
      if (firstFault.empty()) firstFault = failure.what();
    }
  }
  ::close(busy);
  ::close(sink);
  const int exitCode = server.stop();

  Verdict verdict;
  verdict.passed = delivered == TRIES && exitCode == 0;
  char line[400];
  std::snprintf(line, sizeof line,
                "goodbye batch: %d of %d tries delivered the message and its notice at once "
                "(slowest %.2f ms; server exit code %d)%s%s; target: all within 1 s",
                delivered, TRIES, slowest * 1000, exitCode,
                firstFault.empty() ? "" : "; first fault: ", firstFault.c_str());
  verdict.line = line;
  return verdict;
}

}  // namespace relay_bench
