#include "zoo_generators.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

namespace zoo {
namespace {

std::vector<std::uint32_t> firstValues(const char* name, std::size_t count,
                                       std::optional<std::uint64_t> seed = std::nullopt) {
  const ZooEntry* entry = findGenerator(name);
  EXPECT_NE(entry, nullptr) << name;
  if (entry == nullptr) return {};
  std::vector<std::uint32_t> values(count);
  entry->make(seed)->fill(values);
  return values;
}

// Values that the generators' authors or standards publish, from the initial states they give.
struct Published {
  const char* name;
  std::size_t index;  // 0: the first value
  std::vector<std::uint32_t> values;
};

TEST(ZooGenerators, GivePublishedValuesFromPublishedStates) {
  const Published cases[] = {
      // Marsaglia 2003: from y = 2463534242.
      {"xorshift32", 0, {723471715, 2497366906, 2064144800, 2008045182}},
      // Marsaglia 2003, xor64: 8748534153485358512, 3040900993826735515, ...: their low halves.
      {"xorshift64-low", 0, {4225635760u, 2922169755u}},
      // Marsaglia 2003, xor128 from its four seeds.
      {"xorshift128", 0, {3701687786u, 458299110, 2500872618u, 3633119408u, 516391518}},
      // pcg32-demo, seed 42, sequence 54.
      {"pcg32", 0, {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e}},
      // xoshiro128** from {1, 2, 3, 4}.
      {"xoshiro128ss", 0, {11520, 0, 5927040, 70819200, 2031721883, 1637235492}},
      // SplitMix64 from 1234567: 6457827717110365317, 3203168211198807973, ...: high halves.
      {"splitmix64-high", 0, {1503580183, 745795716, 2285812965u}},
      // Park and Miller 1988: from 1, the 10000th state is 1043618065.
      {"minstd", 0, {16807, 282475249, 1622650073}},
      {"minstd", 9999, {1043618065}},
      // RANDU from 1: 3^k-ish powers of 65539 mod 2^31.
      {"randu", 0, {65539, 393225, 1769499, 7077969, 26542323}},
      // Numerical Recipes' ranqd1 from 0.
      {"lcg32", 0, {1013904223, 1196435762, 3519870697u, 2868466484u}},
      // The C++ standard: the 10000th value of a default mt19937 is 4123659995.
      {"mt19937", 9999, {4123659995u}},
  };
  for (const Published& c : cases) {
    const auto values = firstValues(c.name, c.index + c.values.size());
    ASSERT_EQ(values.size(), c.index + c.values.size()) << c.name;
    EXPECT_EQ(std::vector(values.begin() + static_cast<std::ptrdiff_t>(c.index), values.end()),
              c.values)
        << c.name;
  }
}

TEST(ZooGenerators, Drand48IsTheCLibrarysJrand48) {
  const auto values = firstValues("drand48-high", 1000);
  unsigned short state[3] = {0x330E, 0, 0};  // what srand48(0) leaves
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(values[i], static_cast<std::uint32_t>(jrand48(state))) << "value " << i;
  }
}

// Generators whose whole state or recurrence shows in their values.
TEST(ZooGenerators, FollowTheirRecurrences) {
  const auto fib7 = firstValues("lfib-add-7-10", 500, 3);
  for (std::size_t n = 10; n < fib7.size(); ++n) {
    ASSERT_EQ(fib7[n], fib7[n - 7] + fib7[n - 10]) << n;
  }
  const auto fib24 = firstValues("lfib-add-24-55", 500, 3);
  for (std::size_t n = 55; n < fib24.size(); ++n) {
    ASSERT_EQ(fib24[n], fib24[n - 24] + fib24[n - 55]) << n;
  }
  const auto r250 = firstValues("r250", 1000, 3);
  for (std::size_t n = 250; n < r250.size(); ++n) {
    ASSERT_EQ(r250[n], r250[n - 103] ^ r250[n - 250]) << n;
  }
  // The high and low halves of the same MMIX states make the whole 64-bit state.
  const auto high = firstValues("lcg64-high", 100, 3), low = firstValues("lcg64-low", 100, 3);
  for (std::size_t n = 1; n < high.size(); ++n) {
    const std::uint64_t before = (std::uint64_t{high[n - 1]} << 32) | low[n - 1];
    const std::uint64_t after = (std::uint64_t{high[n]} << 32) | low[n];
    ASSERT_EQ(after, 6364136223846793005ULL * before + 1442695040888963407ULL) << n;
  }
  // Two 16-bit states a value: each half follows from the one before, and the stream repeats
  // after 2^16 states.
  const auto lcg16 = firstValues("lcg16", 40000, 3);
  for (std::size_t n = 1; n < 100; ++n) {
    const std::uint32_t firstHalf = lcg16[n] >> 16, previousLow = lcg16[n - 1] & 0xffff;
    ASSERT_EQ(firstHalf, (25173 * previousLow + 13849) & 0xffff) << n;
  }
  EXPECT_EQ(lcg16[32768], lcg16[0]);
  const auto weyl = firstValues("weyl32", 10, 3);
  for (std::size_t n = 1; n < weyl.size(); ++n) EXPECT_EQ(weyl[n] - weyl[n - 1], 0x9e3779b9u);
}

// A planted flaw changes only the bits it names, and it is there.
TEST(ZooGenerators, PlantedFlawsChangeOnlyTheirBits) {
  constexpr std::size_t kValues = 1 << 16;
  const auto good = firstValues("pcg32", kValues, 5);
  const auto xorBit = firstValues("pcg32-xor-bit16", kValues, 5);
  const auto stuck = firstValues("pcg32-stuck-bit13", kValues, 5);
  const auto copied = firstValues("pcg32-copy-bits12-15", kValues, 5);
  const auto repeated = firstValues("pcg32-repeat16-lag1000", kValues, 5);
  std::size_t copies = 0, repeats = 0;
  for (std::size_t n = 0; n < kValues; ++n) {
    ASSERT_EQ(xorBit[n] & ~(1u << 16), good[n] & ~(1u << 16)) << n;
    ASSERT_EQ((xorBit[n] >> 16) & 1, ((xorBit[n] >> 3) ^ (xorBit[n] >> 9)) & 1) << n;
    ASSERT_EQ(stuck[n], good[n] | (1u << 13)) << n;
    ASSERT_EQ(copied[n] & ~0xf000u, good[n] & ~0xf000u) << n;
    if (n >= 2 && copied[n] != good[n]) {
      ASSERT_EQ(copied[n] & 0xf000u, copied[n - 2] & 0xf000u) << n;
    }
    if (n >= 2 && (copied[n] & 0xf000u) == (copied[n - 2] & 0xf000u)) ++copies;
    ASSERT_EQ(repeated[n] & 0xffffu, good[n] & 0xffffu) << n;
    if (n >= 1000 && (repeated[n] >> 16) == (repeated[n - 1000] >> 16)) ++repeats;
  }
  // Half copied, and one in 16 of the rest equal by chance: 17/32 of the values.
  EXPECT_NEAR(static_cast<double>(copies) / kValues, 17.0 / 32, 0.01);
  // One in 256 copied (about 252 here), and one in 65536 by chance.
  EXPECT_GT(repeats, 190u);
  EXPECT_LT(repeats, 320u);

  // Heavy words (more than 16 ones) follow heavy words less often than the 0.43 of chance.
  const auto weights = firstValues("pcg32-weight-pairs", kValues, 5);
  std::size_t heavy = 0, heavyAfterHeavy = 0;
  for (std::size_t n = 1; n < kValues; ++n) {
    if (std::popcount(weights[n - 1]) <= 16) continue;
    ++heavy;
    if (std::popcount(weights[n]) > 16) ++heavyAfterHeavy;
  }
  const double following = static_cast<double>(heavyAfterHeavy) / static_cast<double>(heavy);
  EXPECT_NEAR(following, 0.43 * (0.5 + 0.5 * 0.43), 0.02);
}

TEST(ZooGenerators, SeedsRepeatAndDiffer) {
  for (const ZooEntry& entry : zooGenerators()) {
    SCOPED_TRACE(entry.name);
    const auto once = firstValues(entry.name, 64, 11), again = firstValues(entry.name, 64, 11);
    EXPECT_EQ(once, again);
    EXPECT_NE(once, firstValues(entry.name, 64, 12));
    // No seeding falls into a state that repeats one value (a zero xorshift state, say).
    EXPECT_GT(std::set(once.begin(), once.end()).size(), 32u);
  }
}

TEST(ZooGenerators, NamesAreUniqueAndFound) {
  std::set<std::string> names;
  for (const ZooEntry& entry : zooGenerators()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(findGenerator(entry.name), &entry);
  }
  EXPECT_EQ(findGenerator("pcg"), nullptr);
}

}  // namespace
}  // namespace zoo
