#pragma once
// Serial tests of overlapping words of letters taken from successive values (Good's serial
// statistic, see serialStatistic):
// - high and low triples: the top (bits 28-31) or the bottom (bits 0-3) four bits of three
//   successive values, 4,096 words, 3,840 degrees of freedom;
// - ones: the number of ones in the lowest byte of each value in five classes, and the words of
//   the classes of five successive values, 3,125 words, 2,500 degrees of freedom.
// The words are read cyclically: the last words run on into the first letters.

#include <cstdint>
#include <span>
#include <vector>

#include "battery_test.h"
#include "word_counting.h"

namespace randtest {

class WordSerialTest : public BatteryTest {
 public:
  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return degreesOfFreedom_; }

 protected:
  WordSerialTest(WordTest test, std::uint64_t minValues, double degreesOfFreedom,
                 std::span<const double> letterProbabilities,
                 std::span<const std::uint16_t> countableCells = {});

 private:
  // The narrow counters, small enough to stay in the nearest cache with the values, are added
  // into the wide ones before any of them can overflow.
  static constexpr std::uint64_t kSettleEvery = 0xFFFF;
  // Adds the narrow counters of the countable cells (all if none are named) into the wide ones.
  void settle() const;

  WordTest test_;
  std::uint64_t minValues_;
  double degreesOfFreedom_;
  std::span<const double> letterProbabilities_;
  std::span<const std::uint16_t> countable_;
  // Words are counted from the first value on, with the letters before it taken as 0; the
  // statistic takes those words away and closes the cycle with the first values.
  std::uint64_t valueCount_ = 0;
  std::uint32_t firstValues_[4] = {};
  std::uint32_t word_ = 0;
  mutable std::uint64_t sinceSettled_ = 0;
  mutable std::vector<std::uint16_t> narrow_;
  mutable std::vector<std::uint64_t> wide_;
};

class HighTriplesTest : public WordSerialTest {
 public:
  static constexpr const char* kKey = "triples-high";
  static constexpr const char* kName = "Trip. hi";
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 16;
  HighTriplesTest();
};

class LowTriplesTest : public WordSerialTest {
 public:
  static constexpr const char* kKey = "triples-low";
  static constexpr const char* kName = "Trip. lo";
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 16;
  LowTriplesTest();
};

class OnesTest : public WordSerialTest {
 public:
  static constexpr const char* kKey = "ones";
  static constexpr const char* kName = "Ones lo";
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 18;
  OnesTest();
};

}  // namespace randtest
