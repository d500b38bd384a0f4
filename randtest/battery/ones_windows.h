#pragma once
// Counts of ones over windows of many lengths across the whole bit stream: the stream cut into
// blocks of 8 values (256 bits), and at each of 16 levels the windows of 2, 4, ... 65,536 blocks
// side by side, each compared with its halves: the difference between the ones of its left and
// its right half, standardised (the Haar wavelet coefficients of the bit stream; cf. the block
// frequency test of NIST SP 800-22 rev. 1a, section 2.2, at many block lengths). For independent
// uniform bits these differences are independent across windows and levels, each close to a
// standard normal, so their squares at one level sum to a chi-square with as many degrees of
// freedom as there are windows. Bits that depend on bits 8 to 262,144 values away, or whose
// balance drifts slowly, move the level of that distance.

#include <array>
#include <cstdint>
#include <span>

#include "battery_test.h"

namespace randtest {

class OnesWindowsTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "ones-windows";
  static constexpr const char* kName = "Ones win.";
  static constexpr unsigned kBlockValues = 8;
  static constexpr unsigned kLevels = 16;
  // One window of the longest level: 2^16 blocks.
  static constexpr std::uint64_t kMinValues = std::uint64_t{kBlockValues} << kLevels;

  void add(std::span<const std::uint32_t> values) override;
  void clear() override;
  // Each level's sum of squares, chi-square with its number of windows, taken to the standard
  // normal of the same tail probability; the sum of the squares of those 16 normals:
  // chi-square with 16 degrees of freedom.
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return kLevels; }

  // Level k (0 for windows of two blocks): the number of windows, and the sum of the squared
  // differences of their halves, in ones.
  std::uint64_t windows(unsigned level) const { return windows_[level]; }
  std::uint64_t sumOfSquares(unsigned level) const { return squares_[level]; }

 private:
  void addBlock(std::uint64_t ones);

  std::uint64_t blocks_ = 0;
  std::uint64_t blockOnes_ = 0;  // of the block in progress
  unsigned blockFill_ = 0;
  std::array<std::uint64_t, kLevels> leftHalf_{};  // the ones of each level's left half
  std::array<std::uint64_t, kLevels> windows_{};
  std::array<std::uint64_t, kLevels> squares_{};
};

}  // namespace randtest
