#pragma once
// The one-way pattern: pairs of a sender and a receiver. Each sender sends a message of 100 bytes
// to its receiver and waits for the server's forwarding notice before the next one; each
// receiver checks that its messages arrive intact and in order (a LoadFailure otherwise).

#include <vector>

#include "load_clients.h"

namespace relay_bench {

// Runs the whole load (within two minutes) and returns the microseconds from each send to its
// notice, one sample per message.
std::vector<double> runOneWayLoad(int pairs, long messagesPerSender);

}  // namespace relay_bench
