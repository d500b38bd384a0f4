// The verdict of a sound generator over many short runs: with every p-value of the battery
// judged and corrected for their number, a run is "weak" at most as often as one p-value alone
// below 0.005, and "failed" as often as one below 0.000001.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bit_counter.h"
#include "randomness_verdict.h"
#include "sequence_tests.h"

namespace randtest {
namespace {

// PCG32 (O'Neill, "PCG: A family of simple fast space-efficient statistically good algorithms
// for random number generation", 2014): XSH RR output of a 64-bit congruential state.
class Pcg32 {
 public:
  Pcg32(std::uint64_t seed, std::uint64_t stream) : increment_((stream << 1) | 1) {
    next();
    state_ += seed;
    next();
  }
  std::uint32_t next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + increment_;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<unsigned>(old >> 59);
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
  }

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_;
};

// At 10^5 values every test is judged; at 20,000 the tests that judge early (the pairs of
// weights, and the rank and gap tests' decisive evidence) speak without the others.
class RandtestFalseAlarms : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RandtestFalseAlarms, ASoundGeneratorIsRarelyWeakAndNeverFailedOverManyShortRuns) {
  constexpr int kRuns = 1000;
  const std::size_t kValues = GetParam();
  std::vector<std::uint32_t> values(kValues);
  SequenceTally tally;
  int weak = 0;
  int failed = 0;
  for (int run = 0; run < kRuns; ++run) {
    Pcg32 generator(0x853C49E6748FEA9Bull + static_cast<std::uint64_t>(run), 54);
    TesterState state;
    for (std::uint32_t& value : values) {
      value = generator.next();
      state.repeatCount += value == state.comparisonWord ? 1u : 0u;
    }
    countBits(values, state.bitCounts);
    state.valueCount = kValues;
    state.markCounted();
    tally.clear();
    tally.add(values);
    const RandomnessReport report = judgeRandomness(state, tally);
    weak += report.verdict == Verdict::Weak ? 1 : 0;
    failed += report.verdict == Verdict::Failed ? 1 : 0;
    // Every test is judged once it has its values.
    if (run == 0) {
      for (const SequencePValue& test : report.sequence) {
        EXPECT_EQ(test.tail.has_value(), test.minValues <= kValues) << test.key;
      }
    }
  }
  // At most 0.5% of the runs are expected weak: 5 of 1,000, and more than 15 has a chance of
  // about 1 in 10,000. A failed run is expected once in a million.
  EXPECT_LE(weak, 15);
  EXPECT_EQ(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandtestFalseAlarms, ::testing::Values(100000, 20000));

}  // namespace
}  // namespace randtest
