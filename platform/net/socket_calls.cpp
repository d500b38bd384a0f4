#include "socket_calls.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "stream_sockets.h"

namespace platform::socket_calls {

sockaddr_in toSockaddr(Ipv4Address address) {
  sockaddr_in raw{};
  raw.sin_family = AF_INET;
  raw.sin_port = htons(address.port);
  raw.sin_addr.s_addr = htonl(address.address);
  return raw;
}

Ipv4Address fromSockaddr(const sockaddr_in& raw) {
  return {ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port)};
}

bool endsConnect(int errnoValue) {
  return errnoValue == ECONNREFUSED || errnoValue == ETIMEDOUT || errnoValue == ENETUNREACH ||
         errnoValue == EHOSTUNREACH;
}

bool isResourceShortage(int errnoValue) {
  return errnoValue == EMFILE || errnoValue == ENFILE || errnoValue == ENOBUFS ||
         errnoValue == ENOMEM;
}

int bindReusable(int socket, Ipv4Address local) {
  const int reuse = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  const sockaddr_in raw = toSockaddr(local);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&raw), sizeof raw) != 0) return errno;
  return 0;
}

void sendWithoutDelay(int socket) {
  const int noDelay = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

int systemShutdownHow(int how) {
  return how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
}

Ipv4Address boundAddress(int socket) {
  sockaddr_in raw{};
  socklen_t size = sizeof raw;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&raw), &size) != 0) return {};
  return fromSockaddr(raw);
}

}  // namespace platform::socket_calls
