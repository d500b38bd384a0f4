#include "socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace platform {

std::optional<std::uint32_t> parseDottedAddress(std::string_view text) {
  // The reader stops at a NUL: a text holding one is not what the user sees, so it is no address.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string terminated(text);
  in_addr parsed{};
  if (::inet_aton(terminated.c_str(), &parsed) == 0) return std::nullopt;
  const std::uint32_t address = ntohl(parsed.s_addr);
  if (address == INADDR_NONE) return std::nullopt;
  return address;
}

}  // namespace platform
