#include "socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "socket_event_loop_epoll.h"
#include "socket_event_loop_qt.h"
#include "uring_event_loop.h"
#include "uring_sockets.h"

namespace platform {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr std::uint16_t kAllEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// Records every message, with the last error as the handler saw it.
struct Received {
  SocketEventMessage message;
  int lastError;
};

std::unique_ptr<EventLoop> makeLoop(const std::string& kind) {
  if (kind == "epoll") return std::make_unique<EpollEventLoop>();
  return std::make_unique<QtEventLoop>();
}

// One of the loops with a count of the readiness calls it makes, to see whether the loop spins.
class CountingLoop final : public EventLoop {
 public:
  explicit CountingLoop(const std::string& kind) : inner(makeLoop(kind)) {}
  void setReadyHandler(ReadyHandler handler) override {
    inner->setReadyHandler([this, handler = std::move(handler)](int fd, Readiness readiness) {
      ++readyCalls;
      if (handler) handler(fd, readiness);
    });
  }
  bool watch(int fd, Readiness readiness, bool on) override {
    if (on && refuseWatches) return false;
    return inner->watch(fd, readiness, on);
  }
  void forget(int fd) override { inner->forget(fd); }
  void post(Task task) override { inner->post(std::move(task)); }
  void postAfter(int milliseconds, Task task) override {
    inner->postAfter(milliseconds, std::move(task));
  }

  std::unique_ptr<EventLoop> inner;
  int readyCalls = 0;
  bool refuseWatches = false;  // as the system does at its limit on watches
};

// The layer under test: the readiness layer on one of the event loops, or the io_uring layer on
// its own loop.
struct Backend {
  explicit Backend(const std::string& kind) {
    if (kind == "uring") {
      std::string why;
      uring = UringEventLoop::create(&why);
      if (uring == nullptr) throw std::runtime_error("no io_uring here: " + why);
      sockets = std::make_unique<UringSockets>(*uring);
    } else {
      counting = std::make_unique<CountingLoop>(kind);
      sockets = std::make_unique<Sockets>(*counting);
    }
  }
  // How often the loop has called in so far, to see whether it spins.
  std::uint64_t busyCount() const {
    return uring != nullptr ? uring->wakeUps() : static_cast<std::uint64_t>(counting->readyCalls);
  }

  std::unique_ptr<CountingLoop> counting;
  std::unique_ptr<UringEventLoop> uring;
  std::unique_ptr<StreamSockets> sockets;
};

// Every case runs on every backend: the socket layer must behave the same on each.
class SocketLayerTest : public ::testing::TestWithParam<std::string> {
 protected:
  SocketEventReceiver recorder() {
    return [this](const SocketEventMessage& message) {
      received.push_back({message, sockets.lastError()});
    };
  }

  // A listening socket on a free loopback port; its port is `port`.
  SocketHandle listenOnFreePort() {
    const SocketHandle socket = sockets.openStream();
    EXPECT_NE(socket, INVALID_SOCKET);
    EXPECT_EQ(sockets.selectEvents(socket, kAllEvents, recorder()), 0);
    EXPECT_EQ(sockets.bind(socket, {kLoopback, 0}), 0);
    EXPECT_EQ(sockets.listen(socket, 1), 0);
    port = sockets.localAddress(socket).port;
    return socket;
  }

  SocketHandle startConnect(std::uint16_t toPort) {
    const SocketHandle socket = sockets.openStream();
    EXPECT_EQ(sockets.selectEvents(socket, kAllEvents, recorder()), 0);
    const int result = sockets.connect(socket, {kLoopback, toPort});
    if (result != 0) {
      EXPECT_EQ(sockets.lastError(), WSAEWOULDBLOCK);
    }
    return socket;
  }

  // Runs the loop until `count` messages for `socket` with `event` have arrived.
  bool waitFor(SocketHandle socket, std::uint16_t event, int count = 1) {
    return QTest::qWaitFor([&] { return countOf(socket, event) >= count; }, 5000);
  }

  int countOf(SocketHandle socket, std::uint16_t event) const {
    int count = 0;
    for (const Received& r : received) {
      if (r.message.socket == socket && r.message.event == event) ++count;
    }
    return count;
  }

