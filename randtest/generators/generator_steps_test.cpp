/*
 * Pins the arithmetic of the generator steps, the random draws and the scatter point to fixed
 * numbers. The main table drives a fresh tester per row: it sets the seed and state words,
 * performs one operation and compares both the result and the word left behind. The remaining
 * tests call the pure functions directly, for the colour limits and for the divisions that
 * Generator 1 refuses.
 */
#include "generator_steps.h"

#include <gtest/gtest.h>

#include "fake_tester_host.h"
#include "tester.h"

namespace randtest {
namespace {

// The reference steps: every generator, the draws and the scatter point, from set inputs.
TEST(RandtestGeneratorSteps, ReferenceTable) {
  // Selects the operation of a row, and with it what the expected columns mean; inputs that the
  // operation does not read are left at 0.
  enum class Kind { Below65536, BelowMax, DrawWord, Generator, Scatter };
  struct Case {
    const char* what;
    Kind kind;
    int generator;
    std::uint32_t current;
    std::uint32_t seed;
    std::uint32_t carried;
    std::uint32_t sideWordA;
    std::uint32_t sideWordB;
    std::uint8_t sideFlags;
    std::uint32_t expected;
    // The seed after a draw, `carriedWord` after a generator step, x + 256 y of a point.
    std::uint32_t expectedAfter;
  };
  // The rows support each other. Main draws 0x62A6551D from seed 0x3039, as the BelowMax row does;
  // XOR with 0x12345678 gives 0x70920365, and adding 0x12345678 gives 0x82C659DD. The drawWord row
  // ends on the seed that two draws below 65536 reach from 0. Generators 2 and 4 share one step,
  // so their rows come in equal pairs.
  const Case cases[] = {
      {"RandomBelow(65536) from 0", Kind::Below65536, 0, 0, 0, 0, 0, 0, 0, 0x0, 0x1},
      {"RandomBelow(65536) again", Kind::Below65536, 0, 0, 1, 0, 0, 0, 0, 0x808, 0x8088406},
      {"drawWord from 0", Kind::DrawWord, 0, 0, 0, 0, 0, 0, 0, 0x00000808, 0x8088406},
      {"RandomBelow(max) 12345", Kind::BelowMax, 0, 0, 0x3039, 0, 0, 0, 0, 0x62A6551D, 0x62A6551E},
      {"RandomBelow(max) to seed 0", Kind::BelowMax, 0, 0, 0x26B05733, 0, 0, 0, 0, 0, 0},
      {"Main", Kind::Generator, 0, 0x12345678, 0x3039, 0, 0, 0, 0, 0x82C659DD, 0},
      {"G1 a0", Kind::Generator, 1, 0x12345678, 0, 0, 0, 0, 0, 0xFC190014, 0},
      {"G1 a5", Kind::Generator, 1, 0x12345678, 0, 0, 5, 0, 0, 0x28464820, 0},
      {"G1 DEADBEEF", Kind::Generator, 1, 0xDEADBEEF, 0, 0, 0x0D, 0, 0, 0x9306E915, 0},
      {"G1 from 1", Kind::Generator, 1, 0x00000001, 0, 0, 0, 0, 0, 0xA5C79B1F, 0},
      {"G2", Kind::Generator, 2, 0x12345678, 0, 0x9ABCDEF0, 5, 7, 0, 0x29B41281, 0xBC26AF37},
      {"G4", Kind::Generator, 4, 0x12345678, 0, 0x9ABCDEF0, 5, 7, 0, 0x29B41281, 0xBC26AF37},
      {"G2 zeros", Kind::Generator, 2, 0, 0, 0, 0, 0, 0, 0x60439DCB, 0},
      {"G4 zeros", Kind::Generator, 4, 0, 0, 0, 0, 0, 0, 0x60439DCB, 0},
      {"G2 ones", Kind::Generator, 2, 0xFFFFFFFF, 0, 1, 0x1F, 0xFFFFFFFF, 0, 0x1FBC623C, 1},
      {"G4 ones", Kind::Generator, 4, 0xFFFFFFFF, 0, 1, 0x1F, 0xFFFFFFFF, 0, 0x1FBC623C, 1},
      {"G3", Kind::Generator, 3, 0x12345678, 0, 0x9ABCDEF0, 5, 7, 0x02, 0x0A416F67, 0x9ABCDEF0},
      // sideWordA + 1 = 32: no rotation, the carry of the first addition is kept.
      {"G3 a1F", Kind::Generator, 3, 0x12345678, 0, 0x9ABCDEF0, 0x1F, 7, 0x03, 0x33334B3D,
       0x9ABCDEF0},
      {"G3 zeros", Kind::Generator, 3, 0, 0, 0, 0, 0, 0x02, 0x00002002, 0},
      {"G3 ones", Kind::Generator, 3, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x03,
       0x000017FB, 0xFFFFFFFF},
      {"scatter point", Kind::Scatter, 0, 0x12345678, 0, 0, 0, 0, 0, 0x5498C0, 0x1234},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tester for each row, so that no seed, tally or carried word leaks from one row into
    // the next.
    FakeTesterHost host;
    Tester tester(host, {});
    tester.random().RandomSeed = c.seed;
    tester.state().currentValue = c.current;
    tester.state().carriedWord = c.carried;
    switch (c.kind) {
      case Kind::Below65536:
        EXPECT_EQ(tester.random().RandomBelow(65536u), c.expected);
        EXPECT_EQ(tester.random().RandomSeed, c.expectedAfter);
        break;
      case Kind::BelowMax:
        EXPECT_EQ(tester.random().RandomBelow(4294967295u), c.expected);
        EXPECT_EQ(tester.random().RandomSeed, c.expectedAfter);
        break;
      case Kind::DrawWord:
        EXPECT_EQ(tester.drawWord(), c.expected);
        EXPECT_EQ(tester.random().RandomSeed, c.expectedAfter);
        break;
      case Kind::Generator:
        // The side words are passed in rather than taken from the tester, which makes the step
        // repeatable. The new value is read back from the state below.
        EXPECT_EQ(tester.stepGenerator(c.generator, {c.sideWordA, c.sideWordB, c.sideFlags}),
                  StepError::None);
        EXPECT_EQ(tester.state().currentValue, c.expected) << std::hex << c.expected;
        // Only the step of Generators 2 and 4 changes this word; for the others the column repeats
        // the input, which shows that they leave it alone.
        EXPECT_EQ(tester.state().carriedWord, c.expectedAfter) << std::hex << c.expectedAfter;
        break;
      case Kind::Scatter: {
        // For 0x12345678, x is 0x34 and y is 0x12. The low half 0x5678 splits into 24, 19 and 21,
        // which scale to red 0xC0, green 0x98 and blue 0x54.
        const ScatterPoint point = scatterPointOf(c.current);
        EXPECT_EQ(point.colourWord(), c.expected);
        EXPECT_EQ(point.x + 256u * point.y, c.expectedAfter);
        break;
      }
    }
  }
}

// Red and green have five bits each, so they end at 31 * 8 = 248. Blue takes the six bits that
// remain and ends at 63 * 4 = 252.
TEST(RandtestGeneratorSteps, ScatterColoursReachTheirLargestValues) {
  const ScatterPoint point = scatterPointOf(0xFFFFFFFFu);
  EXPECT_EQ(point.x, 255);
  EXPECT_EQ(point.y, 255);
  EXPECT_EQ(point.red, 248);
  EXPECT_EQ(point.green, 248);
  EXPECT_EQ(point.blue, 252);
}

TEST(RandtestGeneratorSteps, Generator1DivisionRefusesZeroDivisorAndWideQuotient) {
  struct Case {
    std::uint32_t dividend;
    std::uint32_t divisor;
    StepError error;
    std::uint32_t quotient;
    std::uint32_t remainder;
  };
  // The last rows sit on the limit: 0x7FFFFFFF is the largest quotient taken, and 0xFFFFFFFF / 2
  // reaches it with remainder 1, while 0x80000000 / 1 is one too large. A refused division reports
  // 0 for both numbers.
  const Case cases[] = {
      {5, 0, StepError::DivisionByZero, 0, 0},
      {0x80000000u, 1, StepError::IntegerOverflow, 0, 0},
      {0xFFFFFFFFu, 1, StepError::IntegerOverflow, 0, 0},
      {0x7FFFFFFFu, 1, StepError::None, 0x7FFFFFFFu, 0},
      {0xFFFFFFFFu, 2, StepError::None, 0x7FFFFFFFu, 1},
  };
  for (const Case& c : cases) {
    const Division division = divideForStep(c.dividend, c.divisor);
    EXPECT_EQ(division.error, c.error) << std::hex << c.dividend << " / " << c.divisor;
    EXPECT_EQ(division.quotient, c.quotient);
    EXPECT_EQ(division.remainder, c.remainder);
  }
  EXPECT_STREQ(stepErrorText(StepError::DivisionByZero), "Division by zero");
  EXPECT_STREQ(stepErrorText(StepError::IntegerOverflow), "Integer overflow");
}

TEST(RandtestGeneratorSteps, Generator1WithAZeroDivisorYieldsNoValue) {
  struct Case {
    std::uint32_t current;
    std::uint32_t sideWordA;
  };
  // In the second row, 0x9E4A2BB0 ^ 0x5ECD114D is 0xC0873AFD, and adding 0x9A gives 0xC0873B97,
  // the very constant of the next XOR, so b becomes 0.
  const Case cases[] = {
      {0x00000000u, 7},  // the rotated value, the divisor, is 0
      {0x9E4A2BB0u, 0},  // b is 0 and a is not: the divisor is b
  };
  for (const Case& c : cases) {
    const StepResult result = stepGenerator1(c.current, c.sideWordA);
    EXPECT_EQ(result.error, StepError::DivisionByZero) << std::hex << c.current;
    // A failed step hands back the value it started from, not a partly computed one.
    EXPECT_EQ(result.value, c.current);
  }
}

}  // namespace
}  // namespace randtest
