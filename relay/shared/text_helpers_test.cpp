/*
 * Tables of cases drive the trimming, searching and comparing helpers to their edges: empty texts,
 * bytes from 0x80, and starts just inside and just outside the range. The fold table is checked
 * byte by byte against a separately written rule. The last two tests chain calls on one buffer and
 * check which bytes of a raw block change.
 */
#include "relay/shared/text_helpers.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

using namespace std::string_literals;

TEST(RelayText, TrimText) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The s suffix keeps the bytes behind the embedded NUL. A plain literal would already end there,
  // and the cut would go untested.
  const Case cases[] = {
      {" \t a b \r\n", "a b"},
      {"\r\n", ""},
      {"\r\nabc", "\r\nabc"},  // only spaces and tabs go at the front
      {"a\xA0", "a\xA0"},      // bytes from 0x80 count as visible
      {"   ", ""},
      {"", ""},
      {"ab\0cd"s, "ab"},         // a text ends at its first NUL
      {"\t\x01x\x01", "\x01x"},  // other control bytes stay in front
  };
  for (const Case& c : cases) {
    // trim_text edits its argument, so each constant case is copied first.
    std::string text = c.text;
    EXPECT_EQ(trim_text(text), c.expected.size()) << c.text;
    EXPECT_EQ(text, c.expected);
  }
}

TEST(RelayText, FindText) {
  struct Case {
    int start;
    std::string_view text;
    std::string_view pattern;
    int expected;
  };
  // Starts 4 and 5 for "d" in "abcd" sit on both sides of the limit. Start 2 in "abab" skips the
  // match at 1 and finds the one at 3.
  const Case cases[] = {
      {1, "ab cd", " ", 3},  {1, "abc", " ", 0},  {1, "x", " ", -1},    {1, " ", " ", -1},
      {0, "ab cd", " ", -2}, {4, "abcd", "d", 4}, {5, "abcd", "d", -2}, {1, "abab", "ab", 1},
      {2, "abab", "ab", 3},  {1, "", " ", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(c.start, c.text, c.pattern), c.expected)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  }
}

TEST(RelayText, CompareFolded) {
  struct Case {
    std::string_view a;
    std::string_view b;
    std::size_t expected;
  };
  // 0xC0 and 0xE0 lie 32 apart like a letter's two cases, and '[' and '{' directly follow 'Z' and
  // 'z'; none of them may fold.
  const Case cases[] = {
      {"Bob", "bOB", 0}, {"bob", "bobby", 4},   {"bobby", "bob", 4}, {"", "", 0},
      {"", "a", 1},      {"\x9D", "\x9C", 0},   {"\xAE", "\xAD", 0}, {"\xC0", "\xE0", 1},
      {"[", "{", 1},     {"alice", "alicE", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_folded(c.a, c.b), c.expected) << "'" << c.a << "' '" << c.b << "'";
  }
}

TEST(RelayText, FoldTableChangesOnlyLatinCapitalsAndTwoBytes) {
  // An int counter can reach 256 and end the loop; an unsigned char would wrap to 0.
  for (int byte = 0; byte < 256; ++byte) {
    int expected = byte;
    if (byte >= 'A' && byte <= 'Z') expected = byte + 32;
    if (byte == 0x9D) expected = 0x9C;
    if (byte == 0xAE) expected = 0xAD;
    EXPECT_EQ(FOLD_TABLE[static_cast<std::size_t>(byte)], expected) << byte;
  }
}

TEST(RelayText, AppendJoinAndCopy) {
  std::string buffer;
  const std::size_t first = append_text(buffer, "alice", 0);
  // `first` is 5, so " bob" lands right behind "alice" and the result is 5 + 4 = 9.
  const std::size_t second = append_text(buffer, " bob", first);
  EXPECT_EQ(second, 9u);
  EXPECT_EQ(buffer, "alice bob");
  EXPECT_EQ(append_text(buffer, "x", 2), 3u);  // the text ends after what was written
  EXPECT_EQ(buffer, "alx");

  std::string joined = "Logging in as : \0stale"s;
  // The new texts must replace "stale" behind the NUL, not follow it, and the empty one adds
  // nothing.
  EXPECT_EQ(join_texts(joined, {"al", "", "ice"}), "Logging in as : alice");

  std::string copy = "old";
  copy_text("new\0tail"s, copy);
  EXPECT_EQ(copy, "new");
  EXPECT_EQ(measure_text("ab\0c"s), 2u);
}

TEST(RelayText, FillValueLeavesTheOddTail) {
  unsigned char bytes[44];
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  // 42 / 4 gives 10 whole words, so bytes 0 to 39 are cleared while 40 and 41, though inside the
  // count, keep 0xEE.
  fill_value(bytes, 42, 0);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[40], 0xEE);
  EXPECT_EQ(bytes[41], 0xEE);

  char source[] = "abcdef";
  char target[7] = {};
  // Seven bytes are the six letters and their NUL.
  copy_bytes(source, target, 7);
  EXPECT_STREQ(target, "abcdef");

  void* block = task_alloc(16);
  ASSERT_NE(block, nullptr);
  task_free(block);
}

}  // namespace
}  // namespace relay
