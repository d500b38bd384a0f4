#pragma once
// The kit's TCP sockets driven through io_uring (see uring_event_loop.h), with the calling
// conventions and events of socket_layer.h. No call here waits for the kernel:
//
// - Receiving: every connected socket has one multishot receive into the ring of buffers
//   that all sockets share; what arrives is moved at once into the socket's InboundBytes,
//   from which receive() serves the owner. "Nothing waiting" means nothing is left there
//   after every completion the kernel has posted so far was taken in.
// - Sending: send() takes bytes into the socket's own outgoing buffer, as the kernel's socket
//   buffer would, and one send request per socket is in flight. A socket whose buffer is full
//   says WSAEWOULDBLOCK and is announced with FD_WRITE once the buffer has drained.
// - Closing: a socket closed with bytes still going out stays open until they have gone (or
//   until CLOSE_LINGER_MS), then is shut down if that was asked and closed.
// - Accepting: a multishot accept per listening socket; accept() hands out what it accepted.
//
// Every buffer here has a bound; what happens at the bound is stated beside it.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/sliding_queue.h"
#include "inbound_bytes.h"
#include "live_handle.h"
#include "stream_sockets.h"
#include "uring_event_loop.h"

namespace platform {

class UringSockets final : public StreamSockets {
 public:
  // A socket's unreceived bytes: past this its receive pauses until the owner has taken half,
  // and the peer's further bytes wait in the kernel (TCP's window then holds the peer back).
  // What the kernel had already put into the shared buffers by then is still taken in, so one
  // socket holds at most this plus the shared buffers' 2 MiB.
  static constexpr std::size_t INBOUND_LIMIT = 64 * 1024;
  // A socket's unsent bytes: past this send() says WSAEWOULDBLOCK.
  static constexpr std::size_t OUTBOUND_LIMIT = 64 * 1024;
  // Accepted connections the owner has not taken: past this accepting pauses, and further
  // connections wait in the kernel's backlog.
  static constexpr std::size_t ACCEPTED_LIMIT = 1024;
  // How long a closed socket may still try to send what it held before it is closed anyway.
  static constexpr int CLOSE_LINGER_MS = 10000;
  // How long a listener rests after an accept failed for lack of descriptors or memory.
  static constexpr int ACCEPT_RETRY_MS = 100;

  // Throws std::system_error when the ring refuses the shared receive buffers.
  explicit UringSockets(UringEventLoop& loop, int closeLingerMs = CLOSE_LINGER_MS);
  ~UringSockets() override;
  UringSockets(const UringSockets&) = delete;
  UringSockets& operator=(const UringSockets&) = delete;

  SocketHandle openStream(AddressFamily family = AddressFamily::Ipv4) override;
  int selectEvents(SocketHandle socket, std::uint16_t mask, SocketEventReceiver receiver) override;
  int bind(SocketHandle socket, const SocketAddress& local) override;
  int listen(SocketHandle socket, int backlog) override;
  SocketHandle accept(SocketHandle socket, SocketAddress* peer) override;
  int connect(SocketHandle socket, const SocketAddress& remote) override;
  int receive(SocketHandle socket, char* buffer, int length) override;
  int send(SocketHandle socket, const char* bytes, int length) override;
  int shutdown(SocketHandle socket, int how) override;
  int close(SocketHandle socket) override;
  SocketAddress localAddress(SocketHandle socket) override;

  int lastError() const override { return lastError_; }
  void setLastError(int code) override { lastError_ = code; }
  bool peerHasClosed(SocketHandle socket) const override;

  void postEvent(SocketEventReceiver receiver, SocketEventMessage message) override;
  EventLoop& loop() override { return loop_; }

 private:
  struct Entry;
  class BufferRing;
  struct OutgoingSpares;

  int fail(int errnoValue);
  Entry* find(SocketHandle socket) const;
  Entry& adopt(SocketHandle socket);
  void onCompletion(const io_uring_cqe& completion);
  void onReceived(Entry& entry, const io_uring_cqe& completion);
  void onSent(Entry& entry, const io_uring_cqe& completion);
  void onAccepted(Entry& entry, const io_uring_cqe& completion);
  void onConnectPolled(Entry& entry, const io_uring_cqe& completion);
  void onConnectEnded(Entry& entry, int error);
  void armReceive(Entry& entry);
  void armAccept(Entry& entry);
  void armSend(Entry& entry);
  void cancel(Entry& entry, std::uint64_t tag);
  void reportPeerEnd(Entry& entry);
  void finishClose(Entry& entry);
  void releaseIfDone(Entry& entry);
  // A connection's send buffers come from a few kept ones and go back there once sent, so a
  // busy server does not allocate them for every message; an idle connection holds none.
  void takeOutgoing(Entry& entry);
  void giveBackOutgoing(Entry& entry);
  struct Announcement {
    SocketEventMessage message;
    std::uint64_t generation = 0;
  };
  // Ends of streams handed on per turn of the loop.
  static constexpr int ENDINGS_PER_TURN = 64;

  void announce(Entry& entry, std::uint16_t event, int error = 0);
  void postEndings();
  void handOn(const Announcement& announcement);
  void handOnOldest();
  void deliverOldestPosted();
  void deliver(const SocketEventReceiver& receiver, const SocketEventMessage& message);

  UringEventLoop& loop_;
  const int closeLingerMs_;
  std::unique_ptr<BufferRing> buffers_;
  std::unique_ptr<OutgoingSpares> outgoingSpares_;
  // By descriptor: the system hands out the lowest free number, so the table stays as long as
  // the most descriptors open at once, and each lookup is one index (every event makes several).
  std::vector<std::unique_ptr<Entry>> entries_;
  // Closed by the owner, still waiting for the kernel to finish with them.
  std::unordered_map<Entry*, std::unique_ptr<Entry>> closing_;
  std::deque<Announcement> endings_;
  // Announcements other than ends, and events the owner posted, oldest first, each with one
  // posted task that hands on the oldest of its queue: the task carries only a handle, which
  // fits in the loop's queue without an allocation.
  common::SlidingQueue<Announcement> announcements_;
  struct Posted {
    SocketEventReceiver receiver;
    SocketEventMessage message;
  };
  common::SlidingQueue<Posted> posted_;
  std::uint64_t nextGeneration_ = 1;
  int lastError_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  const LiveRegistration<UringSockets> self_{this};
};

}  // namespace platform
