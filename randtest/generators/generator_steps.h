#pragma once
// One step of each generator, as pure functions of the words they read. The tester applies
// them to its state; keeping them free of that state lets a run hold its words in registers.

#include <bit>
#include <cstdint>

#include "random_below.h"

namespace randtest {

// The words a step of Generators 1 to 4 takes from outside the tester.
struct SideInputs {
  std::uint32_t sideWordA = 0;
  std::uint32_t sideWordB = 0;
  std::uint8_t sideFlags = 0;
};

enum class StepError { None, DivisionByZero, IntegerOverflow };

// The text the error box shows for a failed step.
inline const char* stepErrorText(StepError error) {
  switch (error) {
    case StepError::DivisionByZero:
      return "Division by zero";
    case StepError::IntegerOverflow:
      return "Integer overflow";
    case StepError::None:
      break;
  }
  return "";
}

// The new value, the last working word of the step (the next cycle's `sideWordB` when nothing
// is plotted) and, for Generator 1 only, whether the step failed.
struct StepResult {
  std::uint32_t value = 0;
  std::uint32_t word = 0;
  StepError error = StepError::None;
};

inline std::uint32_t rotateLeft(std::uint32_t value, std::uint32_t count) {
  return std::rotl(value, static_cast<int>(count & 31u));
}
inline std::uint32_t rotateRight(std::uint32_t value, std::uint32_t count) {
  return std::rotr(value, static_cast<int>(count & 31u));
}

inline StepResult stepGeneratorMain(std::uint32_t current, common::RandomSource& random) {
  const std::uint32_t r = random.RandomBelow(4294967295u);
  const std::uint32_t value = (r ^ current) + current;
  return {value, r};
}

struct Division {
  std::uint32_t quotient = 0;
  std::uint32_t remainder = 0;
  StepError error = StepError::None;
};

// The division of Generator 1, whose quotient must fit in a signed 32-bit word: a zero
// divisor or a quotient of 2^31 or more yields no value.
inline Division divideForStep(std::uint32_t dividend, std::uint32_t divisor) {
  if (divisor == 0) return {0, 0, StepError::DivisionByZero};
  const std::uint32_t quotient = dividend / divisor;
  if (quotient >= 0x80000000u) return {0, 0, StepError::IntegerOverflow};
  return {quotient, dividend % divisor, StepError::None};
}

inline StepResult stepGenerator1(std::uint32_t current, std::uint32_t sideWordA) {
  std::uint32_t a = rotateRight(current, sideWordA);
  const std::uint32_t b = (((a ^ 0x5ECD114Du) + 0x9Au) ^ 0xC0873B97u) >> 1;
  a = rotateLeft(a, b);
  const std::uint32_t divisor = a > b ? b : a;
  const Division division = divideForStep(a > b ? a : b, divisor);
  if (division.error != StepError::None) return {current, 0, division.error};
  const std::uint32_t q = division.quotient;
  const std::uint32_t r = division.remainder;
  std::uint32_t w = divisor ^ q;
  const std::uint32_t t = q ^ 0x5A31E1EDu;
  const std::uint64_t product = std::uint64_t{t} * r;
  const auto lo = static_cast<std::uint32_t>(product);
  const auto hi = static_cast<std::uint32_t>(product >> 32);
  w ^= hi;
  const std::uint32_t h = rotateLeft(hi, w);
  const std::uint32_t m = rotateLeft(lo ^ h, w);
  const std::uint32_t value = current ^ (m - (m ^ 0x1C68B250u) * h);
  return {value, w};
}

// Generator 4 takes this same step.
inline StepResult stepGenerator2(std::uint32_t current, std::uint32_t& carriedWord,
                                 const SideInputs& side) {
  std::uint32_t a = rotateRight(current, side.sideWordA);
  std::uint32_t w = side.sideWordA ^ a;
  carriedWord = rotateLeft(carriedWord, w);
  w = (((w ^ carriedWord) + a) ^ 0xC0873B97u) >> 1;
  a = rotateLeft(a, w);
  w = (w ^ a) + side.sideWordB;
  return {current ^ w, w};
}

// A chain of additions in which each carry, or the lowest bit of a rotation, feeds the next.
inline StepResult stepGenerator3(std::uint32_t current, std::uint32_t carriedWord,
                                 const SideInputs& side) {
  std::uint32_t k = side.sideFlags & 1u;
  std::uint64_t sum = std::uint64_t{side.sideFlags} * 256u + current + k;
  std::uint32_t a = static_cast<std::uint32_t>(sum);
  k = static_cast<std::uint32_t>(sum >> 32);
  const std::uint32_t n = side.sideWordA + 1u;
  if ((n & 31u) != 0) {
    a = rotateLeft(a, n);
    k = a & 1u;
  }
  const std::uint32_t w = n + current + k;
  a = rotateLeft(a, 1);
  k = a & 1u;
  a = a + carriedWord + k;
  a = rotateLeft(a, 1);
  k = a & 1u;
  a = a + w + k;
  a = rotateLeft(a, 1);
  k = a & 1u;
  sum = std::uint64_t{a} + side.sideWordB + k;
  a = static_cast<std::uint32_t>(sum);
  k = static_cast<std::uint32_t>(sum >> 32);
  return {current + a + k, w};
}

// Where a counted value lands in the scatter picture, and in which colour.
struct ScatterPoint {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  std::uint32_t colourWord() const {
    return red + (std::uint32_t{green} << 8) + (std::uint32_t{blue} << 16);
  }
};

inline ScatterPoint scatterPointOf(std::uint32_t value) {
  const std::uint32_t low = value & 0xFFFFu;
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24),
          static_cast<std::uint8_t>((low & 31u) * 8u),
          static_cast<std::uint8_t>(((low >> 5) & 31u) * 8u),
          static_cast<std::uint8_t>((low >> 10) * 4u)};
}

}  // namespace randtest
