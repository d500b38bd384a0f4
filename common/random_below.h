#pragma once
// The kit's pseudo-random draw: a 32-bit linear congruential generator with one state word.
// Each program that draws owns one `RandomSource`; nothing else shares its state.

#include <cstdint>

namespace common {

class RandomSource {
 public:
  static constexpr std::uint32_t kMultiplier = 134775813u;  // 0x08088405

  explicit RandomSource(std::uint32_t seed = 0) : RandomSeed(seed) {}

  // Steps the state and returns a value from 0 to range - 1: the upper 32 bits of the 64-bit
  // product of the new state and `range`. A range of 0 returns 0.
  std::uint32_t RandomBelow(std::uint32_t range) {
    RandomSeed = RandomSeed * kMultiplier + 1u;
    return static_cast<std::uint32_t>((std::uint64_t{RandomSeed} * range) >> 32);
  }

  std::uint32_t RandomSeed;
};

}  // namespace common
