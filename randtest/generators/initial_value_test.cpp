/*
 * Checks which typed texts are read as an initial value, the exact message for those refused, and
 * that Tester::setInitialFromText changes the state only on success.
 */
#include "initial_value.h"

#include <gtest/gtest.h>

#include "fake_tester_host.h"
#include "tester.h"

namespace randtest {
namespace {

TEST(RandtestInitialValue, AcceptsHexadecimalOfUpToEightSignificantDigits) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  // Leading zeros are not significant, so sixteen characters can still fit in 32 bits. The last
  // literal is split because a hexadecimal escape would otherwise take in the "a" and "b" after
  // it.
  const Case cases[] = {
      {" 1a2b ", 0x1A2Bu},
      {"12345678", 0x12345678u},
      {"ffffffff", 0xFFFFFFFFu},
      {"0", 0u},
      {"00000000FFFFFFFF", 0xFFFFFFFFu},
      {"\t\x01"
       "ab\x1f",
       0xABu},
  };
  for (const Case& c : cases) {
    const auto parsed = parseInitialValue(c.text);
    ASSERT_TRUE(std::holds_alternative<std::uint32_t>(parsed)) << c.text;
    EXPECT_EQ(std::get<std::uint32_t>(parsed), c.value) << c.text;
  }
}

TEST(RandtestInitialValue, RefusesOtherTextsWithTheTrimmedUpperCaseText) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The message quotes the trimmed, upper-cased text after its own "$", so a typed "$ff" shows
  // two. Blanks inside the text are kept and refused.
  const Case cases[] = {
      {"g", "'$G' is not a valid integer value"},
      {"", "'$' is not a valid integer value"},
      {"   ", "'$' is not a valid integer value"},
      {"100000000", "'$100000000' is not a valid integer value"},
      {"-1", "'$-1' is not a valid integer value"},
      {" 0x10 ", "'$0X10' is not a valid integer value"},
      {"$ff", "'$$FF' is not a valid integer value"},
      {"1 2", "'$1 2' is not a valid integer value"},
      {"\xe0"
       "1",
       "'$\xe0"
       "1' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseInitialValue(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    EXPECT_EQ(std::get<std::string>(parsed), c.message);
  }
}

TEST(RandtestInitialValue, SetChangesOnlyTheInitialValueAndKeepsItOnFailure) {
  FakeTesterHost host;
  Tester tester(host, {});
  // A value unlike the one set below, so that an accidental restart from the initial value would
  // show.
  tester.state().currentValue = 0x11111111u;
  EXPECT_EQ(tester.setInitialFromText(" 1a2b "), std::nullopt);
  EXPECT_EQ(tester.state().initialValue, 0x1A2Bu);
  EXPECT_EQ(tester.state().currentValue, 0x11111111u);
  EXPECT_EQ(tester.state().valueCount, 0u);
  // The refused text comes after an accepted one, so that there is an earlier value to keep.
  EXPECT_EQ(tester.setInitialFromText("g"), "'$G' is not a valid integer value");
  EXPECT_EQ(tester.state().initialValue, 0x1A2Bu);
}

}  // namespace
}  // namespace randtest
