#include "binary_rank.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace randtest {
namespace {

// Gaussian elimination, column by column: a pivot row with the column's bit is moved up to the
// rows already reduced, and taken out of every row below that has the bit. The rows below are
// cleared without a branch on their bit, which a random matrix would mispredict half the time.
template <class Word, std::size_t kWords>
[[gnu::always_inline]] inline unsigned eliminate(Word* rows, unsigned n) {
  constexpr unsigned kBits = sizeof(Word) * 8;
  unsigned rank = 0;
  for (unsigned column = 0; column < n && rank < n; ++column) {
    const std::size_t word = column / kBits;
    const unsigned shift = column % kBits;
    unsigned pivot = rank;
    while (pivot < n && ((rows[pivot * kWords + word] >> shift) & 1) == 0) ++pivot;
    if (pivot == n) continue;
    if (pivot != rank) {
      for (std::size_t w = 0; w < kWords; ++w) {
        std::swap(rows[pivot * kWords + w], rows[rank * kWords + w]);
      }
    }
    const Word* top = rows + rank * kWords;
    for (unsigned row = rank + 1; row < n; ++row) {
      Word* below = rows + row * kWords;
      const Word mask = static_cast<Word>(0) - ((below[word] >> shift) & 1);
      for (std::size_t w = 0; w < kWords; ++w) below[w] ^= top[w] & mask;
    }
    ++rank;
  }
  return rank;
}

}  // namespace

unsigned binaryRank32(std::uint32_t* rows) {
  return eliminate<std::uint32_t, 1>(rows, 32);
}

unsigned binaryRank64(std::uint64_t* rows) {
  return eliminate<std::uint64_t, 1>(rows, 64);
}

// The rows of 256 bits are one AVX2 register each: compiled twice, chosen at load time by the
// processor.
[[gnu::target_clones("avx2", "default")]] unsigned binaryRank256(std::uint64_t* rows) {
  return eliminate<std::uint64_t, 4>(rows, 256);
}

std::array<double, 3> rankClassProbabilities(unsigned n) {
  auto rankProbability = [n](unsigned r) {
    long double logProduct = 0;
    for (unsigned i = 0; i < r; ++i) {
      const long double rowTerm = -std::expm1(std::log(2.0L) * (static_cast<long double>(i) - n));
      const long double rankTerm =
          -std::expm1(std::log(2.0L) * (static_cast<long double>(i) - static_cast<long double>(r)));
      logProduct += 2 * std::log(rowTerm) - std::log(rankTerm);
    }
    const long double exponent = static_cast<long double>(r) * (2.0L * n - r) -
                                 static_cast<long double>(n) * n;
    return std::exp(exponent * std::log(2.0L) + logProduct);
  };
  const long double full = rankProbability(n);
  const long double minusOne = rankProbability(n - 1);
  return {static_cast<double>(full), static_cast<double>(minusOne),
          static_cast<double>(1 - full - minusOne)};
}

}  // namespace randtest
