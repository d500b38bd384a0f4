#include <gtest/gtest.h>
#include <cerrno>

#include "socket_address.h"
#include "socket_errors.h"

namespace platform {
namespace {

TEST(ParseDottedAddress, ReadsTheFormsOfTheCLibraryAndNoNames) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"127.0.0.1", 0x7F000001u},
      {"0.0.0.0", 0u},
      {"192.168.10.254", 0xC0A80AFEu},
      {"255.255.255.254", 0xFFFFFFFEu},
      // Fewer parts: the last one fills the bytes that are left.
      {"127.1", 0x7F000001u},
      {"10.1.65535", 0x0A01FFFFu},
      {"2130706433", 0x7F000001u},
      // Octal after a leading 0, hexadecimal after 0x.
      {"010.0.0.1", 0x08000001u},
      {"0x7f.0.0.1", 0x7F000001u},
      {"0X7F000001", 0x7F000001u},
      // What follows a blank is not read.
      {"1.2.3.4 ", 0x01020304u},
      {"1.2.3.4 x", 0x01020304u},
      // The all-ones address, however written, is refused.
      {"255.255.255.255", std::nullopt},
      {"0xffffffff", std::nullopt},
      {"4294967295", std::nullopt},
      // Host names and malformed texts.
      {"localhost", std::nullopt},
      {"", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4x", std::nullopt},
      {"1..3.4", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"-1.2.3.4", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"1.2.65536", std::nullopt},
      {"4294967296", std::nullopt},
      {"08.0.0.1", std::nullopt},
      {"0x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseDottedAddress(c.text), c.expected) << '"' << c.text << '"';
  }
  // A NUL would end the text early for the C library; the rest must not be dropped unseen.
  EXPECT_EQ(parseDottedAddress(std::string_view("1.2.3.4\0junk", 12)), std::nullopt);
}

TEST(ParseIpv6Address, ReadsBareAndBracketedFormsWithTheirZone) {
  struct Case {
    const char* text;
    const char* shown;  // as addressText gives it back; nullptr when refused
    std::uint32_t scope = 0;
  };
  const Case cases[] = {
      {"::1", "::1"},
      {"[::1]", "::1"},
      {"::", "::"},
      {"2001:DB8:0:0::7", "2001:db8::7"},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
      {"fe80::1%1", "fe80::1", 1},
      {"[fe80::1%lo]", "fe80::1", 1},
      // Not IPv6, or not whole.
      {"127.0.0.1", nullptr},
      {"localhost", nullptr},
      {"", nullptr},
      {"[]", nullptr},
      {"[::1", nullptr},
      {"::1]", nullptr},
      {":::1", nullptr},
      {"::1 ", nullptr},
      {"[::1]:3210", nullptr},
      {"fe80::1%", nullptr},
      {"fe80::1%no-such-interface", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<SocketAddress> parsed = parseIpv6Address(c.text);
    if (c.shown == nullptr) {
      EXPECT_EQ(parsed, std::nullopt);
      continue;
    }
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->isIpv6());
    EXPECT_EQ(addressText(*parsed), c.shown);
    EXPECT_EQ(parsed->scope, c.scope);
  }
  EXPECT_EQ(parseIpv6Address(std::string_view("::1\0junk", 8)), std::nullopt);
  EXPECT_EQ(addressText({0x7F000001u, 3210}), "127.0.0.1");
}

TEST(SocketErrorFromErrno, GivesTheWindowsSocketsCode) {
  const std::pair<int, int> cases[] = {
      {0, 0},
      {EAGAIN, WSAEWOULDBLOCK},
      {EWOULDBLOCK, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEWOULDBLOCK},
      {EADDRINUSE, WSAEADDRINUSE},
      {ECONNRESET, WSAECONNRESET},
      {EPIPE, WSAECONNRESET},
      {ECONNREFUSED, WSAECONNREFUSED},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ENOTCONN, WSAENOTCONN},
      {EINVAL, WSAEINVAL},
      {EBADF, WSAENOTSOCK},
      {EMFILE, WSAEMFILE},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
      {ENOENT, WSAEINVAL},  // no code of its own: never reported as success
  };
  for (const auto& [errnoValue, code] : cases) {
    EXPECT_EQ(socketErrorFromErrno(errnoValue), code) << "errno " << errnoValue;
  }
}

}  // namespace
}  // namespace platform
