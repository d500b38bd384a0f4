#pragma once
// The tests of successive values beside the tallies of single bits, the battery: the statistics
// they share, and the counters of every test of the battery's list (battery/test_list.h) kept
// while every value passes, read at a display tick or at the end of a run.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "battery_test.h"
#include "test_list.h"

namespace randtest {

// The chances of the ones test's classes (kOnesClasses): 37, 56, 70, 56 and 37 in 256.
inline constexpr std::array<double, 5> kOnesClassProbabilities = {
    37.0 / 256, 56.0 / 256, 70.0 / 256, 56.0 / 256, 37.0 / 256};

// Good's serial statistic of overlapping words of `length` letters: psi^2 of the words minus
// psi^2 of the words one letter shorter, where psi^2 = sum (count - n p)^2 / (n p) over all
// words. `counts` holds the counts of the words read cyclically (the last words run on into the
// first letters), each word indexed by its letters of `letterBits` bits, the first letter the
// most significant; `letterProbabilities` gives the chance of each letter. The statistic is
// chi-square with A^length - A^(length - 1) degrees of freedom for A letters.
double serialStatistic(std::span<const std::uint64_t> counts, unsigned letterBits, unsigned length,
                       std::span<const double> letterProbabilities);

// Pearson's chi-square of counts that should all be equal.
double equalCellsStatistic(std::span<const std::uint64_t> counts);

// One test's figures: its names, its statistic and the statistic's law.
struct SequenceStatistic {
  const char* key = "";   // as the run prints it: p-KEY
  const char* name = "";  // as the window's narrow table shows it
  std::uint64_t minValues = 0;
  double degreesOfFreedom = 0;
  std::optional<double> statistic;  // none while the test is short of values
};

// The counters of all tests, one part per test in the order of the list. Values go in by `add`
// in the order of the run, in blocks of any size; the statistics are read between blocks.
class SequenceTally {
 public:
  explicit SequenceTally(std::span<const TestEntry> entries = batteryTests());

  void add(std::span<const std::uint32_t> values) {
    for (std::size_t part = 0; part < parts(); ++part) addPart(part, values);
  }
  // Each part has counters of its own, so that threads may add values to different parts at
  // once; each part must see every value, in order, unless its test counts in units (below).
  std::size_t parts() const { return tests_.size(); }
  void addPart(std::size_t part, std::span<const std::uint32_t> values) {
    if (!values.empty()) tests_[part]->add(values);
  }
  BatteryTest& test(std::size_t part) { return *tests_[part]; }
  const BatteryTest& test(std::size_t part) const { return *tests_[part]; }
  void clear();

  // The tests in the order of the list.
  std::vector<SequenceStatistic> statistics() const;

 private:
  std::span<const TestEntry> entries_;
  std::vector<std::unique_ptr<BatteryTest>> tests_;
};

}  // namespace randtest
