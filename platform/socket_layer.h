#pragma once
// The kit's TCP sockets: IPv4 stream sockets over the system's non-blocking sockets, with the
// calling conventions the relay programs were written against. Every call that fails returns
// SOCKET_ERROR (or INVALID_SOCKET) and leaves a Windows Sockets code in lastError(). A socket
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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "socket_address.h"
#include "socket_errors.h"
#include "socket_event_loop.h"

namespace platform {

using SocketHandle = int;
inline constexpr SocketHandle INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr std::uint16_t FD_READ = 1;
inline constexpr std::uint16_t FD_WRITE = 2;
inline constexpr std::uint16_t FD_ACCEPT = 8;
inline constexpr std::uint16_t FD_CONNECT = 16;
inline constexpr std::uint16_t FD_CLOSE = 32;

inline constexpr int MAX_BACKLOG = 0x7fffffff;  // the system cuts it to its own maximum

inline constexpr std::uint16_t WATCH_REFUSED = WSAENOBUFS;

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

struct SocketEventMessage {
  SocketHandle socket = INVALID_SOCKET;
  std::uint16_t event = 0;
  std::uint16_t error = 0;  // 0, or the Windows Sockets code of the failure
};

using SocketEventReceiver = std::function<void(const SocketEventMessage&)>;

class Sockets {
 public:
  explicit Sockets(EventLoop& loop);
  ~Sockets();  // closes every socket still open
  Sockets(const Sockets&) = delete;
  Sockets& operator=(const Sockets&) = delete;

  SocketHandle openStream();
  // Delivers the events of `mask` on `socket` to `receiver`; accepted sockets inherit both.
  int selectEvents(SocketHandle socket, std::uint16_t mask, SocketEventReceiver receiver);
  // Listening sockets may be bound again over connections of an earlier run that are still
  // closing (SO_REUSEADDR); a second listener on the same port still fails with WSAEADDRINUSE.
  int bind(SocketHandle socket, Ipv4Address local);
  // MAX_BACKLOG asks for the longest queue of pending connections the system allows.
  int listen(SocketHandle socket, int backlog);
  SocketHandle accept(SocketHandle socket, Ipv4Address* peer);
  // Never blocks: returns SOCKET_ERROR with WSAEWOULDBLOCK and reports the end as FD_CONNECT.
  int connect(SocketHandle socket, Ipv4Address remote);
  int receive(SocketHandle socket, char* buffer, int length);
  int send(SocketHandle socket, const char* bytes, int length);
  int shutdown(SocketHandle socket, int how);
  int close(SocketHandle socket);
  // The address a socket is bound to (its port after binding to port 0).
  Ipv4Address localAddress(SocketHandle socket);

  int lastError() const { return lastError_; }
  void setLastError(int code) { lastError_ = code; }
  // Whether a receive has found the end of the peer's stream.
  bool peerHasClosed(SocketHandle socket) const {
    const auto it = entries_.find(socket);
    return it != entries_.end() && it->second.peerClosed;
  }

  // Queues a message of the program's own behind everything already queued.
  void postEvent(SocketEventReceiver receiver, SocketEventMessage message);
  EventLoop& loop() { return loop_; }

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
  };

  // How long a listener rests after an accept failed for lack of descriptors or memory.
  static constexpr int ACCEPT_RETRY_MS = 100;

  int fail(int errnoValue);
  static bool isResourceShortage(int errnoValue);
  void rearmListenerLater(SocketHandle socket, std::uint64_t generation);
  Entry* find(SocketHandle socket);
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
  std::unordered_map<SocketHandle, Entry> entries_;
  std::uint64_t nextGeneration_ = 1;
  int lastError_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
