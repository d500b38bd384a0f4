#include "word_counting.h"

#include "word_counting_avx2.h"

namespace randtest {
namespace {

const bool kHaveAvx2 = haveAvx2();

// Below this many values the vectors do not pay for the values counted one by one around them.
constexpr std::size_t kFewValues = 64;
// The values before the first one whose words the vectors work out: the ones' words reach four
// values back.
constexpr std::size_t kLead = 4;

// The word of `letters` letters of `letterBits` bits that ends at values[end - 1].
template <class Letter>
std::uint32_t wordEndingAt(const std::uint32_t* values, std::size_t end, unsigned letters,
                           unsigned letterBits, Letter letter) {
  std::uint32_t word = 0;
  for (std::size_t i = end - letters; i < end; ++i) word = (word << letterBits) | letter(values[i]);
  return word;
}

}  // namespace

void countHighTriplesOneByOne(std::span<const std::uint32_t> values, std::uint32_t& word,
                              std::uint16_t* cells) {
  std::uint32_t high = word;
  for (std::uint32_t value : values) {
    high = ((high << 4) | highLetter(value)) & 0xFFFu;
    ++cells[high];
  }
  word = high;
}

void countLowTriplesAndOnesOneByOne(std::span<const std::uint32_t> values,
                                    std::uint32_t& lowWord, std::uint16_t* lowCells,
                                    std::uint32_t& onesWord, std::uint16_t* onesCells) {
  std::uint32_t low = lowWord;
  std::uint32_t ones = onesWord;
  for (std::uint32_t value : values) {
    low = ((low << 4) | lowLetter(value)) & 0xFFFu;
    ++lowCells[low];
    ones = ((ones << 3) | onesLetter(value)) & 0x7FFFu;
    ++onesCells[ones];
  }
  lowWord = low;
  onesWord = ones;
}

// The first values one by one, carrying the word of the call before; the middle eight at a time
// (their words read letters only from this call's values); the rest one by one, from the word
// ending where the vectors stopped.
void countHighTriples(std::span<const std::uint32_t> values, std::uint32_t& word,
                      std::uint16_t* cells) {
  if (!kHaveAvx2 || values.size() < kFewValues) return countHighTriplesOneByOne(values, word, cells);
  countHighTriplesOneByOne(values.first(kLead), word, cells);
  const std::size_t end = kLead + (values.size() - kLead) / 8 * 8;
  countHighTriplesAvx2(values.data() + kLead, end - kLead, cells);
  word = wordEndingAt(values.data(), end, 3, 4, highLetter);
  countHighTriplesOneByOne(values.subspan(end), word, cells);
}

void countLowTriplesAndOnes(std::span<const std::uint32_t> values, std::uint32_t& lowWord,
                            std::uint16_t* lowCells, std::uint32_t& onesWord,
                            std::uint16_t* onesCells) {
  if (!kHaveAvx2 || values.size() < kFewValues) {
    return countLowTriplesAndOnesOneByOne(values, lowWord, lowCells, onesWord, onesCells);
  }
  countLowTriplesAndOnesOneByOne(values.first(kLead), lowWord, lowCells, onesWord, onesCells);
  const std::size_t end = kLead + (values.size() - kLead) / 8 * 8;
  countLowTriplesAndOnesAvx2(values.data() + kLead, end - kLead, lowCells, onesCells);
  lowWord = wordEndingAt(values.data(), end, 3, 4, lowLetter);
  onesWord = wordEndingAt(values.data(), end, 5, 3, onesLetter);
  countLowTriplesAndOnesOneByOne(values.subspan(end), lowWord, lowCells, onesWord, onesCells);
}

}  // namespace randtest
