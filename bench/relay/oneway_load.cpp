/*
 * Drives all pairs from one thread through a single epoll set. A sender's notice yields a latency
 * sample and releases its next message, while the receiver's side is checked independently against
 * its own counter. Bytes collect in a buffer per socket, because a read may end in the middle of a
 * record. The pair counters are not reset, so one object serves one run.
 */
#include "oneway_load.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace relay_bench {

// Logs in over blocking sockets, then makes them non-blocking for the event loop.
OneWayLoad::OneWayLoad(int pairs) : pairs_(static_cast<std::size_t>(pairs)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    Pair& pair = pairs_[i];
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
      // Packs the pair index and the side into one number: the receiver of pair 3 gets 7, which
      // run() takes apart as 7 >> 1 = 3 and 7 & 1 = 1.
      event.data.u64 = (i << 1) | (socket == pair.receiver ? 1u : 0u);
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event);
    }
  }
}

OneWayLoad::~OneWayLoad() {
  for (const Pair& pair : pairs_) {
    for (const int socket : {pair.sender, pair.receiver}) {
      // A descriptor of -1 was never opened.
      if (socket >= 0) ::close(socket);
    }
  }
  if (epoll_ >= 0) ::close(epoll_);
}

void OneWayLoad::sendNext(Pair& pair, long stream) {
  // Stamped before the send, so the latency includes the time spent handing the bytes to the
  // socket.
  pair.sentAt = Clock::now();
  // Messages are numbered from 0 by `sent`; the receiver's side rebuilds the same text from
  // `delivered`.
  sendAll(pair.sender, "U" + pair.receiverName + " " + messageText(stream, pair.sent));
  ++pair.sent;
}

std::vector<double> OneWayLoad::run(long messagesPerSender) {
  std::vector<double> latenciesUs;
  latenciesUs.reserve(pairs_.size() * static_cast<std::size_t>(messagesPerSender));
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
  // The first message goes out unconditionally, so messagesPerSender must be at least 1. After
  // that each notice triggers the next send, which keeps one message per sender waiting for its
  // notice.
  for (std::size_t i = 0; i < pairs_.size(); ++i) sendNext(pairs_[i], static_cast<long>(i));
  // One 'C' and one 'D' for each message.
  long remaining = static_cast<long>(pairs_.size()) * messagesPerSender * 2;
  epoll_event events[256];
  while (remaining > 0) {
    if (Clock::now() > deadline) fail("time limit reached: messages are missing");
    // Wakes at least once a second, so that the time limit is checked even when nothing arrives.
    const int ready = ::epoll_wait(epoll_, events, 256, 1000);
    for (int e = 0; e < ready; ++e) {
      const std::size_t index = events[e].data.u64 >> 1;
      const bool isReceiver = (events[e].data.u64 & 1u) != 0;
      Pair& pair = pairs_[index];
      std::string& in = isReceiver ? pair.receiverIn : pair.senderIn;
      if (!receiveWaiting(isReceiver ? pair.receiver : pair.sender, in)) {
        fail("the server closed a connection");
      }
      if (!isReceiver) {
        // An incomplete notice stays in the buffer until later bytes complete it.
        while (in.size() >= pair.notice.size()) {
          if (in.compare(0, pair.notice.size(), pair.notice) != 0) {
            fail("unexpected record for sender " + pair.senderName);
          }
          in.erase(0, pair.notice.size());
          // Must come before sendNext, which overwrites sentAt.
          latenciesUs.push_back(
              std::chrono::duration<double, std::micro>(Clock::now() - pair.sentAt).count());
          --remaining;
          if (pair.sent < messagesPerSender) sendNext(pair, static_cast<long>(index));
        }
        continue;
      }
      for (;;) {
        // Rebuilt on each pass because the number moves on with every delivery. For sender "s0"
        // the content is 1 + 2 + 1 + 100 = 104 bytes and the record 107.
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
  return latenciesUs;
}

}  // namespace relay_bench
