#pragma once
// The kit's TCP sockets: IPv4 and IPv6 stream sockets over the system's non-blocking sockets,
// with the calling conventions the relay programs were written against. Every call that fails
// returns SOCKET_ERROR (or INVALID_SOCKET) and leaves a Windows Sockets code in lastError(). A socket
// whose events are selected reports them, one message at a time, through the event loop:
//
//   FD_ACCEPT   a connection waits on a listening socket (again after each accept call);
//               accepted sockets send small writes at once (no coalescing delay)
//   FD_READ     bytes are waiting (again after each receive call while bytes remain)
//   FD_CLOSE    the peer has closed, once; error WSAECONNRESET when it reset the connection;
//               error WATCH_REFUSED when the system would not watch the socket (its limit on
//               watches, memory): nothing more can be told of it, and its owner closes it
//   FD_WRITE    after a connect or accept, and once a send that would block can go on
//   FD_CONNECT  a connect that was started has ended; its error is the connect's failure
//
// An event that carries an error also sets lastError() to that error as it is delivered, so a
// report made from the handler names the failure the event stands for.

#include <memory>
#include <string>
#include <vector>
#include <unordered_map>

#include "common/sliding_queue.h"
#include "live_handle.h"
#include "stream_sockets.h"

namespace platform {

class Sockets final : public StreamSockets {
 public:
  explicit Sockets(EventLoop& loop);
  ~Sockets() override;  // closes every socket still open
  Sockets(const Sockets&) = delete;
  Sockets& operator=(const Sockets&) = delete;

  SocketHandle openStream(AddressFamily family = AddressFamily::Ipv4) override;
  // Delivers the events of `mask` on `socket` to `receiver`; accepted sockets inherit both.
  int selectEvents(SocketHandle socket, std::uint16_t mask,
                   SocketEventReceiver receiver) override;
  // Listening sockets may be bound again over connections of an earlier run that are still
  // closing (SO_REUSEADDR); a second listener on the same port still fails with WSAEADDRINUSE.
  int bind(SocketHandle socket, const SocketAddress& local) override;
  // MAX_BACKLOG asks for the longest queue of pending connections the system allows.
  int listen(SocketHandle socket, int backlog) override;
  SocketHandle accept(SocketHandle socket, SocketAddress* peer) override;
  // Never blocks: returns SOCKET_ERROR with WSAEWOULDBLOCK and reports the end as FD_CONNECT.
  int connect(SocketHandle socket, const SocketAddress& remote) override;
  int receive(SocketHandle socket, char* buffer, int length) override;
  int send(SocketHandle socket, const char* bytes, int length) override;
  int shutdown(SocketHandle socket, int how) override;
  int close(SocketHandle socket) override;
  // The address a socket is bound to (its port after binding to port 0).
  SocketAddress localAddress(SocketHandle socket) override;

  int lastError() const override { return lastError_; }
  void setLastError(int code) override { lastError_ = code; }
  bool peerHasClosed(SocketHandle socket) const override {
    const Entry* entry = find(socket);
    return entry != nullptr && entry->peerClosed;
  }

  // Queues a message of the program's own behind everything already queued.
  void postEvent(SocketEventReceiver receiver, SocketEventMessage message) override;
  EventLoop& loop() override { return loop_; }

 private:
  struct Entry {
    std::uint16_t mask = 0;
    SocketEventReceiver receiver;
    std::uint64_t generation = 0;
    bool listening = false;
    bool connecting = false;
    bool connected = false;
    bool closeReported = false;
    bool peerClosed = false;  // the system said end of stream: every receive from here on is 0
    bool readWatched = false;
    bool writeWatched = false;
    // Bytes taken from the system when it said the socket was readable (to tell waiting bytes
    // from the peer's close), handed to the owner by the next receive calls.
    std::string readAhead;
    std::size_t readAheadUsed = 0;
    // The read-ahead took fewer bytes than it could, so the socket was empty then: the receive
    // after its last byte says would-block without asking the system, unless the loop has found
    // the socket readable since (the watch stays on, so later bytes are announced as usual).
    bool readAheadDrained = false;
  };

  // How long a listener rests after an accept failed for lack of descriptors or memory.
  static constexpr int ACCEPT_RETRY_MS = 100;

  int fail(int errnoValue);
  void rearmListenerLater(SocketHandle socket, std::uint64_t generation);
  Entry* find(SocketHandle socket) const;
  Entry& adopt(SocketHandle socket);  // a new entry, in place of any the number had
  void deliverOldestReported();
  void deliverOldestPosted();
  void watchRead(SocketHandle socket, Entry& entry, bool on);
  void watchWrite(SocketHandle socket, Entry& entry, bool on);
  void onWatchRefused(SocketHandle socket, Entry& entry);
  void armRead(SocketHandle socket, Entry& entry);
  void onReady(int fd, Readiness readiness);
  void onReadable(SocketHandle socket, Entry& entry);
  void onWritable(SocketHandle socket, Entry& entry);
  void onConnectEnded(SocketHandle socket, Entry& entry, int error);
  // Queues an event the socket itself reported; it is dropped if the socket is closed first,
  // since the system hands out a closed socket's number again at once.
  void postFromSocket(SocketHandle socket, const Entry& entry, std::uint16_t event, int error);
  void deliver(const SocketEventReceiver& receiver, const SocketEventMessage& message);

  EventLoop& loop_;
  // By descriptor: the system hands out the lowest free number, so the table stays as long as
  // the most descriptors open at once, and each lookup is one index (every event makes several).
  std::vector<std::unique_ptr<Entry>> entries_;
  // Events the sockets reported and events the owner posted, oldest first, each with one
  // posted task that delivers the oldest of its queue: the task carries only a handle, which
  // fits in the loop's queue without an allocation.
  struct Reported {
    SocketEventMessage message;
    std::uint64_t generation = 0;
  };
  common::SlidingQueue<Reported> reported_;
  struct Posted {
    SocketEventReceiver receiver;
    SocketEventMessage message;
  };
  common::SlidingQueue<Posted> posted_;
  std::uint64_t nextGeneration_ = 1;
  int lastError_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  const LiveRegistration<Sockets> self_{this};
};

}  // namespace platform
