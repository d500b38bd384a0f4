#pragma once
// IPv4 socket addresses of the kit's socket layer.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct Ipv4Address {
  std::uint32_t address = 0;  // host byte order; 0 is every local address
  std::uint16_t port = 0;     // host byte order
};

// Reads an IPv4 address by the C library's rules for dotted addresses (inet_aton): one to four
// parts ("127.0.0.1", "127.1", "2130706433"), each decimal, octal with a leading 0 or hexadecimal
// with 0x. Host names give nothing, and so does the all-ones address 255.255.255.255, in any
// notation, which the relay programs have never told from a failure.
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);

}  // namespace platform
