#include "repeat_gaps.h"

#include <gtest/gtest.h>

#include "flaw_cases.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

TEST(RandtestRepeatGaps, ClassChancesOfTheGeometricDistance) {
  // (1 - 2^-16)^(2048 k) - (1 - 2^-16)^(2048 (k + 1)), and (1 - 2^-16)^(2^17) for the last
  // class, in 30-digit arithmetic (mpmath).
  struct Case {
    unsigned k;
    double chance;
  };
  const Case cases[] = {{0, 0.030766996609189679},
                        {1, 0.02982038852883979},
                        {31, 0.011677748410668043},
                        {63, 0.0042959707833428103},
                        {64, 0.13533321817882137}};
  const auto chances = RepeatGapsTest::classChances();
  for (const Case& c : cases) EXPECT_NEAR(chances[c.k] / c.chance, 1, 1e-12) << c.k;
}

// Halves that come round with a fixed period: every distance counted is that period.
TEST(RandtestRepeatGaps, DistancesOfPeriodicHalvesFallInTheirClass) {
  struct Case {
    std::uint32_t period;
    unsigned expectedClass;
  };
  const Case cases[] = {
      {1, 0},  // the same half every time
      {2048, 0},  // (2048 - 1) / 2048
      {2049, 1},
      {40000, 19},
      {65536, 31},  // every half once in turn, as a 16-bit counter gives them
  };
  const std::uint64_t counted = RepeatGapsTest::kMinValues - RepeatGapsTest::kLongest;
  for (const Case& c : cases) {
    std::vector<std::uint32_t> values(RepeatGapsTest::kMinValues);
    // The lower halves of one period are distinct; the upper ones all the same.
    for (std::uint32_t t = 0; t < values.size(); ++t) values[t] = 0xABCD0000u | (t % c.period);
    GapsLowTest low;
    GapsHighTest high;
    for (std::size_t start = 0; start < values.size(); start += 30000) {
      const auto block =
          std::span(values).subspan(start, std::min<std::size_t>(30000, values.size() - start));
      low.add(block);
      high.add(block);
    }
    EXPECT_EQ(low.classCounts()[c.expectedClass], counted) << c.period;
    EXPECT_EQ(high.classCounts()[0], counted) << c.period;
  }
  // Halves first seen once counting has begun are further back than the longest distance.
  std::vector<std::uint32_t> values(RepeatGapsTest::kMinValues, 0);
  for (std::uint32_t t = 0; t < 65535; ++t) values[RepeatGapsTest::kLongest + t] = t + 1;
  GapsLowTest low;
  low.add(values);
  EXPECT_EQ(low.classCounts()[RepeatGapsTest::kClasses - 1], 65535u);
}

TEST(RandtestRepeatGaps, NoStatisticBeforeItsValues) {
  const auto values = valuesOf(testing::SplitMix(4), RepeatGapsTest::kMinValues);
  GapsHighTest test;
  test.add(std::span(values).first(values.size() - 1));
  EXPECT_FALSE(test.statistic());
  test.add(std::span(values).last(1));
  EXPECT_TRUE(test.statistic());
}

// A good generator whose upper half is, one time in 64, the upper half 1,000 values back.
struct HalvesRepeatedSoon {
  testing::SplitMix good{41};
  std::vector<std::uint32_t> ring = std::vector<std::uint32_t>(1000);
  std::size_t next = 0;
  std::uint32_t operator()() {
    const std::uint64_t draw = good.next64();
    std::uint32_t value = static_cast<std::uint32_t>(draw >> 32);
    if ((draw & 63) == 0) value = (value & 0xFFFF) | (ring[next] & 0xFFFF0000u);
    ring[next] = value;
    next = (next + 1) % ring.size();
    return value;
  }
};

