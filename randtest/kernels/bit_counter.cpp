#include "bit_counter.h"

#include <algorithm>
#include <cstring>

#include "processor_features.h"

namespace randtest {
namespace {

// Adds a, b and c bit by bit: `high` gets the carries, `low` the sums.
template <class Words>
void carrySave(Words& high, Words& low, Words a, Words b, Words c) {
  const Words u = a ^ b;
  high = (a & b) | (u & c);
  low = u ^ c;
}

}  // namespace

template <class Load>
void BitCounter::addVectors(std::size_t count, Load load) {
  Words ones, twos, fours, eights;
  std::memcpy(&ones, digits_[0], sizeof ones);
  std::memcpy(&twos, digits_[1], sizeof twos);
  std::memcpy(&fours, digits_[2], sizeof fours);
  std::memcpy(&eights, digits_[3], sizeof eights);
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
  std::memcpy(digits_[0], &ones, sizeof ones);
  std::memcpy(digits_[1], &twos, sizeof twos);
  std::memcpy(digits_[2], &fours, sizeof fours);
  std::memcpy(digits_[3], &eights, sizeof eights);
}

void BitCounter::add(const std::uint32_t* words, std::size_t count) {
  addWords(words, count, false);
}

void BitCounter::addChanges(const std::uint32_t* words, std::size_t count) {
  addWords(words, count, true);
}

// With AVX2, eight blocks at a time eight words side by side, a piece at a time so that the
// sixty-fours they carry fit on the stack; the rest four side by side.
void BitCounter::addWords(const std::uint32_t* words, std::size_t count, bool changes) {
  if (haveAvx2()) {
    constexpr std::size_t kPiece = 8192;
    std::uint32_t sixtyFours[kPiece / 64];
    const std::size_t eightBlocks = count / (8 * kBlock) * (8 * kBlock);
    for (std::size_t done = 0; done < eightBlocks; done += kPiece) {
      const std::size_t piece = std::min(kPiece, eightBlocks - done);
      addBitsAvx2(words + done, piece, changes, digits_, sixtyFours);
      for (std::size_t i = 0; i < piece / 64; ++i) sixtyFours_.add(sixtyFours[i]);
    }
    words += eightBlocks;
    count -= eightBlocks;
  }
  if (!changes) {
    addVectors(count, [words](std::size_t at) {
      Words loaded;
      std::memcpy(&loaded, words + at, sizeof loaded);
      return loaded;
    });
    return;
  }
  addVectors(count, [words](std::size_t at) {
    Words loaded, before;
    std::memcpy(&loaded, words + at, sizeof loaded);
    std::memcpy(&before, words + at - 1, sizeof before);
    return loaded ^ before;
  });
}

std::array<std::uint64_t, 32> BitCounter::counts() const {
  std::array<std::uint64_t, 32> counts{};
  for (unsigned bit = 0; bit < 32; ++bit) {
    auto digit = [this, bit](unsigned place) {
      std::uint64_t sum = 0;
      for (std::uint32_t lane : digits_[place]) sum += (lane >> bit) & 1u;
      return sum;
    };
    counts[bit] = 64 * sixtyFours_.count(bit) + 32 * digit(5) +
                  16 * (sixteens_.count(bit) + digit(4)) + 8 * digit(3) + 4 * digit(2) +
                  2 * digit(1) + digit(0);
  }
  return counts;
}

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
