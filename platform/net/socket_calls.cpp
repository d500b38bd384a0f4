/*
 * Stateless helpers between the kit's types and the system's socket calls. Addresses pass through
 * toSockaddr on the way in and fromSockaddr on the way out, which is where ports and IPv4
 * addresses change byte order; IPv6 bytes are in network order on both sides and are copied as
 * they are.
 */
#include "socket_calls.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "stream_sockets.h"

namespace platform::socket_calls {

RawAddress toSockaddr(const SocketAddress& address) {
  RawAddress raw;
  if (address.isIpv6()) {
    // sockaddr_storage is big and aligned enough for either family; the length set below tells the
    // system how much of it counts.
    auto& six = reinterpret_cast<sockaddr_in6&>(raw.storage);
    six.sin6_family = AF_INET6;
    six.sin6_port = htons(address.port);
    std::memcpy(&six.sin6_addr, address.ipv6.data(), address.ipv6.size());
    six.sin6_scope_id = address.scope;
    raw.length = sizeof six;
  } else {
    auto& four = reinterpret_cast<sockaddr_in&>(raw.storage);
    four.sin_family = AF_INET;
    four.sin_port = htons(address.port);
    four.sin_addr.s_addr = htonl(address.address);
    raw.length = sizeof four;
  }
  return raw;
}

SocketAddress fromSockaddr(const sockaddr_storage& raw) {
  if (raw.ss_family == AF_INET) {
    const auto& four = reinterpret_cast<const sockaddr_in&>(raw);
    return {ntohl(four.sin_addr.s_addr), ntohs(four.sin_port)};
  }
  // A family that is neither IPv4 nor IPv6 gives the default address: IPv4, all zero, port 0.
  if (raw.ss_family != AF_INET6) return {};
  const auto& six = reinterpret_cast<const sockaddr_in6&>(raw);
  if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
    std::uint32_t four = 0;
    std::memcpy(&four, six.sin6_addr.s6_addr + 12, sizeof four);
    return {ntohl(four), ntohs(six.sin6_port)};
  }
  SocketAddress address;
  address.family = AddressFamily::Ipv6;
  address.port = ntohs(six.sin6_port);
  std::memcpy(address.ipv6.data(), &six.sin6_addr, address.ipv6.size());
  address.scope = six.sin6_scope_id;
  return address;
}

int systemFamily(AddressFamily family) {
  return family == AddressFamily::Ipv6 ? AF_INET6 : AF_INET;
}

bool endsConnect(int errnoValue) {
  return errnoValue == ECONNREFUSED || errnoValue == ETIMEDOUT || errnoValue == ENETUNREACH ||
         errnoValue == EHOSTUNREACH;
}

bool isResourceShortage(int errnoValue) {
  // EMFILE is the process's own descriptor limit, ENFILE that of the whole system.
  return errnoValue == EMFILE || errnoValue == ENFILE || errnoValue == ENOBUFS ||
         errnoValue == ENOMEM;
}

int bindReusable(int socket, const SocketAddress& local) {
  const int reuse = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  // Must come before the bind, since the system does not let this option change on a bound socket.
  if (local.isIpv6()) {
    const int both = 0;
    ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
  }
  const RawAddress raw = toSockaddr(local);
  // errno is read at once, before another call can overwrite it.
  if (::bind(socket, raw.get(), raw.length) != 0) return errno;
  return 0;
}

void sendWithoutDelay(int socket) {
  // Turns off Nagle's algorithm, which holds back a small segment while earlier data is
  // unacknowledged.
  const int noDelay = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

int systemShutdownHow(int how) {
  // A value other than SD_RECEIVE or SD_SEND shuts down both directions.
  return how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
}

SocketAddress boundAddress(int socket) {
  sockaddr_storage raw{};
  socklen_t size = sizeof raw;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&raw), &size) != 0) return {};
  return fromSockaddr(raw);
}

}  // namespace platform::socket_calls
