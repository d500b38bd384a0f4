#include "word_counting.h"

#include <gtest/gtest.h>

#include <vector>

#include "word_counting_avx2.h"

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
  std::uint32_t highWord = 0x5A3, lowWord = 0x0C7, onesWord = 0x1234;  // carried from before
  std::vector<std::uint16_t> high = std::vector<std::uint16_t>(1u << 12);
  std::vector<std::uint16_t> low = std::vector<std::uint16_t>(1u << 12);
  std::vector<std::uint16_t> ones = std::vector<std::uint16_t>(1u << 15);
  bool operator==(const Cells&) const = default;
};

// The words worked out eight at a time (where the processor has AVX2) count exactly what the
// words read one value at a time count, whatever the length of each call and across calls.
TEST(RandtestWordCounting, EightAtATimeCountsWhatOneByOneCounts) {
  SCOPED_TRACE(haveAvx2() ? "with AVX2" : "without AVX2: both ways are one by one");
  const std::vector<std::uint32_t> values = mixedValues(20000);
  const std::vector<std::size_t> callSizes = {0, 1, 3, 4, 5, 63, 64, 65, 71, 72, 512, 513, 4101};
  for (std::size_t size : callSizes) {
    SCOPED_TRACE(size);
    Cells fast, slow;
    for (std::size_t call = 0; call < 4; ++call) {
      const std::span<const std::uint32_t> part(values.data() + call * size, size);
      countHighTriples(part, fast.highWord, fast.high.data());
      countLowTriplesAndOnes(part, fast.lowWord, fast.low.data(), fast.onesWord, fast.ones.data());
      countHighTriplesOneByOne(part, slow.highWord, slow.high.data());
      countLowTriplesAndOnesOneByOne(part, slow.lowWord, slow.low.data(), slow.onesWord,
                                     slow.ones.data());
    }
    EXPECT_TRUE(fast == slow);
  }
}

}  // namespace
}  // namespace randtest
