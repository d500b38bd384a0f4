#include "word_counting.h"

#include <gtest/gtest.h>

#include <vector>

#include "processor_features.h"

namespace randtest {
namespace {

// Values whose low bytes run through every class, and whose nibbles change from one value to
// the next as little and as much as they can.
std::vector<std::uint32_t> mixedValues(std::size_t count) {
  std::vector<std::uint32_t> values;
  std::uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    values.push_back(i % 7 == 3 ? 0xFFFFFFFFu : i % 11 == 5 ? 0u : x);
  }
  return values;
}

struct Cells {
  std::uint32_t word;  // carried from before
  std::vector<std::uint16_t> counts = std::vector<std::uint16_t>(1u << 15);
  bool operator==(const Cells&) const = default;
};

// The words worked out eight at a time (where the processor has AVX2) count exactly what the
// words read one value at a time count, whatever the length of each call and across calls.
TEST(RandtestWordCounting, EightAtATimeCountsWhatOneByOneCounts) {
  SCOPED_TRACE(haveAvx2() ? "with AVX2" : "without AVX2: both ways are one by one");
  const std::vector<std::uint32_t> values = mixedValues(20000);
  const struct {
    WordTest test;
    const char* name;
    std::uint32_t carried;
  } tests[] = {{WordTest::HighTriples, "high triples", 0x5A3},
               {WordTest::LowTriples, "low triples", 0x0C7},
               {WordTest::Ones, "ones", 0x1234}};
  const std::vector<std::size_t> callSizes = {0, 1, 3, 4, 5, 63, 64, 65, 71, 72, 512, 513, 4101};
  for (const auto& test : tests) {
    for (std::size_t size : callSizes) {
      SCOPED_TRACE(testing::Message() << test.name << ", calls of " << size);
      Cells fast{test.carried}, slow{test.carried};
      for (std::size_t call = 0; call < 4; ++call) {
        const std::span<const std::uint32_t> part(values.data() + call * size, size);
        countWords(test.test, part, fast.word, fast.counts.data());
        countWordsOneByOne(test.test, part, slow.word, slow.counts.data());
      }
      EXPECT_TRUE(fast == slow);
    }
  }
}

}  // namespace
}  // namespace randtest
