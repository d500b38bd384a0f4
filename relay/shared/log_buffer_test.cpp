/*
 * Checks how lines are rewritten on their way into the log, how the byte bound drops old entries,
 * and how a view catches up by entry number. Small bounds of 8 to 20 bytes make the drops easy to
 * count by hand, and one long run compares the result with a separately built expectation.
 */
#include "relay/shared/log_buffer.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

using namespace std::string_literals;

TEST(RelayLog, ServerLinesAreRewrittenInTheCallersText) {
  struct Case {
    std::string text;
    std::string line;
  };
  // The string literal with the s suffix keeps its inner NUL, so that case really tests the cut at
  // the first NUL.
  const Case cases[] = {
      {" W ", "W\r\n"},           {"   ", "*****\r\n"},
      {"", "*****\r\n"},          {"Invalid login name: ", "Invalid login name:\r\n"},
      {"\tHal  \r\n", "Hal\r\n"}, {"ab\0cd"s, "ab\r\n"},
      {"W\r\n", "W\r\n"},  // a rewritten line stays as it is
  };
  for (const Case& c : cases) {
    LogBuffer log;
    std::string text = c.text;
    append_log_line(log, text);
    EXPECT_EQ(text, c.line);
    EXPECT_EQ(log.text(), c.line);
  }
}

TEST(RelayLog, ClientTextIsAddedUnchanged) {
  LogBuffer log;
  append_log_text(log, " W ");
  append_log_text(log, "");
  append_log_text(log, "line one\r\nline two");
  EXPECT_EQ(log.text(), " W \r\n\r\nline one\r\nline two\r\n");
  EXPECT_EQ(log.appended_count(), 3u);
}

TEST(RelayLog, KeepsTheNewestWholeEntriesWithinTheBound) {
  LogBuffer log(20);
  // Sizes with CR LF are 7, 8, 7 and 8. The third entry makes 22, so "first" goes; the fourth
  // makes 23, so "second" goes.
  for (const char* text : {"first", "second", "third", "fourth"}) append_log_text(log, text);
  // "third\r\nfourth\r\n" is 15 bytes; adding "second\r\n" would pass 20.
  EXPECT_EQ(log.text(), "third\r\nfourth\r\n");
  EXPECT_EQ(log.dropped_count(), 2u);
  EXPECT_EQ(log.appended_count(), 4u);
}

TEST(RelayLog, TheNewestEntryStaysEvenWhenLongerThanTheBound) {
  LogBuffer log(8);
  append_log_text(log, "short");
  const std::string long_line(30, 'x');
  append_log_text(log, long_line);
  EXPECT_EQ(log.text(), long_line + "\r\n");
  EXPECT_EQ(log.dropped_count(), 1u);
}

TEST(RelayLog, AViewFollowsByEntryNumber) {
  LogBuffer log(12);
  std::uint64_t shown = 0;
  append_log_text(log, "one");
  append_log_text(log, "two");
  EXPECT_EQ(log.text_from(shown), "one\r\ntwo\r\n");
  shown = log.appended_count();
  EXPECT_EQ(log.text_from(shown), "");

  // 10 bytes are held before this. "three" makes 17, and dropping "one" leaves exactly 12, which
  // fits; "four" then pushes out "two" and "three"; "five" brings the total back to 12.
  for (const char* text : {"three", "four", "five"}) append_log_text(log, text);
  // Entries 0 to 2 are gone; what the view has not shown yet and is still held starts at 3.
  EXPECT_EQ(log.dropped_count(), 3u);
  // The view has shown 2 entries but 3 are gone, so the start is raised from 2 to 3.
  EXPECT_EQ(log.text_from(shown), "four\r\nfive\r\n");
  EXPECT_EQ(log.text_from(4), "five\r\n");
  EXPECT_EQ(log.text_from(99), "");
}

TEST(RelayLog, ALongRunKeepsExactlyTheNewestLines) {
  // Many more lines than fit: the storage is compacted many times over.
  LogBuffer log(1000);
  for (int i = 0; i < 20000; ++i) append_log_text(log, "line " + std::to_string(i));
  std::string expected;
  int first = 20000;
  // Builds the expectation backwards from the newest line until one more would pass 1000 bytes.
  // These lines are 12 bytes each, so 83 fit and first ends at 19917, which is also the number
  // dropped.
  while (true) {
    const std::string entry = "line " + std::to_string(first - 1) + "\r\n";
    if (expected.size() + entry.size() > 1000) break;
    expected.insert(0, entry);
    --first;
  }
  EXPECT_EQ(log.text(), expected);
  EXPECT_EQ(log.dropped_count(), static_cast<std::uint64_t>(first));
}

}  // namespace
}  // namespace relay
