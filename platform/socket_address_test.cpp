/*
 * Checks two translations with tables of cases: dotted text to an optional address, and errno
 * values to Windows Sockets codes. Each test loops over its table with EXPECT_EQ, so one failing
 * row does not hide the rest, and prints the input that failed.
 */
#include <gtest/gtest.h>
#include <cerrno>

#include "socket_address.h"
#include "socket_errors.h"

namespace platform {
namespace {

TEST(ParseDottedAddress, ReadsOnlyFourDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"127.0.0.1", 0x7F000001u},        {"0.0.0.0", 0u},
      {"192.168.10.254", 0xC0A80AFEu},   {"255.255.255.254", 0xFFFFFFFEu},
      {"255.255.255.255", std::nullopt},  // the all-ones address is refused
      {"localhost", std::nullopt},       {"", std::nullopt},
      {"127.0.0", std::nullopt},         {"127.0.0.1.5", std::nullopt},
      {"256.0.0.1", std::nullopt},       {"1.2.3.4 ", std::nullopt},
      {" 1.2.3.4", std::nullopt},        {"1..3.4", std::nullopt},
      {"1.2.3.", std::nullopt},          {"-1.2.3.4", std::nullopt},
      {"0x7f.0.0.1", std::nullopt},      {"010.0.0.1", std::nullopt},
      {"1000.0.0.1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseDottedAddress(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(SocketErrorFromErrno, GivesTheWindowsSocketsCode) {
  // Several errno values share one code, so the mapping cannot be reversed: EPIPE and ECONNRESET
  // both give WSAECONNRESET.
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