  const Received* first(SocketHandle socket, std::uint16_t event) const {
    for (const Received& r : received) {
      if (r.message.socket == socket && r.message.event == event) return &r;
    }
    return nullptr;
  }

  // A connected pair: `client` made by connect, `server` by accept.
  void connectPair() {
    listener = listenOnFreePort();
    client = startConnect(port);
    ASSERT_TRUE(waitFor(listener, FD_ACCEPT));
    SocketAddress peer;
    server = sockets.accept(listener, &peer);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(peer.address, kLoopback);
    ASSERT_TRUE(waitFor(client, FD_CONNECT));
    EXPECT_EQ(first(client, FD_CONNECT)->message.error, 0);
  }

  void settle(int milliseconds = 100) { QTest::qWait(milliseconds); }

  Backend backend{GetParam()};
  StreamSockets& sockets = *backend.sockets;
  std::vector<Received> received;
  std::uint16_t port = 0;
  SocketHandle listener = INVALID_SOCKET;
  SocketHandle client = INVALID_SOCKET;
  SocketHandle server = INVALID_SOCKET;
};

TEST_P(SocketLayerTest, ConnectAcceptAndExchangeBytes) {
  connectPair();
  ASSERT_TRUE(waitFor(client, FD_WRITE));  // a fresh connection can take bytes
  ASSERT_TRUE(waitFor(server, FD_WRITE));  // an accepted one too

  ASSERT_EQ(sockets.send(client, "hello", 5), 5);
  ASSERT_TRUE(waitFor(server, FD_READ));
  char buffer[16] = {};
  ASSERT_EQ(sockets.receive(server, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(sockets.receive(server, buffer, sizeof buffer), SOCKET_ERROR);
  EXPECT_EQ(sockets.lastError(), WSAEWOULDBLOCK);

  // Bytes that come after "nothing waiting" are announced and received in turn.
  ASSERT_EQ(sockets.send(client, "again", 5), 5);
  ASSERT_TRUE(waitFor(server, FD_READ, 2));
  ASSERT_EQ(sockets.receive(server, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "again");
}

TEST_P(SocketLayerTest, UnreadBytesAreAnnouncedOnceUntilTheOwnerReceives) {
  connectPair();
  ASSERT_EQ(sockets.send(client, "abcdef", 6), 6);
  ASSERT_TRUE(waitFor(server, FD_READ));
  ASSERT_EQ(sockets.send(client, "ghi", 3), 3);  // more bytes while the first are not taken
  settle(20);
  const std::uint64_t busy = backend.busyCount();
  settle();
  EXPECT_EQ(countOf(server, FD_READ), 1);
  EXPECT_EQ(backend.busyCount(), busy);  // the unread socket does not keep the loop busy

  char buffer[16];
  ASSERT_EQ(sockets.receive(server, buffer, 2), 2);  // bytes remain: announced again
  ASSERT_TRUE(waitFor(server, FD_READ, 2));
  settle();
  EXPECT_EQ(countOf(server, FD_READ), 2);
  int got = sockets.receive(server, buffer, sizeof buffer);
  ASSERT_GT(got, 0);
  std::string rest(buffer, static_cast<std::size_t>(got));
  if (rest == "cdef") {  // what was read ahead first; the later bytes come in their turn
    ASSERT_TRUE(waitFor(server, FD_READ, 3));
    got = sockets.receive(server, buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    rest.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(rest, "cdefghi");  // one receive may also take both sends, as a socket's would
}

TEST_P(SocketLayerTest, PeerCloseComesAfterTheWaitingBytesAndOnlyOnce) {
  connectPair();
  ASSERT_EQ(sockets.send(client, "bye", 3), 3);
  sockets.close(client);
  ASSERT_TRUE(waitFor(server, FD_READ));
  EXPECT_EQ(countOf(server, FD_CLOSE), 0);

  char buffer[16];
  ASSERT_EQ(sockets.receive(server, buffer, sizeof buffer), 3);
  ASSERT_TRUE(waitFor(server, FD_CLOSE));
  EXPECT_EQ(first(server, FD_CLOSE)->message.error, 0);
  EXPECT_EQ(sockets.receive(server, buffer, sizeof buffer), 0);
  const std::uint64_t busy = backend.busyCount();
  settle();  // the closed peer must not keep the loop busy
  EXPECT_LE(backend.busyCount() - busy, 1u);
  EXPECT_EQ(countOf(server, FD_CLOSE), 1);
  EXPECT_EQ(countOf(server, FD_READ), 1);
}

TEST_P(SocketLayerTest, ResetIsACloseWithItsOwnErrorCode) {
  connectPair();
  ASSERT_TRUE(waitFor(server, FD_WRITE));
  const linger abort{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  sockets.close(client);

  ASSERT_TRUE(waitFor(server, FD_CLOSE));
  const Received* close = first(server, FD_CLOSE);
  EXPECT_EQ(close->message.error, WSAECONNRESET);
  EXPECT_EQ(close->lastError, WSAECONNRESET);  // the handler's report names the reset
  settle();
  EXPECT_EQ(countOf(server, FD_CLOSE), 1);
}

TEST_P(SocketLayerTest, ConnectWhereNobodyListensEndsWithRefused) {
  const SocketHandle probe = listenOnFreePort();
  sockets.close(probe);  // the port is now free and nobody listens on it

  const SocketHandle socket = startConnect(port);
  ASSERT_TRUE(waitFor(socket, FD_CONNECT));
  const Received* connect = first(socket, FD_CONNECT);
  EXPECT_EQ(connect->message.error, WSAECONNREFUSED);
  EXPECT_EQ(connect->lastError, WSAECONNREFUSED);
  settle();
  EXPECT_EQ(countOf(socket, FD_WRITE), 0);
  EXPECT_EQ(countOf(socket, FD_CLOSE), 0);
}

TEST_P(SocketLayerTest, SecondListenerOnTheSamePortFailsWithAddressInUse) {
  listenOnFreePort();
  const SocketHandle second = sockets.openStream();
  EXPECT_EQ(sockets.bind(second, {0, port}), SOCKET_ERROR);
  EXPECT_EQ(sockets.lastError(), WSAEADDRINUSE);
}

TEST_P(SocketLayerTest, ListenerCanRestartWhileItsOldConnectionsAreClosing) {
  connectPair();
  sockets.close(server);  // our side closes first and keeps the port in TIME_WAIT
  sockets.close(listener);
  settle();
  const SocketHandle again = sockets.openStream();
  EXPECT_EQ(sockets.bind(again, {kLoopback, port}), 0) << sockets.lastError();
  EXPECT_EQ(sockets.listen(again, 1), 0);
}

TEST_P(SocketLayerTest, WriteIsAnnouncedWhenABlockedSocketTakesBytesAgain) {
  connectPair();
  ASSERT_TRUE(waitFor(client, FD_WRITE));
  const std::string chunk(65536, 'x');
  long total = 0;
  for (int i = 0; i < 1000; ++i) {
    const int sent = sockets.send(client, chunk.data(), static_cast<int>(chunk.size()));
    if (sent == SOCKET_ERROR) break;
    total += sent;
  }
  ASSERT_EQ(sockets.lastError(), WSAEWOULDBLOCK);
  const int writesBefore = countOf(client, FD_WRITE);

  std::vector<char> buffer(65536);
  long drained = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        int got = 0;
        while ((got = sockets.receive(server, buffer.data(), 65536)) > 0) drained += got;
        return countOf(client, FD_WRITE) > writesBefore;
      },
      5000));
  EXPECT_GT(drained, 0);
  EXPECT_LE(drained, total);
}

TEST_P(SocketLayerTest, EventsOfAClosedSocketAreNotDelivered) {
  connectPair();
  ASSERT_EQ(sockets.send(client, "x", 1), 1);
  // Give the readiness time to be queued, then close before the queue is run.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return countOf(server, FD_READ) > 0;
      },
      5000));
  ASSERT_EQ(sockets.send(client, "y", 1), 1);
  char buffer[4];
  sockets.receive(server, buffer, 1);  // asks for the next announcement
  sockets.close(server);
  const int readsBefore = countOf(server, FD_READ);
  settle();
  EXPECT_EQ(countOf(server, FD_READ), readsBefore);
}

// A layer that is gone before its loop runs what it posted hands nothing to anyone.
TEST_P(SocketLayerTest, EventsPostedByALayerThatIsGoneAreDropped) {
  Backend other(GetParam());
  int delivered = 0;
  other.sockets->postEvent([&delivered](const SocketEventMessage&) { ++delivered; },
                           {7, FD_WRITE, 0});
  EventLoop& loop = other.sockets->loop();
  other.sockets.reset();
  bool ranAfter = false;
  loop.post([&ranAfter] { ranAfter = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ranAfter; }, 1000));
  EXPECT_EQ(delivered, 0);
}

