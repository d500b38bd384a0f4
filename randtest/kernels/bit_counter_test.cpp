#include "bit_counter.h"

#include <gtest/gtest.h>
#include <vector>

namespace randtest {
namespace {

std::vector<std::uint32_t> scrambledWords(std::size_t count) {
  std::vector<std::uint32_t> words(count);
  std::uint32_t x = 1;
  for (std::uint32_t& word : words) {
    x = x * 1664525u + 1013904223u;
    word = x ^ (x >> 13);
  }
  return words;
}

std::array<std::uint64_t, 32> countsOneByOne(const std::vector<std::uint32_t>& words) {
  std::array<std::uint64_t, 32> counts{};
  for (std::uint32_t word : words) {
    for (unsigned bit = 0; bit < 32; ++bit) counts[bit] += (word >> bit) & 1u;
  }
  return counts;
}

TEST(RandtestBitCounter, CountsEveryBitOfWholeBlocksAndOfTheRest) {
  // Below one block, around one, a number of blocks that is not a multiple of eight (eight words
  // side by side take eight blocks at a time), and past the width of the lanes the carries go
  // into.
  for (std::size_t size : {0, 1, 63, 64, 65, 64 * 9 + 1, 64 * 300 + 7}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint32_t> words = scrambledWords(size);
    BitTally tally;
    countBits(words, tally);
    EXPECT_EQ(tally.counts(), countsOneByOne(words));

    // The changes from each word to the next, over whole blocks after the first word.
    std::vector<std::uint32_t> changes;
    const std::size_t whole = size == 0 ? 0 : (size - 1) / BitCounter::kBlock * BitCounter::kBlock;
    for (std::size_t i = 1; i <= whole; ++i) changes.push_back(words[i] ^ words[i - 1]);
    BitCounter counter;
    if (whole > 0) counter.addChanges(words.data() + 1, whole);
    EXPECT_EQ(counter.counts(), countsOneByOne(changes));
  }
  // All ones: every digit of every place is carried.
  const std::vector<std::uint32_t> ones(64 * 17, 0xFFFFFFFFu);
  BitTally tally;
  countBits(ones, tally);
  EXPECT_EQ(tally.count(0), ones.size());
  EXPECT_EQ(tally.count(31), ones.size());
}

}  // namespace
}  // namespace randtest
