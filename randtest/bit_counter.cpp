/*
 * Counts, for each of the 32 bit positions, how many words have that bit set, by adding whole
 * vectors of words as binary digits. The running counts are spread over the ones, twos, fours and
 * eights, and each block of 16 vectors carries its sixteens into an ordinary tally. counts() joins
 * these digits at any time without changing them, and countBits() adds the words left over after
 * the last whole block one by one.
 */
#include "bit_counter.h"

#include <cstring>

namespace randtest {
namespace {

// Adds a, b and c bit by bit: `high` gets the carries, `low` the sums.
template <class Words>
void carrySave(Words& high, Words& low, Words a, Words b, Words c) {
  // Bits 1, 1, 1 give high 1 and low 1, which is 3. The inputs are copies, so a caller may pass
  // the same variable as an input and as `low`.
  const Words u = a ^ b;
  high = (a & b) | (u & c);
  low = u ^ c;
}

}  // namespace

// `count` must be a multiple of kBlock, since a block is loaded whole. The digits carry over from
// one call to the next.
template <class Load>
void BitCounter::addVectors(std::size_t count, Load load) {
  Words ones = ones_, twos = twos_, fours = fours_, eights = eights_;
  // Adds eight vectors to the ones, twos and fours, and returns the eights they carry.
  auto addEight = [&](const Words* v) {
    Words twosA, twosB, foursA, foursB, carried;
    carrySave(twosA, ones, ones, v[0], v[1]);
    carrySave(twosB, ones, ones, v[2], v[3]);
    carrySave(foursA, twos, twos, twosA, twosB);
    carrySave(twosA, ones, ones, v[4], v[5]);
    carrySave(twosB, ones, ones, v[6], v[7]);
    carrySave(foursB, twos, twos, twosA, twosB);
    carrySave(carried, fours, fours, foursA, foursB);
    return carried;
  };
  for (std::size_t block = 0; block < count; block += kBlock) {
    Words v[16];
    for (unsigned i = 0; i < 16; ++i) v[i] = load(block + 4 * i);
    const Words eightsA = addEight(v);
    const Words eightsB = addEight(v + 8);
    Words sixteens;
    carrySave(sixteens, eights, eights, eightsA, eightsB);
    for (unsigned lane = 0; lane < 4; ++lane) sixteens_.add(sixteens[lane]);
  }
  ones_ = ones;
  twos_ = twos;
  fours_ = fours;
  eights_ = eights;
}

void BitCounter::add(const std::uint32_t* words, std::size_t count) {
  addVectors(count, [words](std::size_t at) {
    Words loaded;
    std::memcpy(&loaded, words + at, sizeof loaded);
    return loaded;
  });
}

// A set bit in the xor marks a change from the word before. The word at words[-1] is read, so the
// caller must have one there.
void BitCounter::addChanges(const std::uint32_t* words, std::size_t count) {
  addVectors(count, [words](std::size_t at) {
    Words loaded, before;
    std::memcpy(&loaded, words + at, sizeof loaded);
    std::memcpy(&before, words + at - 1, sizeof before);
    return loaded ^ before;
  });
}

// The four lanes count separately and are summed here: two sixteens, one in the ones and one in
// the fours make 32 + 1 + 4 = 37.
std::array<std::uint64_t, 32> BitCounter::counts() const {
  std::array<std::uint64_t, 32> counts = sixteens_.counts();
  for (unsigned bit = 0; bit < 32; ++bit) {
    auto digit = [bit](const Words& words) {
      std::uint64_t sum = 0;
      for (unsigned lane = 0; lane < 4; ++lane) sum += (words[lane] >> bit) & 1u;
      return sum;
    };
    counts[bit] = 16 * counts[bit] + digit(ones_) + 2 * digit(twos_) + 4 * digit(fours_) +
                  8 * digit(eights_);
  }
  return counts;
}

// With 64 words to a block, 200 words give 192 to the counter and 8 to the lanes.
void countBits(std::span<const std::uint32_t> words, BitTally& tally) {
  const std::size_t whole = words.size() / BitCounter::kBlock * BitCounter::kBlock;
  BitCounter counter;
  counter.add(words.data(), whole);
  // The rest is fewer than kBlock words, well within what the lanes hold.
  BitTally::Lanes lanes{};
  for (std::size_t i = whole; i < words.size(); ++i) BitTally::addTo(lanes, words[i]);
  tally.merge(lanes);
  tally.addCounts(counter.counts());
}

}  // namespace randtest
