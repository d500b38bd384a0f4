#pragma once
// The rank over GF(2) of square binary matrices, and the chances of each rank for a matrix of
// independent uniform bits.

#include <array>
#include <cstddef>
#include <cstdint>

namespace randtest {

// The ranks of eight 32 x 32 matrices at once, one row in each word (bit j of row i is the
// entry (i, j)): `rows` holds the first rows of all eight, then their second rows, and so on.
inline constexpr unsigned kRank32Lanes = 8;
void binaryRanks32(const std::uint32_t* rows, unsigned* ranks);
// The ranks of 32 matrices of 64 x 64 at once, laid out in the same way: 64 rows of 32 words.
inline constexpr unsigned kRank64Lanes = 32;
void binaryRanks64(const std::uint64_t* rows, unsigned* ranks);
// The rank of a 256 x 256 matrix, one row in four words, the first word holding columns 0-63.
unsigned binaryRank256(const std::uint64_t* rows);

// The chance that an n x n matrix of independent uniform bits has rank n, n - 1, and at most
// n - 2 (Kolchin, Random Graphs, 1999, ch. 3; NIST SP 800-22 rev. 1a, section 3.5):
//   P(rank r) = 2^(r (2n - r) - n^2) prod_{i<r} (1 - 2^(i-n))^2 / (1 - 2^(i-r)).
std::array<double, 3> rankClassProbabilities(unsigned n);

// A matrix this many ranks short of full, or more, is deep: independent uniform bits give one in
// 2 * 10^10, whatever n (4.884e-11 for n of 32 and more), while a generator whose values are a
// linear map of fewer bits of state than the matrix has rows gives nothing else.
inline constexpr unsigned kDeepDeficiency = 6;
// The chance of a deep n x n matrix: the sum of P(rank r) for r up to n - kDeepDeficiency.
double deepRankChance(unsigned n);

// The class of rank `rank` of an n x n matrix: 0 for full rank, 1 for n - 1, 2 below.
inline unsigned rankClassOf(unsigned rank, unsigned n) {
  return rank >= n ? 0 : rank + 1 == n ? 1 : 2;
}

}  // namespace randtest
