#pragma once
// The system calls and address conversions that both socket layers (readiness through epoll or
// Qt, completions through io_uring) make in the same way.

#include <netinet/in.h>
#include <sys/socket.h>

#include "socket_address.h"

namespace platform::socket_calls {

// A socket address as the system's calls take it.
struct RawAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};
RawAddress toSockaddr(const SocketAddress& address);
// An IPv4 address mapped into IPv6 (a client of a listener on both families) is given as the
// IPv4 address it is.
SocketAddress fromSockaddr(const sockaddr_storage& raw);

// The system's family for the kit's.
int systemFamily(AddressFamily family);

// Failures of a non-blocking connect that the system may report at once, where the caller
// expects them as the end of the connect.
bool endsConnect(int errnoValue);
// An accept that failed for lack of descriptors or memory: the connection stays pending.
bool isResourceShortage(int errnoValue);

// Binds `socket` to `local`, allowing a restart over connections of an earlier run that are
// still closing; 0, or the errno of the failed bind. An IPv6 socket takes IPv4 connections too
// (so "::" is every address of both families), whatever the system's default.
int bindReusable(int socket, const SocketAddress& local);
// Small records go out at once: a reply must not wait for the peer's delayed acknowledgement
// of the record before it.
void sendWithoutDelay(int socket);
// The system's `how` for the kit's SD_RECEIVE, SD_SEND or SD_BOTH.
int systemShutdownHow(int how);
// The address a socket is bound to; all zero when the system does not say.
SocketAddress boundAddress(int socket);

}  // namespace platform::socket_calls
