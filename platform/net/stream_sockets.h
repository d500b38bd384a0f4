#pragma once
// What a program sees of the kit's TCP sockets, whichever way the system drives them: the
// readiness-based layer (socket_layer.h) or the completion-based one (uring_sockets.h). Both
// keep the calling conventions and the events that socket_layer.h describes.

#include <cstdint>
#include <functional>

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

class StreamSockets {
 public:
  virtual ~StreamSockets() = default;

  // A TCP socket of the family given, not yet bound or connected.
  virtual SocketHandle openStream(AddressFamily family = AddressFamily::Ipv4) = 0;
  // Delivers the events of `mask` on `socket` to `receiver`; accepted sockets inherit both.
  virtual int selectEvents(SocketHandle socket, std::uint16_t mask,
                           SocketEventReceiver receiver) = 0;
  // Listening sockets may be bound again over connections of an earlier run that are still
  // closing (SO_REUSEADDR); a second listener on the same port still fails with WSAEADDRINUSE.
  virtual int bind(SocketHandle socket, const SocketAddress& local) = 0;
  // MAX_BACKLOG asks for the longest queue of pending connections the system allows.
  virtual int listen(SocketHandle socket, int backlog) = 0;
  virtual SocketHandle accept(SocketHandle socket, SocketAddress* peer) = 0;
  // Never blocks: returns SOCKET_ERROR with WSAEWOULDBLOCK and reports the end as FD_CONNECT.
  virtual int connect(SocketHandle socket, const SocketAddress& remote) = 0;
  virtual int receive(SocketHandle socket, char* buffer, int length) = 0;
  virtual int send(SocketHandle socket, const char* bytes, int length) = 0;
  virtual int shutdown(SocketHandle socket, int how) = 0;
  virtual int close(SocketHandle socket) = 0;
  // The address a socket is bound to (its port after binding to port 0).
  virtual SocketAddress localAddress(SocketHandle socket) = 0;

  virtual int lastError() const = 0;
  virtual void setLastError(int code) = 0;
  // Whether a receive has found the end of the peer's stream.
  virtual bool peerHasClosed(SocketHandle socket) const = 0;

  // Queues a message of the program's own behind everything already queued.
  virtual void postEvent(SocketEventReceiver receiver, SocketEventMessage message) = 0;
  virtual EventLoop& loop() = 0;
};

}  // namespace platform
