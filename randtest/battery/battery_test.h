#pragma once
// One test of the battery beyond the bit tallies and the first tests of successive values: it
// reads every value of a run, in order, in blocks of any size, and gives one statistic whose law,
// for independent uniform 32-bit values, is chi-square with the test's degrees of freedom.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace randtest {

class BatteryTest {
 public:
  virtual ~BatteryTest() = default;

  // Counts `values`, the next values of the run. Any split of the same values into blocks gives
  // the same statistic.
  virtual void add(std::span<const std::uint32_t> values) = 0;
  // Forgets every value counted.
  virtual void clear() = 0;
  // The statistic; none while too few values were counted for its law to hold far into the tails.
  virtual std::optional<double> statistic() const = 0;
  virtual double degreesOfFreedom() const = 0;

  // A test whose counts are sums over independent units of `unitValues()` values each (a matrix,
  // say) may be counted in parts on several threads: a part starts at a multiple of the unit, is
  // counted by an `emptyCopy()`, and is added in with `merge`. A test that reads across units
  // returns 0 and is counted on one thread, in order.
  virtual std::uint64_t unitValues() const { return 0; }
  virtual std::unique_ptr<BatteryTest> emptyCopy() const { return nullptr; }
  virtual void merge(const BatteryTest& part) { (void)part; }
};

}  // namespace randtest
