#pragma once
// The one-way pattern: pairs of a sender and a receiver. Each sender sends a message of 100 bytes
// to its receiver and waits for the server's forwarding notice before the next one; each
// receiver checks that its messages arrive intact and in order (a LoadFailure otherwise).

#include <string>
#include <vector>

#include "load_clients.h"

namespace relay_bench {

class OneWayLoad {
 public:
  // Connects and logs in the senders "s" + index and the receivers "r" + index.
  explicit OneWayLoad(int pairs);
  ~OneWayLoad();
  OneWayLoad(const OneWayLoad&) = delete;
  OneWayLoad& operator=(const OneWayLoad&) = delete;

  // Relays every sender's messages (within two minutes) and returns the microseconds from each
  // send to its notice.
  std::vector<double> run(long messagesPerSender);

 private:
  struct Pair {
    int sender = -1;
    int receiver = -1;
    std::string senderName;
    std::string receiverName;
    std::string notice;  // the 'C' record the sender waits for
    long sent = 0;
    long delivered = 0;
    Clock::time_point sentAt;
    std::string senderIn;
    std::string receiverIn;
  };

  static void sendNext(Pair& pair, long stream);

  std::vector<Pair> pairs_;
  int epoll_ = -1;
};

}  // namespace relay_bench
