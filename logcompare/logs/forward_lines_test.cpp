#include "forward_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line_breaks.h"
#include "line_store.h"

namespace logcompare {
namespace {

// Texts whose lines must read as a LineStore reads them: every kind of break, breaks on and
// across the edges of the blocks of bytes looked at together, long lines, and runs of breaks
// long enough to overflow a per-byte counter that was not emptied in time.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {
      "", "a", "\n", "\r", "\r\n", "a\r\nb\r\n", "a\r\nb", "a\rb\r", "a\nb\n", "a\r\r\nb",
      "a\n\rb", "\r\n\r\n", "x\r", std::string("\0\xFF\xD1 \t\r\n", 7),
      std::string(5000, '\n'), std::string(5000, '\r'), "a" + std::string(300, 'b') + "\r\nc",
  };
  std::string crLfs;
  for (int i = 0; i < 3000; ++i) crLfs += "\r\n";
  texts.push_back(crLfs);
  std::mt19937 random(64);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\xD1', '\0'};
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const std::size_t size = 1 + random() % 9000;
    const auto breakEvery = 1 + random() % 100;
    for (std::size_t i = 0; i < size; ++i) {
      bytes.push_back(random() % breakEvery == 0 ? alphabet[2 + random() % 2]
                                                 : alphabet[random() % 2 + 4 * (random() % 3 == 0)]);
    }
    texts.push_back(bytes);
  }
  return texts;
}

TEST(LogcompareForwardLines, ReadsTheLinesALineStoreReads) {
  for (const std::string& text : Texts()) {
    const LineStore store = LineStore::FromBytes(text);
    const ForwardLines lines{ByteBlock(text)};
    ASSERT_EQ(lines.LineCount(), store.LineCount()) << "text: " << text;
    EXPECT_EQ(CountLines(text), store.LineCount()) << "text: " << text;
    for (std::size_t i = 0; i < store.LineCount(); ++i) {
      ASSERT_EQ(lines.LineAt(i), store.LineAt(i)) << "line " << i << " of: " << text;
    }
    EXPECT_EQ(lines.LineAt(store.LineCount()), "");
  }
}

// Lines asked out of order, far behind the ones read, again, and past the end, read the same.
TEST(LogcompareForwardLines, LinesAskedInAnyOrderReadTheSame) {
  std::string text;
  constexpr std::size_t kLines = 3 * ForwardLines::kWindow;
  for (std::size_t n = 0; n < kLines; ++n) text += "line " + std::to_string(n) + (n % 3 ? "\n" : "\r\n");
  const LineStore store = LineStore::FromBytes(text);
  const ForwardLines lines{ByteBlock(text)};
  std::mt19937 random(5);
  std::vector<std::size_t> asked = {kLines - 1, 0, 1, 0, ForwardLines::kWindow + 5, 3, kLines + 7,
                                    kLines / 2, kLines / 2 - ForwardLines::kWindow, kLines / 2};
  for (int n = 0; n < 200; ++n) asked.push_back(random() % (kLines + 2));
  for (const std::size_t index : asked) {
    ASSERT_EQ(lines.LineAt(index), store.LineAt(index)) << "line " << index;
    const std::string_view run = lines.RunFrom(index, 3);
    const std::string_view storeRun = store.RunFrom(index, 3);
    ASSERT_EQ(run, storeRun) << "run from " << index;
    ASSERT_EQ(run.data() == nullptr, storeRun.data() == nullptr)
        << "run from " << index;
  }
}

TEST(LogcompareForwardLines, RunsAreTheTextFromTheirFirstLine) {
  const std::string text = "a\r\nb\rc\nd";
  const ForwardLines lines{ByteBlock(text)};
  EXPECT_EQ(lines.RunFrom(0, 3), text);
  EXPECT_EQ(lines.RunFrom(1, 3), "b\rc\nd");
  EXPECT_EQ(lines.RunFrom(2, 3).data(), nullptr);  // past the last line
  EXPECT_EQ(lines.RunFrom(0, 0).data(), nullptr);
  const ForwardLines ended{ByteBlock(std::string("a\nb\nc\n"))};
  EXPECT_EQ(ended.RunFrom(1, 3).data(), nullptr);  // the empty last row is no line
}

}  // namespace
}  // namespace logcompare