TEST_P(SocketLayerTest, PostedEventsWaitBehindEverythingQueued) {
  std::vector<int> order;
  const auto note = [&order](const SocketEventMessage& m) { order.push_back(m.event); };
  sockets.postEvent(note, {7, FD_WRITE, 0});
  sockets.loop().post([&order] { order.push_back(100); });
  sockets.postEvent(note, {7, FD_CLOSE, WSAECONNRESET});
  sockets.postEvent(note, {7, FD_CONNECT, 0});
  EXPECT_TRUE(order.empty());  // nothing runs inside the caller
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 4; }, 1000));
  EXPECT_EQ(order, (std::vector<int>{FD_WRITE, 100, FD_CLOSE, FD_CONNECT}));
  EXPECT_EQ(sockets.lastError(), WSAECONNRESET);  // a posted error is the last error too
}

TEST_P(SocketLayerTest, CallsOnNoSocketFailWithNotASocket) {
  char buffer[4];
  EXPECT_EQ(sockets.receive(INVALID_SOCKET, buffer, 4), SOCKET_ERROR);
  EXPECT_EQ(sockets.lastError(), WSAENOTSOCK);
  EXPECT_EQ(sockets.send(INVALID_SOCKET, "a", 1), SOCKET_ERROR);
  EXPECT_EQ(sockets.lastError(), WSAENOTSOCK);
  EXPECT_EQ(sockets.shutdown(INVALID_SOCKET, SD_SEND), SOCKET_ERROR);
  EXPECT_EQ(sockets.close(INVALID_SOCKET), SOCKET_ERROR);

  const SocketHandle unconnected = sockets.openStream();
  EXPECT_EQ(sockets.receive(unconnected, buffer, 4), SOCKET_ERROR);
  EXPECT_EQ(sockets.lastError(), WSAENOTCONN);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// With no descriptor left, the pending connection cannot be taken. The listener rests instead
// of announcing it again at once, and takes it once descriptors are free again.
TEST_P(SocketLayerTest, AcceptWithoutFreeDescriptorsDoesNotSpin) {
  listener = listenOnFreePort();
  int accepted = INVALID_SOCKET;
  int failures = 0;
  int lastFailure = 0;
  ASSERT_EQ(sockets.selectEvents(listener, kAllEvents,
                                 [&](const SocketEventMessage& message) {
                                   if (message.event != FD_ACCEPT) return;
                                   accepted = sockets.accept(listener, nullptr);
                                   if (accepted == INVALID_SOCKET) {
                                     ++failures;
                                     lastFailure = sockets.lastError();
                                   }
                                 }),
            0);

  // The sanitizers check the type behind a virtual call the first time they meet it, through a
  // pipe of their own: let them meet the loop's posting while descriptors are still free.
  if (auto* posting = dynamic_cast<PostingEventLoop*>(&sockets.loop())) posting->post([] {});

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  client = startConnect(port);
  const int lowestFree = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);  // every number below is in use
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  settle(350);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_EQ(lastFailure, WSAEMFILE);
  EXPECT_GE(failures, 1);
  EXPECT_LE(failures, 6);  // about one try per rest, not one per loop pass
  ASSERT_TRUE(QTest::qWaitFor([&] { return accepted != INVALID_SOCKET; }, 2000));
}

