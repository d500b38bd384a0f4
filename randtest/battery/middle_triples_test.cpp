#include "middle_triples.h"

#include <gtest/gtest.h>

#include "randomness_verdict.h"
#include "test_generators.h"

namespace randtest {
namespace {

using testing::valuesOf;

// A good generator whose bits 12-15 are, every other value on average, those of the value two
// back.
struct MiddleBitsCopied {
  testing::SplitMix good{21};
  std::uint32_t earlier[2] = {};
  std::uint32_t operator()() {
    std::uint32_t value = good();
    if (good() & 1) value = (value & ~0xF000u) | (earlier[0] & 0xF000u);
    earlier[0] = earlier[1];
    earlier[1] = value;
    return value;
  }
};

// The counts of a run handed over in blocks of `block` values, against triples read off the
// values one by one.
template <class Test>
void expectCyclicTriples(unsigned firstShift, std::size_t count, std::size_t block) {
  const auto values = valuesOf(testing::SplitMix(3), count);
  Test test;
  for (std::size_t start = 0; start < values.size(); start += block) {
    test.add(std::span(values).subspan(start, std::min(block, values.size() - start)));
  }
  for (unsigned nibble = 0; nibble < MiddleTriplesTest::kNibbles; ++nibble) {
    const unsigned shift = firstShift + 4 * nibble;
    std::vector<std::uint64_t> expected(MiddleTriplesTest::kCells);
    for (std::size_t t = 0; t < values.size(); ++t) {
      auto letter = [&](std::size_t at) { return (values[at % values.size()] >> shift) & 15; };
      ++expected[(letter(t) << 8) | (letter(t + 1) << 4) | letter(t + 2)];
    }
    EXPECT_EQ(test.cyclicCounts(nibble), expected)
        << "bits from " << shift << ", " << count << " values in blocks of " << block;
  }
}

TEST(RandtestMiddleTriples, CountsTheCyclicTriplesOfEachMiddleNibble) {
  // Blocks of one and two values (the triples that reach into the block before), blocks that
  // end inside the vector loop's chunks, and a run past the point where the narrow counters
  // are settled.
  const struct {
    std::size_t count, block;
  } cases[] = {{41, 7}, {41, 1}, {41, 2}, {3000, 1000}, {3000, 513}, {140000, 70001}};
  for (const auto& c : cases) {
    expectCyclicTriples<TriplesBits4To15Test>(4, c.count, c.block);
    expectCyclicTriples<TriplesBits16To27Test>(16, c.count, c.block);
  }
}

TEST(RandtestMiddleTriples, TheVectorLoopCountsAsThePlainOne) {
  const auto values = valuesOf(testing::SplitMix(8), 2000);
  for (unsigned firstNibble : {1u, 4u}) {
    for (std::size_t count : {0, 1, 7, 8, 9, 511, 512, 513, 1998}) {
      std::vector<std::uint16_t> vector(MiddleTriplesTest::kNibbles * MiddleTriplesTest::kCells);
      std::vector<std::uint16_t> plain(vector.size());
      countMiddleTriples(values.data() + 2, count, firstNibble, vector.data());
      countMiddleTriplesOneByOne(values.data() + 2, count, firstNibble, plain.data());
      EXPECT_EQ(vector, plain) << "from nibble " << firstNibble << ", " << count << " values";
    }
  }
}

TEST(RandtestMiddleTriples, MiddleBitsCopiedFailAndAGoodGeneratorPasses) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    bool flawedLow;  // bits 4-15
  };
  const Case cases[] = {
      {"bits 12-15 of two values back half the time, 256 KB",
       valuesOf(MiddleBitsCopied(), 1 << 16), true},
      {"SplitMix64, 256 KB", valuesOf(testing::SplitMix(5), 1 << 16), false},
      {"SplitMix64, 4 MB", valuesOf(testing::SplitMix(6), 1 << 20), false},
  };
  auto tailOf = [](MiddleTriplesTest&& test, const std::vector<std::uint32_t>& values) {
    test.add(std::span(values).first(MiddleTriplesTest::kMinValues - 1));
    EXPECT_FALSE(test.statistic());
    test.add(std::span(values).subspan(MiddleTriplesTest::kMinValues - 1));
    return chiSquareTail(*test.statistic(), test.degreesOfFreedom());
  };
  for (const Case& c : cases) {
    const TailProbability low = tailOf(TriplesBits4To15Test(), c.values);
    const TailProbability high = tailOf(TriplesBits16To27Test(), c.values);
    if (c.flawedLow) {
      EXPECT_LT(low.p, 1e-12) << c.name;
    } else {
      EXPECT_GT(std::min(low.p, low.complement), 1e-4) << c.name;
    }
    EXPECT_GT(std::min(high.p, high.complement), 1e-4) << c.name;
  }
}

}  // namespace
}  // namespace randtest
