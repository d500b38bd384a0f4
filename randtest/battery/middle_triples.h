#pragma once
// The serial test of overlapping triples (Good, "The serial test for sampling numbers and other
// tests for randomness", Proc. Cambridge Philos. Soc. 49, 1953; Knuth, TAOCP 2, section 3.3.2)
// over the middle nibbles of the values: for each four bits from bits 4-7 to bits 24-27 (the
// outer ones have their own tests), the nibbles of three successive values as one of 4,096
// cells. A nibble that repeats, or follows, the same nibble one or two values back, and a
// dependence between neighbouring values confined to the middle bits, show here.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "battery_test.h"

namespace randtest {

// The triples of three nibbles side by side, from bits 4 * `firstNibble` on; in two tests of
// three nibbles each, which two threads can count at once.
class MiddleTriplesTest : public BatteryTest {
 public:
  // 16 counts expected in each cell.
  static constexpr std::uint64_t kMinValues = std::uint64_t{1} << 16;
  static constexpr unsigned kNibbles = 3;
  static constexpr unsigned kCells = 4096;

  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // The sum over the three nibbles of Good's serial statistic of their triples read cyclically
  // (the last values run on into the first): chi-square with 3 x 3,840 degrees of freedom.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return kNibbles * 3840.0; }

  // The counts of the triples of one nibble (0 for the first of the test) so far, read
  // cyclically.
  std::vector<std::uint64_t> cyclicCounts(unsigned nibble) const;

 protected:
  explicit MiddleTriplesTest(unsigned firstNibble);

 private:
  // The narrow counters, which stay in the nearest cache, are added into the wide ones before
  // they can overflow.
  static constexpr std::uint64_t kSettleEvery = 0xFFFF;
  void countStretch(std::span<const std::uint32_t> values);
  void settle();

  unsigned firstNibble_;
  std::uint64_t count_ = 0;
  std::uint32_t first_[2] = {};
  std::uint32_t last_[2] = {};  // the value before the last, and the last
  std::uint64_t sinceSettled_ = 0;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint64_t> wide_;
};

// The triples of the three nibbles from nibble `firstNibble` (0 for bits 0-3) on, ending at
// values[0] to values[count - 1], counted into three tables of MiddleTriplesTest::kCells cells
// side by side, the first nibble's first; values[-2] and values[-1] must be readable. In vector
// registers where the processor has them; the plain loop one by one gives the same counts.
void countMiddleTriples(const std::uint32_t* values, std::size_t count, unsigned firstNibble,
                        std::uint16_t* counts);
void countMiddleTriplesOneByOne(const std::uint32_t* values, std::size_t count,
                                unsigned firstNibble, std::uint16_t* counts);

class TriplesBits4To15Test : public MiddleTriplesTest {
 public:
  static constexpr const char* kKey = "triples-bits-4-15";
  static constexpr const char* kName = "Trip. 4-15";
  TriplesBits4To15Test() : MiddleTriplesTest(1) {}
};

class TriplesBits16To27Test : public MiddleTriplesTest {
 public:
  static constexpr const char* kKey = "triples-bits-16-27";
  static constexpr const char* kName = "Trip. 16-27";
  TriplesBits16To27Test() : MiddleTriplesTest(4) {}
};

}  // namespace randtest