// A crowd larger than the layer keeps for its owner arrives at once, and the owner takes every
// connection as soon as it hears of the first: accepting goes on for those that come after.
TEST_P(SocketLayerTest, AcceptingGoesOnAfterACrowdLargerThanTheLayerKeeps) {
  constexpr int kCrowd = 1100;  // more than any layer keeps accepted for its owner
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 2 * kCrowd + 100) GTEST_SKIP() << "too few descriptors allowed";
  const rlim_t saved = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

  listener = sockets.openStream();
  ASSERT_EQ(sockets.bind(listener, {kLoopback, 0}), 0);
  ASSERT_EQ(sockets.listen(listener, MAX_BACKLOG), 0);
  port = sockets.localAddress(listener).port;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> clients;
  auto connectOne = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    clients.push_back(fd);
  };
  // The crowd waits in the kernel's backlog until the listener is watched, then comes at once.
  for (int i = 0; i < kCrowd; ++i) connectOne();
  int taken = 0;
  ASSERT_EQ(sockets.selectEvents(listener, kAllEvents,
                                 [&](const SocketEventMessage& message) {
                                   if (message.event != FD_ACCEPT) return;
                                   for (;;) {
                                     const SocketHandle socket = sockets.accept(listener, nullptr);
                                     if (socket == INVALID_SOCKET) break;
                                     ++taken;
                                     sockets.close(socket);
                                   }
                                 }),
            0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return taken == kCrowd; }, 5000)) << taken;
  connectOne();
  EXPECT_TRUE(QTest::qWaitFor([&] { return taken == kCrowd + 1; }, 5000)) << taken;
  for (const int fd : clients) ::close(fd);
  limit.rlim_cur = saved;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Bytes that arrive after the read-ahead took what was there are not hidden from the owner: an
