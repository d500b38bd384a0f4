#pragma once
// The battery's one ordered list of tests beyond the bit tallies. The counting of a run's
// values (one part per test), the statistics, the verdict, the keys `--run` prints, `--help`
// and the window's table all read this list, in its order.

#include <cstdint>
#include <memory>
#include <span>

#include "battery_test.h"

namespace randtest {

struct TestEntry {
  const char* key;          // as the run prints it: p-KEY
  const char* name;         // as the window's narrow table shows it
  const char* description;  // one sentence for --help: what it counts, its statistic
  std::uint64_t minValues;  // judged from this many values on
  // How many values before each value the test reads: 0 for a test of values one by one or of
  // separate blocks.
  unsigned earlierValues;
  std::unique_ptr<BatteryTest> (*make)();
};

std::span<const TestEntry> batteryTests();

// The entry of a test class with kKey, kName and kMinValues.
template <class Test>
constexpr TestEntry entryOf(const char* description, unsigned earlierValues) {
  return {Test::kKey,    Test::kName,
          description,   Test::kMinValues,
          earlierValues, []() -> std::unique_ptr<BatteryTest> { return std::make_unique<Test>(); }};
}

}  // namespace randtest
