/*
 * Turns dotted IPv4 text into a host-order number in one left-to-right pass, giving nothing as
 * soon as a part breaks the rules.
 */
#include "socket_address.h"

namespace platform {

std::optional<std::uint32_t> parseDottedAddress(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Stopping after four digits keeps value at 9999 or less, so it cannot overflow, yet still
    // lets 1000 fail the check below.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
    // "010" would be octal to some readers and decimal to others: refuse it rather than guess.
    if (digits > 1 && text[at - digits] == '0') return std::nullopt;
    address = (address << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  if (address == 0xFFFFFFFFu) return std::nullopt;
  return address;
}

}  // namespace platform
