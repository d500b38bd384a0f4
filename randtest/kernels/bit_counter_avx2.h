#pragma once
// BitCounter's carry-save adding with eight words side by side, for processors with AVX2 (ask
// `haveAvx2` first).

#include <cstddef>
#include <cstdint>

namespace randtest {

// The binary digits of the counts of eight lanes: ones, twos, fours, eights, sixteens and
// thirty-twos.
using LaneDigits = std::uint32_t[6][8];

// Adds `count` words (a multiple of 512) to `digits`, or with `changes` the bits that change
// from each word to the next (words[-1] is read), and writes the sixty-fours carried out of the
// thirty-twos, count / 64 words, to `sixtyFours`.
void addBitsAvx2(const std::uint32_t* words, std::size_t count, bool changes, LaneDigits& digits,
                 std::uint32_t* sixtyFours);

}  // namespace randtest
