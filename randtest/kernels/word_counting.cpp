#include "word_counting.h"

#include "processor_features.h"
#include "word_counting_avx2.h"

namespace randtest {
namespace {

// Below this many values the vectors do not pay for the values counted one by one around them.
constexpr std::size_t kFewValues = 64;
// The values before the first one whose words the vectors work out: the ones' words reach four
// values back.
constexpr std::size_t kLead = 4;

// The vector loop of each test, and the values of one vector (its counts are multiples of them).
struct VectorLoop {
  void (*count)(const std::uint32_t*, std::size_t, std::uint16_t*);
  std::size_t step;
};
VectorLoop vectorLoopOf(WordTest test) {
  switch (test) {
    case WordTest::HighTriples:
      return {countHighTriplesAvx2, 8};
    case WordTest::LowTriples:
      return {countLowTriplesAvx2, 8};
    case WordTest::Ones:
      break;
  }
  return {countOnesAvx2, 16};
}

template <class Letter>
void countOneByOne(std::span<const std::uint32_t> values, std::uint32_t& word, std::uint16_t* cells,
                   unsigned letterBits, std::uint32_t mask, Letter letter) {
  std::uint32_t current = word;
  for (std::uint32_t value : values) {
    current = ((current << letterBits) | letter(value)) & mask;
    ++cells[current];
  }
  word = current;
}

// The word of the last `letters` letters of the values before values[end].
std::uint32_t wordEndingAt(const WordShape& shape, const std::uint32_t* values, std::size_t end) {
  std::uint32_t word = 0;
  for (std::size_t i = end - shape.letters; i < end; ++i) {
    word = (word << shape.letterBits) | shape.letter(values[i]);
  }
  return word;
}

}  // namespace

WordShape wordShapeOf(WordTest test) {
  switch (test) {
    case WordTest::HighTriples:
      return {3, 4, highLetter};
    case WordTest::LowTriples:
      return {3, 4, lowLetter};
    case WordTest::Ones:
      break;
  }
  return {5, 3, onesLetter};
}

void countWordsOneByOne(WordTest test, std::span<const std::uint32_t> values, std::uint32_t& word,
                        std::uint16_t* cells) {
  // Each test's loop with its letter and sizes known to the compiler (as in wordShapeOf).
  switch (test) {
    case WordTest::HighTriples:
      return countOneByOne(values, word, cells, 4, 0xFFFu, highLetter);
    case WordTest::LowTriples:
      return countOneByOne(values, word, cells, 4, 0xFFFu, lowLetter);
    case WordTest::Ones:
      return countOneByOne(values, word, cells, 3, 0x7FFFu, onesLetter);
  }
}

// The first values one by one, carrying the word of the call before; the middle a vector at a
// time (their words read letters only from this call's values); the rest one by one, from the
// word ending where the vectors stopped.
void countWords(WordTest test, std::span<const std::uint32_t> values, std::uint32_t& word,
                std::uint16_t* cells) {
  if (!haveAvx2() || values.size() < kFewValues)
    return countWordsOneByOne(test, values, word, cells);
  countWordsOneByOne(test, values.first(kLead), word, cells);
  const VectorLoop loop = vectorLoopOf(test);
  const std::size_t end = kLead + (values.size() - kLead) / loop.step * loop.step;
  loop.count(values.data() + kLead, end - kLead, cells);
  word = wordEndingAt(wordShapeOf(test), values.data(), end);
  countWordsOneByOne(test, values.subspan(end), word, cells);
}

}  // namespace randtest