// upload's tail must not be read as a command of its own.
TEST_P(SocketLayerTest, BytesArrivingAfterTheReadAheadReachTheNextReceive) {
  connectPair();
  ASSERT_EQ(sockets.send(client, "abc", 3), 3);
  ASSERT_TRUE(waitFor(server, FD_READ));
  ASSERT_EQ(sockets.send(client, "def", 3), 3);
  settle(50);
  char buffer[1024] = {};
  std::string got;
  for (int count; got.size() < 6 && (count = sockets.receive(server, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(count));
  }
  EXPECT_EQ(got, "abcdef");
  EXPECT_EQ(sockets.receive(server, buffer, sizeof buffer), SOCKET_ERROR);
  EXPECT_EQ(sockets.lastError(), WSAEWOULDBLOCK);
}

// Bytes that arrive while the owner is still taking an announcement (the loop has not looked
// since) may end that receive or come with the next announcement, but they always come: an
// owner that reads to would-block and then waits for FD_READ gets every byte in order.
TEST_P(SocketLayerTest, BytesArrivingWhileTheOwnerReadsAreAnnouncedIfNotReceived) {
  connectPair();
  ASSERT_EQ(sockets.send(client, "abc", 3), 3);
  ASSERT_TRUE(waitFor(server, FD_READ));
  char buffer[1024] = {};
  std::string got;
  int count = sockets.receive(server, buffer, sizeof buffer);
  ASSERT_GT(count, 0);
  got.append(buffer, static_cast<std::size_t>(count));
  ASSERT_EQ(sockets.send(client, "def", 3), 3);  // the loop does not run before the next receive
  while ((count = sockets.receive(server, buffer, sizeof buffer)) > 0) {
    got.append(buffer, static_cast<std::size_t>(count));
  }
  EXPECT_EQ(sockets.lastError(), WSAEWOULDBLOCK);
  if (got.size() < 6) {
    ASSERT_TRUE(waitFor(server, FD_READ, 2));
    while ((count = sockets.receive(server, buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(count));
    }
  }
  EXPECT_EQ(got, "abcdef");
}

// A connection the loop refuses to watch (the system's limit on watches) is told to its owner
// as a close with WATCH_REFUSED, once and with nothing before it, so the owner can close it
// instead of keeping a socket that is never read.
TEST_P(SocketLayerTest, ASocketThatCannotBeWatchedIsReportedClosed) {
  listener = listenOnFreePort();
  client = startConnect(port);
  ASSERT_TRUE(waitFor(listener, FD_ACCEPT));
  if (backend.counting == nullptr) GTEST_SKIP() << "the io_uring layer asks the loop for no watch";
  backend.counting->refuseWatches = true;
  server = sockets.accept(listener, nullptr);
  backend.counting->refuseWatches = false;
  ASSERT_NE(server, INVALID_SOCKET);
  ASSERT_TRUE(waitFor(server, FD_CLOSE));
  settle(50);
  int forServer = 0;
  for (const Received& r : received) forServer += r.message.socket == server;
  EXPECT_EQ(forServer, 1);
  EXPECT_EQ(first(server, FD_CLOSE)->message.error, WATCH_REFUSED);
  EXPECT_EQ(first(server, FD_CLOSE)->lastError, WATCH_REFUSED);
  EXPECT_EQ(sockets.close(server), 0);
}

// The epoll loop keeps no interest the system refused: a descriptor epoll cannot watch (a
// regular file) is refused every time it is asked, never taken as watched.
TEST(EpollEventLoop, AWatchTheSystemRefusesIsNotKept) {
  EpollEventLoop loop;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(loop.watch(::fileno(file), Readiness::Readable, true));
  EXPECT_FALSE(loop.watch(::fileno(file), Readiness::Readable, true));
  EXPECT_TRUE(loop.watch(::fileno(file), Readiness::Readable, false));
  std::fclose(file);
}

// A crowd that hangs up at once does not hold up a connection with bytes waiting: the loop hands
// it on within its first rounds, not after every departure ahead of it.
TEST(EpollEventLoop, ACrowdHangingUpDoesNotHoldUpAConnectionWithBytes) {
  constexpr int CROWD = 300;
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopback);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, CROWD + 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  std::vector<int> clients, accepted;
  for (int i = 0; i <= CROWD; ++i) {
    clients.push_back(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(::connect(clients.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    accepted.push_back(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK));
    ASSERT_GE(accepted.back(), 0);
  }
  EpollEventLoop loop;
  std::vector<int> order;
  loop.setReadyHandler([&](int fd, Readiness readiness) {
    if (readiness == Readiness::Readable) order.push_back(fd);
  });
  for (int fd : accepted) ASSERT_TRUE(loop.watch(fd, Readiness::Readable, true));
  for (int i = 0; i < CROWD; ++i) ::close(clients[static_cast<std::size_t>(i)]);
  ASSERT_EQ(::send(clients.back(), "hi", 2, 0), 2);  // last in line, behind every hang-up
  QTest::qWait(100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() > CROWD; }, 5000));
  const auto live = std::find(order.begin(), order.end(), accepted.back());
  ASSERT_NE(live, order.end());
  EXPECT_LT(live - order.begin(), CROWD / 2);
  for (int fd : accepted) {
    loop.forget(fd);
    ::close(fd);
  }
  ::close(clients.back());
  ::close(listener);
}

TEST_P(SocketLayerTest, AcceptedSocketsSendSmallWritesAtOnce) {
  connectPair();
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  ASSERT_EQ(::getsockopt(server, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
  EXPECT_NE(noDelay, 0);
}

TEST_P(SocketLayerTest, ManyPendingConnectionsWaitInTheBacklog) {
  const SocketHandle socket = sockets.openStream();
  ASSERT_EQ(sockets.selectEvents(socket, kAllEvents, recorder()), 0);
  ASSERT_EQ(sockets.bind(socket, {kLoopback, 0}), 0);
  ASSERT_EQ(sockets.listen(socket, MAX_BACKLOG), 0);
  port = sockets.localAddress(socket).port;
  // Plain blocking connects finish only once the system has queued them for accept.
  std::vector<int> clients;
  for (int i = 0; i < 200; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(kLoopback);
    const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    EXPECT_TRUE(result == 0 || errno == EINPROGRESS);
    clients.push_back(fd);
  }
  ASSERT_TRUE(waitFor(socket, FD_ACCEPT));
  int accepted = 0;
  while (sockets.accept(socket, nullptr) != INVALID_SOCKET) ++accepted;
  EXPECT_EQ(sockets.lastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(accepted, 200);
  for (int fd : clients) ::close(fd);
}

// A plain socket of the test's own, connected to `toPort`; the connect has finished once it
// returns.
int plainConnect(std::uint16_t toPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(toPort);
  address.sin_addr.s_addr = htonl(kLoopback);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// A peer that sends far more than any buffer holds, to an owner that takes a few receives per
// announcement: every byte arrives once and in order, whatever the layer holds back meanwhile.
TEST_P(SocketLayerTest, AFloodArrivesIntactAndInOrderAtTheOwnersPace) {
  listener = listenOnFreePort();
  const int peer = plainConnect(port);
  ASSERT_TRUE(waitFor(listener, FD_ACCEPT));
  server = sockets.accept(listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);

  const std::string sent = pattern(3u << 20);  // more than every buffer on the way holds
  std::string got;
  std::size_t offset = 0;
  std::size_t announcementsTaken = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (offset < sent.size()) {
          const ssize_t n = ::send(peer, sent.data() + offset, sent.size() - offset, MSG_NOSIGNAL);
          if (n > 0) offset += static_cast<std::size_t>(n);
        }
        // A few receives per announcement, as a server with a read budget takes them.
        for (; announcementsTaken < static_cast<std::size_t>(countOf(server, FD_READ));
             ++announcementsTaken) {
          char buffer[1024];
          for (int i = 0; i < 32; ++i) {
            const int count = sockets.receive(server, buffer, sizeof buffer);
            if (count <= 0) break;
            got.append(buffer, static_cast<std::size_t>(count));
          }
        }
        return got.size() >= sent.size();
      },
      20000))
      << got.size() << " of " << sent.size();
  EXPECT_TRUE(got == sent);
  ::close(peer);
}

// What the owner handed over before it shut down and closed the socket still reaches the peer,
// then the end of the stream: a goodbye goes out whole.
TEST_P(SocketLayerTest, BytesTakenBeforeACloseArriveBeforeTheEnd) {
  listener = listenOnFreePort();
  const int peer = plainConnect(port);
  ASSERT_TRUE(waitFor(listener, FD_ACCEPT));
  server = sockets.accept(listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  ASSERT_TRUE(waitFor(server, FD_WRITE));

  const std::string bytes = pattern(48 * 1024);
  ASSERT_EQ(sockets.send(server, bytes.data(), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  EXPECT_EQ(sockets.shutdown(server, SD_SEND), 0);
  EXPECT_EQ(sockets.close(server), 0);

  std::string got;
  bool ended = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        char buffer[4096];
        const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        ended = n == 0;
        return ended;
      },
      5000));
  EXPECT_TRUE(got == bytes) << got.size();
  ::close(peer);
}

INSTANTIATE_TEST_SUITE_P(Backends, SocketLayerTest, ::testing::Values("qt", "epoll", "uring"));

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A socket closed while its peer takes nothing keeps its descriptor only for the linger time:
// a stalled peer cannot hold descriptors forever.
TEST(UringSocketsTest, AClosedSocketWhosePeerTakesNothingIsReleasedAfterTheLinger) {
  std::string why;
  std::unique_ptr<UringEventLoop> loop = UringEventLoop::create(&why);
  ASSERT_NE(loop, nullptr) << why;
  constexpr int lingerMs = 300;
  UringSockets sockets(*loop, lingerMs);
  const SocketHandle listener = sockets.openStream();
  sockets.selectEvents(listener, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE,
                       [](const SocketEventMessage&) {});
  ASSERT_EQ(sockets.bind(listener, {kLoopback, 0}), 0);
  ASSERT_EQ(sockets.listen(listener, 1), 0);
  const int peer = plainConnect(sockets.localAddress(listener).port);
  const int small = 4096;
  ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  SocketHandle server = INVALID_SOCKET;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (server = sockets.accept(listener, nullptr)) != INVALID_SOCKET; }, 5000));
  ::setsockopt(server, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

  // Fill everything between the two ends until the layer holds bytes it cannot hand on.
  const std::string chunk(65536, 'x');
  int blockedRounds = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (sockets.send(server, chunk.data(), static_cast<int>(chunk.size())) == SOCKET_ERROR) {
          ++blockedRounds;
        }
        return blockedRounds >= 20;
      },
      10000));
  EXPECT_EQ(sockets.lastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(sockets.close(server), 0);
  QTest::qWait(lingerMs / 3);
  EXPECT_NE(::fcntl(server, F_GETFD), -1);  // still trying to send what it took
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::fcntl(server, F_GETFD) == -1; }, 5000));
  ::close(peer);
}

}  // namespace
}  // namespace platform
