#include "word_rank.h"

#include <gtest/gtest.h>

#include "bit_rank.h"
#include "flaw_cases.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

using testing::smallerTailOf;

// A good generator whose bit 16 is the xor of its bits 3 and 9: every value satisfies one
// linear relation, so no 32 x 32 matrix of values has full rank.
struct XorOfTwoBits {
  testing::SplitMix good{11};
  std::uint32_t operator()() {
    const std::uint32_t value = good() & ~(1u << 16);
    return value | ((((value >> 3) ^ (value >> 9)) & 1) << 16);
  }
};

template <class Test>
void expectSameStatisticAnySplit(const std::vector<std::uint32_t>& values) {
  Test whole;
  whole.add(values);
  Test blocks;
  for (std::size_t start = 0; start < values.size(); start += 1000) {
    blocks.add(std::span(values).subspan(start, std::min<std::size_t>(1000, values.size() - start)));
  }
  // Two parts from a multiple of the unit, merged.
  const std::size_t middle = values.size() / 2 / whole.unitValues() * whole.unitValues();
  Test first;
  first.add(std::span(values).first(middle));
  const auto second = first.emptyCopy();
  second->add(std::span(values).subspan(middle));
  first.merge(*second);
  ASSERT_TRUE(whole.statistic());
  EXPECT_EQ(*blocks.statistic(), *whole.statistic());
  EXPECT_EQ(*first.statistic(), *whole.statistic());
}

TEST(RandtestWordRank, AnySplitOfTheValuesGivesTheSameStatistic) {
  expectSameStatisticAnySplit<Rank32Test>(valuesOf(testing::SplitMix(5), 5000));
  expectSameStatisticAnySplit<Rank256Test>(valuesOf(testing::SplitMix(5), 70000));
  expectSameStatisticAnySplit<BitRankTest>(valuesOf(testing::SplitMix(5), 140000));
}

TEST(RandtestWordRank, NoStatisticBeforeItsValues) {
  const auto values = valuesOf(testing::SplitMix(2), Rank256Test::kMinValues);
  Rank32Test rank32;
  rank32.add(std::span(values).first(Rank32Test::kMinValues - 1));
  EXPECT_FALSE(rank32.statistic());
  rank32.add(std::span(values).subspan(Rank32Test::kMinValues - 1, 1));
  EXPECT_TRUE(rank32.statistic());
  rank32.clear();
  EXPECT_FALSE(rank32.statistic());
  Rank256Test rank256;
  rank256.add(std::span(values).first(Rank256Test::kMinValues - 1));
  EXPECT_FALSE(rank256.statistic());
  rank256.add(std::span(values).last(1));
  EXPECT_TRUE(rank256.statistic());
}

// Each flawed generator fails the test meant for it, at the size given (the run's first
// p-values), while a good one passes the same tests there.
TEST(RandtestWordRank, LinearGeneratorsFailAndAGoodOnePasses) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    bool flawed;
  };
  const Case cases[] = {
      {"xorshift128, 256 KB", valuesOf(testing::Xorshift128(), 1 << 16), true},
      {"xorshift32, 256 KB", valuesOf(testing::Xorshift32(), 1 << 16), true},
      {"bit 16 = bit 3 ^ bit 9, 256 KB", valuesOf(XorOfTwoBits(), 1 << 16), true},
      {"SplitMix64, 256 KB", valuesOf(testing::SplitMix(9), 1 << 16), false},
  };
  for (const Case& c : cases) {
    Rank32Test rank32;
    Rank256Test rank256;
    rank32.add(c.values);
    rank256.add(c.values);
    const double smallest = std::min(smallerTailOf(rank32), smallerTailOf(rank256));
    if (c.flawed) {
      EXPECT_LT(smallest, 1e-12) << c.name;
    } else {
      EXPECT_GT(smallest, 1e-4) << c.name;
    }
  }
  // The 256-bit rows see the 128 bits of state of xorshift128 in every matrix.
  Rank256Test rank256;
  rank256.add(valuesOf(testing::Xorshift128(), 1 << 16));
  EXPECT_EQ(rank256.classCounts()[2], 32u);
}

TEST(RandtestBitRank, ALinearRecurrenceInOneBitFails) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    bool flawed;
  };
  // The lowest bit of an additive lagged Fibonacci generator is the xor of two earlier ones:
  // a recurrence of 55 (or 10) terms, seen in every 64 x 64 matrix of that bit alone.
  const Case cases[] = {
      {"lagged Fibonacci (24, 55), 512 KB", valuesOf(testing::LaggedFibonacci(24, 55), 1 << 17),
       true},
      {"lagged Fibonacci (7, 10), 512 KB", valuesOf(testing::LaggedFibonacci(7, 10), 1 << 17),
       true},
      {"SplitMix64, 512 KB", valuesOf(testing::SplitMix(4), 1 << 17), false},
  };
  for (const Case& c : cases) {
    BitRankTest test;
    test.add(c.values);
    if (c.flawed) {
      EXPECT_LT(smallerTailOf(test), 1e-12) << c.name;
      EXPECT_EQ(test.classCounts(0)[2], 32u) << c.name;
    } else {
      EXPECT_GT(smallerTailOf(test), 1e-4) << c.name;
    }
  }
}

// A linear generator with less state than a matrix has rows gives deep matrices only, and fails
// from its first matrix (below 10^-8: failed after the verdict's correction for the battery's
// forty-odd p-values); a good generator has no statistic there.
TEST(RandtestWordRank, DeepMatricesFailALinearGeneratorFromTheFirstMatrix) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    bool flawed;
  };
  const Case rows256[] = {
      {"xorshift64, one matrix (8 KB)", valuesOf(testing::Xorshift64(), 2048), true},
      {"xorshift128, one matrix", valuesOf(testing::Xorshift128(), 2048), true},
      {"SplitMix64, one matrix", valuesOf(testing::SplitMix(3), 2048), false},
  };
  for (const Case& c : rows256) {
    Rank256Test test;
    test.add(c.values);
    EXPECT_EQ(test.deepCount(), c.flawed ? 1u : 0u) << c.name;
    ASSERT_EQ(test.statistic().has_value(), c.flawed) << c.name;
    if (c.flawed) {
      EXPECT_LT(smallerTailOf(test), 1e-8) << c.name;
    }
  }
  // The lowest bit of an additive lagged Fibonacci generator: a recurrence of 10 or 55 terms in
  // every 64 x 64 matrix of that bit.
  const Case singleBits[] = {
      {"lagged Fibonacci (7, 10), 16 KB", valuesOf(testing::LaggedFibonacci(7, 10), 4096), true},
      {"lagged Fibonacci (24, 55), 16 KB", valuesOf(testing::LaggedFibonacci(24, 55), 4096), true},
      {"SplitMix64, 16 KB", valuesOf(testing::SplitMix(3), 4096), false},
  };
  for (const Case& c : singleBits) {
    BitRankTest test;
    test.add(c.values);
    EXPECT_EQ(test.deepCount() > 0, c.flawed) << c.name;
    ASSERT_EQ(test.statistic().has_value(), c.flawed) << c.name;
    if (c.flawed) {
      EXPECT_LT(smallerTailOf(test), 1e-8) << c.name;
    }
  }
}

}  // namespace
}  // namespace randtest
