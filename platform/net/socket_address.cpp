/*
 * Converts between address text and SocketAddress with the C library's own parsers and formatter.
 * Those parsers need NUL-terminated text, so a view is copied into a string first.
 */
#include "socket_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

namespace platform {

std::optional<std::uint32_t> parseDottedAddress(std::string_view text) {
  // The reader stops at a NUL: a text holding one is not what the user sees, so it is no address.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string terminated(text);
  in_addr parsed{};
  if (::inet_aton(terminated.c_str(), &parsed) == 0) return std::nullopt;
  // inet_aton stores network byte order; after the swap "127.1" is 0x7F000001 on any machine.
  const std::uint32_t address = ntohl(parsed.s_addr);
  if (address == INADDR_NONE) return std::nullopt;
  return address;
}

std::optional<SocketAddress> parseIpv6Address(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // Brackets come off only as a pair; "[::1" keeps its bracket and inet_pton refuses it.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  SocketAddress address;
  address.family = AddressFamily::Ipv6;
  if (const std::size_t percent = text.find('%'); percent != std::string_view::npos) {
    const std::string zone(text.substr(percent + 1));
    // if_nametoindex gives 0 when no interface has that name, so a name is tried before a number.
    address.scope = zone.empty() ? 0 : ::if_nametoindex(zone.c_str());
    if (address.scope == 0) {
      // A zone given by number ("fe80::1%2") names the interface directly.
      char* end = nullptr;
      const unsigned long number = std::strtoul(zone.c_str(), &end, 10);
      // "2x" leaves end at the x and is refused. Zero is refused because it stands for no scope,
      // and the upper bound keeps the cast to 32 bits from cutting the number.
      if (zone.empty() || *end != '\0' || number == 0 || number > 0xffffffffu) return std::nullopt;
      address.scope = static_cast<std::uint32_t>(number);
    }
    text = text.substr(0, percent);
  }
  const std::string terminated(text);
  in6_addr parsed{};
  if (::inet_pton(AF_INET6, terminated.c_str(), &parsed) != 1) return std::nullopt;
  std::memcpy(address.ipv6.data(), &parsed, address.ipv6.size());
  return address;
}

std::string addressText(const SocketAddress& address) {
  // Large enough for the longest text of either family, terminator included.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.isIpv6()) {
    ::inet_ntop(AF_INET6, address.ipv6.data(), text, sizeof text);
  } else {
    const in_addr raw{htonl(address.address)};
    ::inet_ntop(AF_INET, &raw, text, sizeof text);
  }
  return text;
}

}  // namespace platform
