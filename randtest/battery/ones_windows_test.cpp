#include "ones_windows.h"

#include <gtest/gtest.h>

#include "flaw_cases.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

TEST(RandtestOnesWindows, DifferencesOfHalvesAtEachLevel) {
  // Eight blocks whose ones are 256, 0, 0, 0, 256, 256, 0, 256 (blocks of all-ones values or
  // of zeros). Pairs: 256^2 + 0 + 0 + 256^2; fours: (256 - 0)^2 + (512 - 256)^2; the eight:
  // (256 - 768)^2.
  const bool full[8] = {true, false, false, false, true, true, false, true};
  std::vector<std::uint32_t> values;
  for (bool ones : full) values.insert(values.end(), 8, ones ? 0xFFFFFFFFu : 0u);
  OnesWindowsTest test;
  for (std::size_t start = 0; start < values.size(); start += 5) {
    test.add(std::span(values).subspan(start, std::min<std::size_t>(5, values.size() - start)));
  }
  struct Case {
    unsigned level;
    std::uint64_t windows;
    std::uint64_t squares;
  };
  const Case cases[] = {{0, 4, 131072}, {1, 2, 131072}, {2, 1, 262144}, {3, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(test.windows(c.level), c.windows) << c.level;
    EXPECT_EQ(test.sumOfSquares(c.level), c.squares) << c.level;
  }
}

TEST(RandtestOnesWindows, StatisticOfAKnownSequence) {
  // The high halves of SplitMix64 from seed 5: each level's chi-square taken to its normal and
  // the squares summed, worked out by a separate program in Python (mpmath's regularised
  // incomplete gamma and inverse error function, 40 digits).
  const auto values = valuesOf(testing::SplitMix(5), OnesWindowsTest::kMinValues);
  OnesWindowsTest test;
  test.add(std::span(values).first(values.size() - 1));
  EXPECT_FALSE(test.statistic());
  test.add(std::span(values).last(1));
  ASSERT_TRUE(test.statistic());
  EXPECT_NEAR(*test.statistic(), 17.819241450246355, 1e-7);
  EXPECT_EQ(test.sumOfSquares(0), 4208926u);
  EXPECT_EQ(test.sumOfSquares(15), 10536516u);
}

// A good generator whose bits lean to 1 and to 0 in turn, 8,192 values each way: each bit is
// 1 with chance 1/2 + 1/256 or 1/2 - 1/256. Overall the bits are balanced.
struct SlowlyLeaning {
  testing::SplitMix good{51};
  std::uint64_t count = 0;
  std::uint32_t operator()() {
    std::uint32_t rare = ~0u;
    for (unsigned i = 0; i < 7; ++i) rare &= good();
    const std::uint32_t value = good();
    return (count++ >> 13) & 1 ? value & ~rare : value | rare;
  }
};

TEST(RandtestOnesWindows, ASlowDriftFailsAndAGoodGeneratorPasses) {
  const testing::FlawCase cases[] = {
      {"leaning by 1/256 in turns of 8,192 values, 2 MB", valuesOf(SlowlyLeaning(), 1 << 19),
       true},
      {"SplitMix64, 2 MB", valuesOf(testing::SplitMix(14), 1 << 19), false},
      {"SplitMix64, 16 MB", valuesOf(testing::SplitMix(15), 1 << 22), false},
  };
  testing::expectFlawsCaught<OnesWindowsTest>(cases);
}

}  // namespace
}  // namespace randtest
