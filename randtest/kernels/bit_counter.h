#pragma once
// Per-bit counts of the ones in many 32-bit words, 64 words at a time: the words go four side by
// side into vectors that a tree of carry-save adders sums bit by bit (each bit of `ones_` to
// `eights_` holds one binary digit of the count at that place), so that only the sixteens reach
// the byte lanes of BitTally. A small part of the work of adding each word to the lanes. Where
// the processor has AVX2, eight words go side by side and only the sixty-fours reach the lanes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bit_counter_avx2.h"
#include "bit_tally.h"

namespace randtest {

class BitCounter {
 public:
  static constexpr std::size_t kBlock = 64;

  // Counts the bits of `count` words, a multiple of kBlock.
  void add(const std::uint32_t* words, std::size_t count);
  // Counts the bits that change from each word to the next: those of words[i - 1] ^ words[i]
  // for i below `count`, a multiple of kBlock. words[-1] is read.
  void addChanges(const std::uint32_t* words, std::size_t count);
  std::array<std::uint64_t, 32> counts() const;

 private:
  // Four words side by side; the compiler turns operations on them into vector instructions
  // where the machine has them.
  using Words = std::uint32_t __attribute__((vector_size(16)));
  void addWords(const std::uint32_t* words, std::size_t count, bool changes);
  template <class Load>
  void addVectors(std::size_t count, Load load);

  // The digits of eight lanes from the ones to the thirty-twos; four words side by side use the
  // first four lanes up to the eights, and their sixteens go to `sixteens_`. Eight words side by
  // side use them all, and their sixty-fours go to `sixtyFours_`.
  alignas(32) LaneDigits digits_ = {};
  BitTally sixteens_;  // each word of each vector of sixteens, counting sixteen
  BitTally sixtyFours_;
};

// Adds the bits of every word of `words` to `tally`.
void countBits(std::span<const std::uint32_t> words, BitTally& tally);

}  // namespace randtest
