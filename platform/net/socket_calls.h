#pragma once
// The system calls and address conversions that both socket layers (readiness through epoll or
// Qt, completions through io_uring) make in the same way.

#include <netinet/in.h>

#include "socket_address.h"

namespace platform::socket_calls {

sockaddr_in toSockaddr(Ipv4Address address);
Ipv4Address fromSockaddr(const sockaddr_in& raw);

// Failures of a non-blocking connect that the system may report at once, where the caller
// expects them as the end of the connect.
bool endsConnect(int errnoValue);
// An accept that failed for lack of descriptors or memory: the connection stays pending.
bool isResourceShortage(int errnoValue);

// Binds `socket` to `local`, allowing a restart over connections of an earlier run that are
// still closing; 0, or the errno of the failed bind.
int bindReusable(int socket, Ipv4Address local);
// Small records go out at once: a reply must not wait for the peer's delayed acknowledgement
// of the record before it.
void sendWithoutDelay(int socket);
// The system's `how` for the kit's SD_RECEIVE, SD_SEND or SD_BOTH.
int systemShutdownHow(int how);
// The address a socket is bound to; all zero when the system does not say.
Ipv4Address boundAddress(int socket);

}  // namespace platform::socket_calls
