#pragma once
// BitCounter's carry-save adding with eight words side by side, for processors with AVX2 (ask
// `haveAvx2` first).

#include <cstddef>
#include <cstdint>

namespace randtest {

// The binary digits of the counts of eight lanes: ones, twos, fours and eights.
using LaneDigits = std::uint32_t[4][8];

// Adds `count` words (a multiple of 128) to `digits`, or with `changes` the bits that change
// from each word to the next (words[-1] is read), and writes the sixteens carried out of the
// eights, count / 16 words, to `sixteens`.
void addBitsAvx2(const std::uint32_t* words, std::size_t count, bool changes, LaneDigits& digits,
                 std::uint32_t* sixteens);

}  // namespace randtest
