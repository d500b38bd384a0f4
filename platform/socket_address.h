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

// Reads a dotted IPv4 address ("127.0.0.1") the way the relay programs always have: four
// decimal numbers of 0 to 255. Host names, other notations and the all-ones address
// 255.255.255.255 (which cannot be told from a failure there) give nothing.
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);

}  // namespace platform
