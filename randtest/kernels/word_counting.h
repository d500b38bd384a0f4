#pragma once
// The inner loops of the tests of words: the overlapping words of letters taken from successive
// values, each adding one to the narrow counter of its word. A call carries on the last word of
// the call before. Where the processor has AVX2, the words of eight values (sixteen for the
// ones) are worked out at once and only the adding goes one value at a time.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace randtest {

// The byte's class of the ones test: 0 for at most two ones, 1 to 3 for three to five, 4 for
// six or more.
inline constexpr std::array<std::uint8_t, 256> kOnesClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    classes[byte] = static_cast<std::uint8_t>(std::clamp(std::popcount(byte) - 2, 0, 4));
  }
  return classes;
}();

// The letters: the top four bits, the bottom four bits, the class of the lowest byte.
inline std::uint32_t highLetter(std::uint32_t value) {
  return value >> 28;
}
inline std::uint32_t lowLetter(std::uint32_t value) {
  return value & 15u;
}
inline std::uint32_t onesLetter(std::uint32_t value) {
  return kOnesClasses[value & 0xFFu];
}

// The tests' words, each in the cells of its own test: triples of high or low letters, 12 bits
// (the first letter the most significant) in 4,096 cells; words of five ones letters of three
// bits each in 32,768 cells.
enum class WordTest { HighTriples, LowTriples, Ones };

// How a test reads its words: letters of `letterBits` bits, taken from each value by `letter`.
struct WordShape {
  unsigned letters;
  unsigned letterBits;
  std::uint32_t (*letter)(std::uint32_t);
  std::uint32_t mask() const { return (1u << (letters * letterBits)) - 1; }
};
WordShape wordShapeOf(WordTest test);

void countWords(WordTest test, std::span<const std::uint32_t> values, std::uint32_t& word,
                std::uint16_t* cells);

// The same one value at a time, whatever the processor.
void countWordsOneByOne(WordTest test, std::span<const std::uint32_t> values,
                        std::uint32_t& word, std::uint16_t* cells);

}  // namespace randtest
