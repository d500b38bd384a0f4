#include "weight_words.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "flaw_cases.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

TEST(RandtestWeightWords, ClassChancesAreTheBinomialSums) {
  // sum of C(32, w) / 2^32 over each class, in exact integers (Python's math.comb).
  const double expected[kWeightClasses] = {0.18854279373772442, 0.24148223921656609,
                                           0.13994993409141898, 0.24148223921656609,
                                           0.18854279373772442};
  const auto chances = weightClassChances();
  for (unsigned k = 0; k < kWeightClasses; ++k) EXPECT_DOUBLE_EQ(chances[k], expected[k]);
  struct Case {
    std::uint32_t value;
    unsigned weightClass;
  };
  const Case cases[] = {{0, 0},          {0x00001FFF, 0}, {0x00003FFF, 1}, {0x00007FFF, 1},
                        {0x0000FFFF, 2}, {0x0001FFFF, 3}, {0x0007FFFF, 4}, {0xFFFFFFFF, 4}};
  for (const Case& c : cases) EXPECT_EQ(weightClassOf(c.value), c.weightClass) << c.value;
}

TEST(RandtestWeightWords, CountsTheCyclicWordsOfClassesInAnySplit) {
  const auto values = valuesOf(testing::SplitMix(8), 23);
  WeightWordsTest test;
  for (std::size_t start = 0; start < values.size(); start += 2) {
    test.add(std::span(values).subspan(start, std::min<std::size_t>(2, values.size() - start)));
  }
  std::vector<std::uint64_t> expected(WeightWordsTest::kCells);
  for (std::size_t t = 0; t < values.size(); ++t) {
    unsigned word = 0;
    for (unsigned i = 0; i < 4; ++i) word = word << 3 | weightClassOf(values[(t + i) % 23]);
    ++expected[word];
  }
  EXPECT_EQ(test.cyclicCounts(), expected);
}

TEST(RandtestWeightWords, StatisticOfAKnownSequence) {
  // v_t = 2654435761 t mod 2^32 for t = 1 .. 65536: psi^2 of the cyclic words of four classes
  // minus psi^2 of those of three, worked out by a separate program in Python.
  std::vector<std::uint32_t> values(WeightWordsTest::kWordsMinValues);
  for (std::uint32_t t = 1; t <= values.size(); ++t) values[t - 1] = t * 2654435761u;
  WeightWordsTest test;
  test.add(std::span(values).first(WeightWordsTest::kMinValues - 1));
  EXPECT_FALSE(test.statistic());
  // The first 4,096 alone: psi^2 of the cyclic pairs minus psi^2 of the classes, 24.3654449 of
  // 20 degrees (upper tail 0.226793), restated as 523.390609 of 500 with that tail (mpmath).
  WeightWordsTest pairs;
  pairs.add(std::span(values).first(WeightWordsTest::kMinValues));
  EXPECT_NEAR(*pairs.statistic() / 523.39060941958351, 1, 1e-9);
  test.add(std::span(values).subspan(WeightWordsTest::kMinValues - 1));
  EXPECT_NEAR(*test.statistic() / 3469.8347950780058, 1, 1e-9);
}

// A good generator that, half the time, gives the value before rotated: its weight again.
struct WeightRepeated {
  testing::SplitMix good{31};
  std::uint32_t last = 0;
  std::uint32_t operator()() {
    const std::uint64_t draw = good.next64();
    last = (draw & 1) ? std::rotl(last, static_cast<int>(draw >> 59))
                      : static_cast<std::uint32_t>(draw >> 32);
    return last;
  }
};

// A good generator that, half the time, draws again a value of more than 16 ones that follows
// one: heavy values follow heavy ones too seldom.
struct HeavyAfterHeavyRedrawn {
  testing::SplitMix good{37};
  bool lastHeavy = false;
  std::uint32_t operator()() {
    std::uint32_t value = good();
    if (lastHeavy && std::popcount(value) > 16 && (good() & 1)) value = good();
    lastHeavy = std::popcount(value) > 16;
    return value;
  }
};

TEST(RandtestWeightWords, RepeatedWeightsFailAndAGoodGeneratorPasses) {
  const testing::FlawCase cases[] = {
      {"the weight of the value before half the time, 256 KB", valuesOf(WeightRepeated(), 1 << 16),
       true},
      {"SplitMix64, 256 KB", valuesOf(testing::SplitMix(2), 1 << 16), false},
      {"heavy after heavy redrawn half the time, 32 KB (the pairs)",
       valuesOf(HeavyAfterHeavyRedrawn(), 1 << 13), true},
      {"SplitMix64, 16 KB (the pairs)", valuesOf(testing::SplitMix(5), 1 << 12), false},
      {"SplitMix64, 4 MB", valuesOf(testing::SplitMix(3), 1 << 20), false},
  };
  testing::expectFlawsCaught<WeightWordsTest>(cases);
}

}  // namespace
}  // namespace randtest
