#pragma once
// Socket addresses of the kit's socket layer: IPv4 or IPv6, with a port.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class AddressFamily : std::uint8_t { Ipv4, Ipv6 };

struct SocketAddress {
  std::uint32_t address = 0;  // IPv4, host byte order; 0 is every local address
  std::uint16_t port = 0;     // host byte order
  AddressFamily family = AddressFamily::Ipv4;
  std::array<std::uint8_t, 16> ipv6{};  // IPv6, network byte order; all zero is every address
  std::uint32_t scope = 0;              // IPv6: the interface of a link-local address, or 0

  bool isIpv6() const { return family == AddressFamily::Ipv6; }
  bool operator==(const SocketAddress&) const = default;
};

// Reads an IPv4 address by the C library's rules for dotted addresses (inet_aton): one to four
// parts ("127.0.0.1", "127.1", "2130706433"), each decimal, octal with a leading 0 or hexadecimal
// with 0x. Host names give nothing, and so does the all-ones address 255.255.255.255, in any
// notation, which the relay programs have never told from a failure.
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);

// Reads an IPv6 address in its text form ("::1", "fe80::1%eth0"), bare or in brackets as in
// URLs ("[::1]"); port 0. Anything else gives nothing.
std::optional<SocketAddress> parseIpv6Address(std::string_view text);

// An address as a user reads it: "127.0.0.1", "::1" (without the port).
std::string addressText(const SocketAddress& address);

}  // namespace platform
