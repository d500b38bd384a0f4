/*
 * These tests pin the wire format byte for byte: first the padding arithmetic alone, then whole
 * records with and without a sender, then the client commands. Expected values are written out as
 * literals, so a change in layout shows up even if builder and length function still agree.
 */
#include "relay/shared/wire.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

using namespace std::string_literals;

TEST(RelayWire, PaddedLengthLeavesRemainderThreeAndAtLeastOneNul) {
  for (std::size_t content = 0; content < 64; ++content) {
    const std::size_t length = padded_length(content);
    EXPECT_EQ(length % 4, 3u) << content;
    // The two bounds together mean 1 to 4 NULs: content 2 gives length 3 with one NUL, content 3
    // gives 7 with four.
    EXPECT_GE(length, content + 1) << content;
    EXPECT_LE(length, content + 4) << content;
  }
  EXPECT_EQ(padded_length(15), 19u);  // 13 text bytes, their NUL and the type
}

TEST(RelayWire, RecordsHaveTheExactBytes) {
  struct Case {
    const char* what;
    char type;
    std::optional<std::string_view> sender;
    std::string body;
    std::string expected;
  };
  // A NUL inside a body counts as content and the padding comes on top, so "Please login." with
  // its own NUL ends in five NULs.
  const Case cases[] = {
      {"connected", REC_SERVER_CONNECTED, std::nullopt, "Please login.\0"s,
       "KPlease login.\0\0\0\0\0"s},
      {"invalid login", REC_SERVER_ERROR, std::nullopt, "Login name invalid\0"s,
       "ELogin name invalid\0\0\0\0"s},
      {"welcome", REC_LOGIN_STATUS, std::nullopt, "Welcome to my world, al!",
       "LWelcome to my world, al!\0\0"s},
      {"message with sender", REC_MESSAGE, "alice", "Hello", "Dalice Hello\0\0\0"s},
      {"empty sender keeps its space", REC_MESSAGE, "", "hi", "D hi\0\0\0"s},
      {"continuation without sender", REC_MESSAGE, std::nullopt, "ab\r\n", "Dab\r\n\0\0"s},
      {"body with NULs", REC_MESSAGE, std::nullopt, "a\0b"s, "Da\0b\0\0\0"s},
      {"empty body", REC_SERVER_INFO, std::nullopt, "", "I\0\0"s},
  };
  for (const Case& c : cases) {
    // Comparing std::string values covers the length too, so a missing or extra NUL fails.
    EXPECT_EQ(build_record(c.type, c.sender, c.body), c.expected) << c.what;
  }
  EXPECT_EQ(build_record(REC_SERVER_CONNECTED, std::nullopt, "Please login.\0"s).size(), 19u);
  // 1 type byte, 18 letters and spaces and their NUL make 20, padded to 23.
  EXPECT_EQ(build_record(REC_SERVER_ERROR, std::nullopt, "Login name invalid\0"s).size(), 23u);
}

TEST(RelayWire, CommandsCarryNoTerminator) {
  EXPECT_EQ(build_login_command("alice"), "Halice");
  EXPECT_EQ(build_who_command(), "W");
  EXPECT_EQ(build_upload_command("bob", "Hello\r\nthere"), "Ubob Hello\r\nthere");
  // The space after the recipient stays even when the text is empty.
  EXPECT_EQ(build_upload_command("bob", ""), "Ubob ");
  EXPECT_EQ(build_goodbye_command(), "B");
}

}  // namespace
}  // namespace relay