// The lower 16 bits of a linear congruential generator modulo 2^32 (Knuth's 69069, TAOCP 2,
// section 3.3.4) run through all 65,536 halves in turn.
struct LowBitsOfAnLcg {
  std::uint32_t state = 1;
  std::uint32_t operator()() { return state = state * 69069u + 1; }
};

TEST(RandtestRepeatGaps, RepeatsTooSoonOrTooRegularFailAndAGoodGeneratorPasses) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    bool highFlawed;
    bool lowFlawed;
  };
  const Case cases[] = {
      {"upper half of 1,000 values back one time in 64, 1 MB",
       valuesOf(HalvesRepeatedSoon(), 1 << 18), true, false},
      {"LCG modulo 2^32, 1 MB", valuesOf(LowBitsOfAnLcg(), 1 << 18), false, true},
      {"SplitMix64, 1 MB", valuesOf(testing::SplitMix(12), 1 << 18), false, false},
      {"SplitMix64, 16 MB", valuesOf(testing::SplitMix(13), 1 << 22), false, false},
  };
  for (const Case& c : cases) {
    GapsHighTest high;
    GapsLowTest low;
    high.add(c.values);
    low.add(c.values);
    if (c.highFlawed) {
      EXPECT_LT(testing::smallerTailOf(high), 1e-12) << c.name;
    } else {
      EXPECT_GT(testing::smallerTailOf(high), 1e-4) << c.name;
    }
    if (c.lowFlawed) {
      EXPECT_LT(testing::smallerTailOf(low), 1e-12) << c.name;
    } else {
      EXPECT_GT(testing::smallerTailOf(low), 1e-4) << c.name;
    }
  }
}

// A distance that comes a few times more often than chance allows fails on its own, from the
// first values, long before the classes have theirs.
TEST(RandtestRepeatGaps, ADistanceFarTooFrequentIsDecisiveFromTheFirstValues) {
  // 2,048 upper halves all different but for five repeats 1,000 values apart: the tail of 5
  // for the Poisson mean (2048 - 1000) 2^-16 (1 - 2^-16)^999, corrected for 2,047 distances
  // (mpmath, 40 digits).
  std::vector<std::uint32_t> values(2048);
  for (std::uint32_t t = 0; t < values.size(); ++t) values[t] = t << 16;
  for (std::uint32_t t = 0; t < 5; ++t) values[1000 + t] = t << 16;
  GapsHighTest fixture;
  fixture.add(values);
  EXPECT_EQ(fixture.exactCounts()[999], 5u);
  EXPECT_NEAR(fixture.exactDistancesTail() / 1.63133594242697e-08, 1, 1e-6);
  ASSERT_TRUE(fixture.statistic());
  EXPECT_NEAR(chiSquareTail(*fixture.statistic(), 64).p / 3.26267188485394e-08, 1, 1e-5);

  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    bool highFlawed;
  };
  const Case cases[] = {
      // The words of R250's seeding without upper bits come back 103, 206 and 412 values on.
      {"R250, 4 KB", valuesOf(testing::R250(), 1024), true},
      {"upper half of 1,000 values back one time in 64, 8 KB", valuesOf(HalvesRepeatedSoon(), 2048),
       true},
      {"SplitMix64, 8 KB", valuesOf(testing::SplitMix(21), 2048), false},
      {"SplitMix64, 256 KB", valuesOf(testing::SplitMix(22), 1 << 16), false},
  };
  for (const Case& c : cases) {
    GapsHighTest high;
    GapsLowTest low;
    high.add(c.values);
    low.add(c.values);
    EXPECT_FALSE(low.statistic()) << c.name;
    if (c.highFlawed) {
      ASSERT_TRUE(high.statistic()) << c.name;
      EXPECT_LT(testing::smallerTailOf(high), 1e-8) << c.name;
    } else {
      EXPECT_FALSE(high.statistic()) << c.name;
      EXPECT_GT(high.exactDistancesTail(), 1e-4) << c.name;
    }
  }
}

}  // namespace
}  // namespace randtest
