#pragma once
// The rank over GF(2) of square binary matrices, and the chances of each rank for a matrix of
// independent uniform bits.

#include <array>
#include <cstdint>

namespace randtest {

// The rank of a 32 x 32 matrix, one row in each word (bit j of row i is the entry (i, j)).
// `rows` is worked on in place.
unsigned binaryRank32(std::uint32_t* rows);
// The rank of a 64 x 64 matrix, one row in each word.
unsigned binaryRank64(std::uint64_t* rows);
// The rank of a 256 x 256 matrix, one row in four words, the first word holding columns 0-63.
unsigned binaryRank256(std::uint64_t* rows);

// The chance that an n x n matrix of independent uniform bits has rank n, n - 1, and at most
// n - 2 (Kolchin, Random Graphs, 1999, ch. 3; NIST SP 800-22 rev. 1a, section 3.5):
//   P(rank r) = 2^(r (2n - r) - n^2) prod_{i<r} (1 - 2^(i-n))^2 / (1 - 2^(i-r)).
std::array<double, 3> rankClassProbabilities(unsigned n);

// The class of rank `rank` of an n x n matrix: 0 for full rank, 1 for n - 1, 2 below.
inline unsigned rankClassOf(unsigned rank, unsigned n) {
  return rank >= n ? 0 : rank + 1 == n ? 1 : 2;
}

}  // namespace randtest
