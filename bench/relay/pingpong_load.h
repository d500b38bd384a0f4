#pragma once
// The usual chat pattern: pairs of clients where each client both sends and receives. One
// message of 100 bytes is in flight per pair; whoever receives it answers at once, so the
// direction alternates. Every record a client gets is checked byte for byte: the 'C' notice for
// its own message, then the next message of its pair, in order; anything else is a LoadFailure.

#include <sys/epoll.h>

#include <string>
#include <vector>

#include "load_clients.h"

namespace relay_bench {

class PingPongLoad {
 public:
  // Connects and logs in 2 x pairs clients named PREFIX + "a" + index and PREFIX + "b" + index.
  PingPongLoad(int pairs, const std::string& namePrefix);
  ~PingPongLoad();
  PingPongLoad(const PingPongLoad&) = delete;
  PingPongLoad& operator=(const PingPongLoad&) = delete;

  // Sends the first message of every pair (from its "a" client).
  void start();
  // Relays until `deadline`, or, with messagesPerPair > 0, until every pair has passed that many
  // messages and every notice has arrived (a LoadFailure when the deadline comes first). Returns
  // the messages delivered during this call.
  long runUntil(Clock::time_point deadline, long messagesPerPair = 0);

  long delivered() const { return delivered_; }
  // Microseconds from a send to its 'D' arriving, and from a client's send to the answer
  // arriving back at that client, one sample per delivered message.
  const std::vector<double>& oneWayUs() const { return oneWayUs_; }
  const std::vector<double>& roundTripUs() const { return roundTripUs_; }
  void clearTimings();

 private:
  struct Client {
    int socket = -1;
    int pair = 0;
    std::string name;
    std::string peer;
    std::string in;
    bool awaitingNotice = false;
    bool hasSent = false;
    Clock::time_point lastSentAt;
  };
  struct Pair {
    long inFlight = 0;  // number of the message on its way
    Clock::time_point sentAt;
  };

  void send(Client& client, Clock::time_point now);
  // Checks and takes the complete records in client.in, answering each message received.
  void takeRecords(Client& client, long messagesPerPair);
  bool finished(long messagesPerPair) const;

  std::vector<Client> clients_;
  std::vector<Pair> pairs_;
  int epoll_ = -1;
  long delivered_ = 0;
  long noticesPending_ = 0;
  std::vector<double> oneWayUs_;
  std::vector<double> roundTripUs_;
};

}  // namespace relay_bench
