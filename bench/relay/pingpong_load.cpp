/*
 * Keeps one message per pair moving back and forth, driven by a single epoll loop. start() puts
 * the first messages on their way, and runUntil() reads the sockets and passes the bytes to
 * takeRecords(), which checks them and sends the answers. Both clients of a pair share the message
 * number and send time in Pair, while each Client tracks its own notice and round trip. Call
 * start() before runUntil(), which sends nothing until a message arrives.
 */
#include "pingpong_load.h"

#include <fcntl.h>
#include <unistd.h>

namespace relay_bench {

namespace {

double microsecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

}  // namespace

PingPongLoad::PingPongLoad(int pairs, const std::string& namePrefix)
    : clients_(2 * static_cast<std::size_t>(pairs)), pairs_(static_cast<std::size_t>(pairs)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  // Neighbours form a pair: clients 6 and 7 are "a3" and "b3" after the prefix, each the other's
  // peer. The index in clients_ is also the epoll tag.
  for (std::size_t i = 0; i < clients_.size(); ++i) {
    Client& client = clients_[i];
    const std::string index = std::to_string(i / 2);
    client.pair = static_cast<int>(i / 2);
    client.name = namePrefix + (i % 2 == 0 ? "a" : "b") + index;
    client.peer = namePrefix + (i % 2 == 0 ? "b" : "a") + index;
    client.socket = loggedInClient(client.name);
    ::fcntl(client.socket, F_SETFL, O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client.socket, &event);
  }
}

PingPongLoad::~PingPongLoad() {
  for (const Client& client : clients_) {
    if (client.socket >= 0) ::close(client.socket);
  }
  if (epoll_ >= 0) ::close(epoll_);
}

// Keeps the send time twice: the answer overwrites pair.sentAt, whereas client.lastSentAt lasts
// until that answer returns and gives the round trip.
void PingPongLoad::send(Client& client, Clock::time_point now) {
  Pair& pair = pairs_[static_cast<std::size_t>(client.pair)];
  client.awaitingNotice = true;
  client.hasSent = true;
  client.lastSentAt = now;
  pair.sentAt = now;
  ++noticesPending_;
  sendAll(client.socket,
          "U" + client.peer + " " + messageText(client.pair, pair.inFlight, MESSAGE_TEXT_BYTES));
}

void PingPongLoad::start() {
  const Clock::time_point now = Clock::now();
  // Steps by 2 to reach only the "a" clients, which sit at the even indices.
  for (std::size_t i = 0; i < clients_.size(); i += 2) send(clients_[i], now);
}

void PingPongLoad::takeRecords(Client& client, long messagesPerPair) {
  Pair& pair = pairs_[static_cast<std::size_t>(client.pair)];
  std::size_t at = 0;
  while (at < client.in.size()) {
    const char type = client.in[at];
    // The type letter selects the one record acceptable now, built from the peer's name and the
    // pair's current number. Other letters give an empty string and fail below.
    const std::string expected =
        type == 'C' ? forwardNotice(client.peer)
        : type == 'D'
            ? messageRecord(client.peer, messageText(client.pair, pair.inFlight, MESSAGE_TEXT_BYTES))
            : std::string();
    if (expected.empty()) {
      fail(client.name + " got a record of type '" + std::string(1, type) + "'");
    }
    // The rest of this record has not arrived; its start stays in client.in for the next call.
    if (client.in.size() - at < expected.size()) break;
    if (client.in.compare(at, expected.size(), expected) != 0) {
      fail(type == 'C' ? client.name + " got a damaged notice"
                       : "message " + std::to_string(pair.inFlight) + " of pair " +
                             std::to_string(client.pair) + " arrived damaged or out of order");
    }
    at += expected.size();
    const Clock::time_point now = Clock::now();
    if (type == 'C') {
      if (!client.awaitingNotice) fail(client.name + " got a notice for nothing it sent");
      client.awaitingNotice = false;
      --noticesPending_;
      continue;
    }
    // Records to one connection keep their order, so the notice of the client's own message
    // comes before the answer to it.
    if (client.awaitingNotice) fail(client.name + " got the answer before its notice");
    oneWayUs_.push_back(microsecondsBetween(pair.sentAt, now));
    // A "b" client has sent nothing when its first message arrives, so that delivery gives a
    // one-way sample but no round trip.
    if (client.hasSent) roundTripUs_.push_back(microsecondsBetween(client.lastSentAt, now));
    ++delivered_;
    // Must precede send(), which builds the answer's text from this number. With a limit of 3,
    // messages 0, 1 and 2 pass; the last raises it to 3 and gets no answer.
    ++pair.inFlight;
    if (messagesPerPair <= 0 || pair.inFlight < messagesPerPair) send(client, now);
  }
  // Removes all records taken in one step, so the remaining bytes are moved only once.
  client.in.erase(0, at);
}

// Reaching the count is not enough: the last message can arrive before its sender's notice, which
// would then be left unread.
bool PingPongLoad::finished(long messagesPerPair) const {
  if (messagesPerPair <= 0 || noticesPending_ > 0) return false;
  for (const Pair& pair : pairs_) {
    if (pair.inFlight < messagesPerPair) return false;
  }
  return true;
}

long PingPongLoad::runUntil(Clock::time_point deadline, long messagesPerPair) {
  const long before = delivered_;
  epoll_event events[256];
  while (!finished(messagesPerPair)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Without a message count the deadline is the normal end. Messages may then still be on their
    // way, and a later call carries on from the same state.
    if (left.count() <= 0) {
      if (messagesPerPair > 0) fail("time limit reached: messages are missing");
      break;
    }
    // The added 1 rounds the truncated wait up to the deadline or just past it.
    const int ready = ::epoll_wait(epoll_, events, 256, static_cast<int>(left.count()) + 1);
    for (int e = 0; e < ready; ++e) {
      Client& client = clients_[events[e].data.u64];
      if (!receiveWaiting(client.socket, client.in)) fail("the server closed " + client.name);
      takeRecords(client, messagesPerPair);
    }
  }
  return delivered_ - before;
}

// Drops the samples only. Numbers, pending notices and send times stay, so a message under way is
// still checked and its sample counts after the clearing.
void PingPongLoad::clearTimings() {
  oneWayUs_.clear();
  roundTripUs_.clear();
}

}  // namespace relay_bench
