#pragma once
// Marsaglia's birthday spacings test (Diehard, 1995; Knuth, TAOCP 2, section 3.3.2, exercise
// 3.3.2-35), on points of several successive values as L'Ecuyer and Simard study it ("On the
// performance of birthday spacings tests with certain families of random number generators",
// Mathematics and Computers in Simulation 55, 2001): n = 2^17 birthdays in a year of 2^48 days,
// each day the lowest 6 bits of 8 successive values side by side; the days sorted, the spacings
// between neighbours sorted, and the spacings that equal the one before counted. For
// independent uniform values that count is close to Poisson with mean n^3 / (4 * 2^48) = 2 per
// sample. The points of a linear congruential generator lie on a lattice, and so do those of the
// lowest bits of its truncated values (the top bits of a generator of a smaller modulus): few
// spacings occur, each many times.

#include <cstdint>
#include <span>
#include <vector>

#include "battery_test.h"
#include "cell_statistics.h"

namespace randtest {

class BirthdaySpacingsTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "birthday-low";
  static constexpr const char* kName = "Birthdays";
  static constexpr unsigned kBitsPerValue = 6;
  static constexpr unsigned kValuesPerDay = 8;
  static constexpr unsigned kDays = 1u << 17;
  static constexpr std::uint64_t kUnit = std::uint64_t{kDays} * kValuesPerDay;
  static constexpr double kMeanPerSample = 2;  // (2^17)^3 / 2^50
  static constexpr std::uint64_t kMinValues = kUnit;  // one sample

  BirthdaySpacingsTest() : cutter_(kUnit), days_(kDays), keys_(kDays), spare_(kDays) {}
  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // -2 ln of the upper tail (mid-p, counting half the chance of the count itself) of the total
  // of repeated spacings under its Poisson law: chi-square with two degrees of freedom, both
  // tails.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return 2; }
  std::uint64_t unitValues() const override { return kUnit; }
  std::unique_ptr<BatteryTest> emptyCopy() const override {
    return std::make_unique<BirthdaySpacingsTest>();
  }
  // Adds in the counts of a part's whole units; values of a unit the part left unfinished
  // are not carried over, so a part ends at a multiple of the unit unless the run ends there.
  void merge(const BatteryTest& part) override;

  std::uint64_t samples() const { return samples_; }
  std::uint64_t repeats() const { return repeats_; }

 private:
  void countSample(std::span<const std::uint32_t> values);

  std::uint64_t samples_ = 0;
  std::uint64_t repeats_ = 0;
  UnitCutter cutter_;
  // A sample's days and the sort's room, made once: counting allocates nothing.
  std::vector<std::uint64_t> days_;
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint64_t> spare_;
};

// The number of spacings between the sorted `days` (the first day's distance from 0 among
// them) that equal another spacing before them in sorted order. `days` is sorted in place;
// every day is below 2^48.
std::uint64_t repeatedSpacings(std::span<std::uint64_t> days);
// The same with the sort's room passed in, so that it is made only once.
std::uint64_t repeatedSpacings(std::span<std::uint64_t> days, std::vector<std::uint64_t>& keys,
                               std::vector<std::uint64_t>& spare);

}  // namespace randtest
