/*
 * Pins the generator twice over: fixed draws check both the result and the state left behind, then
 * repeated draws check the upper bound.
 */
#include "random_below.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomBelow, ReferenceDraws) {
  struct Case {
    std::uint32_t seed;
    std::uint32_t range;
    std::uint32_t result;
    std::uint32_t newSeed;
  };
  // Seed 1 steps to 0x08088406; times 65536, its upper 32 bits are 0x0808. A range of 0 still
  // advances the state.
  const Case cases[] = {
      {0x00000000u, 65536u, 0x0000u, 0x00000001u},
      {0x00000001u, 65536u, 0x0808u, 0x08088406u},
      {0x00003039u, 4294967295u, 0x62A6551Du, 0x62A6551Eu},
      {0x26B05733u, 4294967295u, 0x00000000u, 0x00000000u},
      {0x00000000u, 41u, 0u, 0x00000001u},
      {0x12345678u, 0u, 0u, 0x12345678u * 134775813u + 1u},
  };
  for (const Case& c : cases) {
    common::RandomSource source(c.seed);
    EXPECT_EQ(source.RandomBelow(c.range), c.result) << std::hex << c.seed;
    EXPECT_EQ(source.RandomSeed, c.newSeed) << std::hex << c.seed;
  }
}

TEST(RandomBelow, ResultStaysBelowTheRange) {
  common::RandomSource source(0xDEADBEEFu);
  // Range 1 admits only 0; the state carries over between ranges.
  for (std::uint32_t range : {1u, 2u, 7u, 111u, 65536u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 1000; ++i) EXPECT_LT(source.RandomBelow(range), range);
  }
}

}  // namespace
