#pragma once
// The hard cases of a network service, each against a fresh relayserver child with its log in
// /tmp/relay_hostile_NAME.log: a burst of connections, a reader that never reads, a goodbye read
// in the same batch as a message, a log reader that stopped reading, and a crowd that drops at
// once.

#include <string>

namespace relay_bench {

struct Verdict {
  bool passed = false;
  std::string line;  // the result and the target it is judged against
};

// 2,000 clients connect one after another as fast as they can; all greeted within 2 s?
Verdict connectBurst(const std::string& program);
// A logged-in client never reads while another floods it with 1,000-byte messages and 20
// ping-pong pairs run: the pairs' round trip stays under 50 ms, the server grows by less than
// 64 MiB, and the server closes the reader once its queue is over the bound.
Verdict slowReader(const std::string& program);
// A goodbye and a message to a third user sent at the same moment: the message and its notice
// arrive at once (within 1 s), 20 tries.
Verdict goodbyeBatch(const std::string& program);
// The server's standard output is a pipe nobody reads: ping-pong keeps being relayed.
Verdict stalledLogReader(const std::string& program);
// 8,000 logged-in clients close at once while a pair talks: no round trip of the pair over
// 100 ms.
Verdict massDrop(const std::string& program);

}  // namespace relay_bench
