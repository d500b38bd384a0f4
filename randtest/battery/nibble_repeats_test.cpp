#include "nibble_repeats.h"

#include <gtest/gtest.h>

#include "flaw_cases.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

TEST(RandtestNibbleRepeats, CountsRepeatsAtEveryLagInAnySplit) {
  // Nibbles from a small alphabet, so that repeats are frequent, in blocks that cut across the
  // test's own stretches.
  auto values = valuesOf(testing::SplitMix(4), 20280);
  for (auto& value : values) value &= 0x33333333u;
  NibbleRepeatsTest test;
  std::size_t start = 0;
  for (std::size_t size : {5u, 3000u, 7u, 4080u, 8160u, 5028u}) {
    test.add(std::span(values).subspan(start, size));
    start += size;
  }
  ASSERT_EQ(start, values.size());
  for (unsigned lag = 1; lag <= NibbleRepeatsTest::kLags; ++lag) {
    for (unsigned nibble = 0; nibble < NibbleRepeatsTest::kNibbles; ++nibble) {
      std::uint64_t expected = 0;
      for (std::size_t t = lag; t < values.size(); ++t) {
        expected += ((values[t] >> (4 * nibble)) & 15) == ((values[t - lag] >> (4 * nibble)) & 15);
      }
      EXPECT_EQ(test.repeats(lag, nibble), expected) << lag << " " << nibble;
    }
  }
}

TEST(RandtestNibbleRepeats, StatisticOfAKnownSequence) {
  // The high halves of SplitMix64 from seed 8; the counts and the sum of their squared
  // standardised deviations worked out by a separate program in Python.
  const auto values = valuesOf(testing::SplitMix(8), NibbleRepeatsTest::kMinValues);
  NibbleRepeatsTest test;
  test.add(std::span(values).first(values.size() - 1));
  EXPECT_FALSE(test.statistic());
  test.add(std::span(values).last(1));
  EXPECT_EQ(test.repeats(3, 5), 4034u);
  EXPECT_NEAR(*test.statistic(), 156.8559007501597, 1e-9);
}

// A good generator whose bits 12-15 are, one time in eight, those of the value five back: a
// lag that the triples of successive values do not reach.
struct NibbleOfFiveBack {
  testing::SplitMix good{61};
  std::uint32_t earlier[5] = {};
  unsigned next = 0;
  std::uint32_t operator()() {
    const std::uint64_t draw = good.next64();
    std::uint32_t value = static_cast<std::uint32_t>(draw >> 32);
    if ((draw & 7) == 0) value = (value & ~0xF000u) | (earlier[next] & 0xF000u);
    earlier[next] = value;
    next = (next + 1) % 5;
    return value;
  }
};

TEST(RandtestNibbleRepeats, ANibbleCopiedFromFiveBackFailsAndAGoodGeneratorPasses) {
  const testing::FlawCase cases[] = {
      {"bits 12-15 of five values back one time in eight, 256 KB",
       valuesOf(NibbleOfFiveBack(), 1 << 16), true},
      {"SplitMix64, 256 KB", valuesOf(testing::SplitMix(62), 1 << 16), false},
      {"SplitMix64, 16 MB", valuesOf(testing::SplitMix(63), 1 << 22), false},
  };
  testing::expectFlawsCaught<NibbleRepeatsTest>(cases);
}

}  // namespace
}  // namespace randtest
