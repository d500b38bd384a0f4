#include "oneway_load.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <string>

namespace relay_bench {

namespace {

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

void sendNext(Pair& pair, long stream) {
  pair.sentAt = Clock::now();
  sendAll(pair.sender, "U" + pair.receiverName + " " + messageText(stream, pair.sent));
  ++pair.sent;
}

}  // namespace

std::vector<double> runOneWayLoad(int pairs, long messagesPerSender) {
  std::vector<Pair> all(static_cast<std::size_t>(pairs));
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  for (std::size_t i = 0; i < all.size(); ++i) {
    Pair& pair = all[i];
    // (appended, not "s" + number: GCC 12 warns wrongly about that form)
    pair.senderName = std::string("s").append(std::to_string(i));
    pair.receiverName = std::string("r").append(std::to_string(i));
    pair.notice = forwardNotice(pair.receiverName);
    pair.sender = loggedInClient(pair.senderName);
    pair.receiver = loggedInClient(pair.receiverName);
    for (const int socket : {pair.sender, pair.receiver}) {
      ::fcntl(socket, F_SETFL, O_NONBLOCK);
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = (i << 1) | (socket == pair.receiver ? 1u : 0u);
      ::epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &event);
    }
  }

  std::vector<double> latenciesUs;
  latenciesUs.reserve(all.size() * static_cast<std::size_t>(messagesPerSender));
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
  for (std::size_t i = 0; i < all.size(); ++i) sendNext(all[i], static_cast<long>(i));
  long remaining = static_cast<long>(pairs) * messagesPerSender * 2;  // one 'C' and one 'D' each
  epoll_event events[256];
  while (remaining > 0) {
    if (Clock::now() > deadline) fail("time limit reached: messages are missing");
    const int ready = ::epoll_wait(epoll, events, 256, 1000);
    for (int e = 0; e < ready; ++e) {
      const std::size_t index = events[e].data.u64 >> 1;
      const bool isReceiver = (events[e].data.u64 & 1u) != 0;
      Pair& pair = all[index];
      std::string& in = isReceiver ? pair.receiverIn : pair.senderIn;
      if (!receiveWaiting(isReceiver ? pair.receiver : pair.sender, in)) {
        fail("the server closed a connection");
      }
      if (!isReceiver) {
        while (in.size() >= pair.notice.size()) {
          if (in.compare(0, pair.notice.size(), pair.notice) != 0) {
            fail("unexpected record for sender " + pair.senderName);
          }
          in.erase(0, pair.notice.size());
          latenciesUs.push_back(
              std::chrono::duration<double, std::micro>(Clock::now() - pair.sentAt).count());
          --remaining;
          if (pair.sent < messagesPerSender) sendNext(pair, static_cast<long>(index));
        }
        continue;
      }
      for (;;) {
        const std::string expected =
            messageRecord(pair.senderName, messageText(static_cast<long>(index), pair.delivered));
        if (in.size() < expected.size()) break;
        if (in.compare(0, expected.size(), expected) != 0) {
          fail("message " + std::to_string(pair.delivered) + " of " + pair.senderName +
               " arrived damaged or out of order");
        }
        in.erase(0, expected.size());
        ++pair.delivered;
        --remaining;
      }
    }
  }
  for (const Pair& pair : all) {
    ::close(pair.sender);
    ::close(pair.receiver);
  }
  ::close(epoll);
  return latenciesUs;
}

}  // namespace relay_bench
