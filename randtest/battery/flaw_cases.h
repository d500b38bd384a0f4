#pragma once
// For the battery's tests: a table of runs, each flawed or good, and the check that a test
// fails the flawed ones far beyond chance and passes the good ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "battery_test.h"
#include "randomness_verdict.h"

namespace randtest::testing {

struct FlawCase {
  const char* name;
  std::vector<std::uint32_t> values;
  bool flawed;
};

// The smaller of the two chi-square tails of a test's statistic.
inline double smallerTailOf(const BatteryTest& test) {
  const TailProbability tail = chiSquareTail(*test.statistic(), test.degreesOfFreedom());
  return std::min(tail.p, tail.complement);
}

template <class Test>
void expectFlawsCaught(std::span<const FlawCase> cases) {
  for (const FlawCase& c : cases) {
    Test test;
    test.add(c.values);
    ASSERT_TRUE(test.statistic()) << c.name;
    const TailProbability tail = chiSquareTail(*test.statistic(), test.degreesOfFreedom());
    if (c.flawed) {
      EXPECT_LT(tail.p, 1e-12) << c.name;  // too uneven, far beyond any threshold
    } else {
      EXPECT_GT(std::min(tail.p, tail.complement), 1e-4) << c.name;
    }
  }
}

}  // namespace randtest::testing
