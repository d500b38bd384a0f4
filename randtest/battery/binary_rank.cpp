#include "binary_rank.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace randtest {
namespace {

// Several matrices side by side, one in each lane, each row reduced against the rows kept
// before it: a kept row is marked by its lowest bit, which no row kept after it has, so one pass
// over the kept rows in order reduces a new row to 0 exactly when it depends on them. No step
// branches on a bit, and the lanes fill a vector register.
template <class Word, unsigned kSize, unsigned kLanes>
[[gnu::always_inline]] inline void ranksInLanes(const Word* rows, unsigned* ranks) {
  alignas(64) Word kept[kSize][kLanes];
  alignas(64) Word marks[kSize][kLanes];
  for (unsigned row = 0; row < kSize; ++row) {
    alignas(64) Word reduced[kLanes];
    for (unsigned lane = 0; lane < kLanes; ++lane) reduced[lane] = rows[row * kLanes + lane];
    for (unsigned earlier = 0; earlier < row; ++earlier) {
      for (unsigned lane = 0; lane < kLanes; ++lane) {
        const Word hit = (reduced[lane] & marks[earlier][lane]) != 0 ? ~Word{0} : Word{0};
        reduced[lane] ^= kept[earlier][lane] & hit;
      }
    }
    for (unsigned lane = 0; lane < kLanes; ++lane) {
      kept[row][lane] = reduced[lane];
      marks[row][lane] = reduced[lane] & (Word{0} - reduced[lane]);
    }
  }
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    unsigned rank = 0;
    for (unsigned row = 0; row < kSize; ++row) rank += kept[row][lane] != 0;
    ranks[lane] = rank;
  }
}

struct Row256 {
  std::uint64_t words[4];
};

// `other` added into `row` when `when` holds, without a branch that a random matrix would
// mispredict half the time.
inline void xorIntoWhen(bool when, Row256& row, const Row256& other) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(when);
  for (unsigned w = 0; w < 4; ++w) row.words[w] ^= other.words[w] & mask;
}

// Gaussian elimination eight columns at a time (the method of four Russians: Bard, Algebraic
// Cryptanalysis, 2009, ch. 9): the pivots of eight columns are found and reduced among
// themselves, and each row below is then cleared of all eight at once with two rows from tables
// of the sums of the pivots, indexed by the row's eight bits.
[[gnu::always_inline]] inline unsigned rank256(Row256* rows) {
  constexpr unsigned kSize = 256;
  alignas(32) Row256 table[32];
  unsigned rank = 0;
  for (unsigned first = 0; first < kSize && rank < kSize; first += 8) {
    const unsigned word = first / 64;
    const unsigned shift = first % 64;
    auto slice = [&](const Row256& row) {
      return static_cast<unsigned>(row.words[word] >> shift) & 0xFF;
    };
    unsigned found = 0;          // pivots of this block, in rows rank .. rank + found - 1
    unsigned pivotBits[8] = {};  // the column of each within the block, as a bit
    // Each eight bits as reduced by the pivots so far.
    alignas(32) std::uint8_t reduced[256];
    for (unsigned bits = 0; bits < 256; ++bits) reduced[bits] = static_cast<std::uint8_t>(bits);
    int rowOfColumn[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (unsigned column = 0; column < 8 && rank + found < kSize; ++column) {
      const unsigned bit = 1u << column;
      unsigned pivot = rank + found;
      for (; pivot < kSize; ++pivot) {
        if (reduced[slice(rows[pivot])] & bit) break;
      }
      if (pivot == kSize) continue;
      Row256& fresh = rows[rank + found];
      std::swap(rows[pivot], fresh);
      for (unsigned j = 0; j < found; ++j) {
        xorIntoWhen((slice(fresh) & pivotBits[j]) != 0, fresh, rows[rank + j]);
      }
      for (unsigned j = 0; j < found; ++j) {
        xorIntoWhen((slice(rows[rank + j]) & bit) != 0, rows[rank + j], fresh);
      }
      const auto pivotSlice = static_cast<std::uint8_t>(slice(fresh));
      const auto columnBit = static_cast<std::uint8_t>(bit);
      for (unsigned bits = 0; bits < 256; ++bits) {
        reduced[bits] ^= (reduced[bits] & columnBit) != 0 ? pivotSlice : std::uint8_t{0};
      }
      rowOfColumn[column] = static_cast<int>(rank + found);
      pivotBits[found++] = bit;
    }
    if (found == 0) continue;
    // Two tables of the 16 sums of four pivots each (a sum over the set bits splits into the
    // lower four and the upper four): 32 rows to make instead of 256, for one more xor per row.
    // Doubling: the sums with a column's pivot are the sums without it, plus that pivot.
    for (unsigned half = 0; half < 2; ++half) {
      Row256* sums = table + 16 * half;
      sums[0] = Row256{};
      for (unsigned column = 0; column < 4; ++column) {
        const int pivotRow = rowOfColumn[4 * half + column];
        const Row256 pivot = pivotRow >= 0 ? rows[pivotRow] : Row256{};
        const unsigned step = 1u << column;
        for (unsigned bits = 0; bits < step; ++bits) {
          for (unsigned w = 0; w < 4; ++w) sums[bits + step].words[w] = sums[bits].words[w] ^ pivot.words[w];
        }
      }
    }
    rank += found;
    for (unsigned row = rank; row < kSize; ++row) {
      const unsigned bits = slice(rows[row]);
      const Row256& low = table[bits & 15];
      const Row256& high = table[16 + (bits >> 4)];
      for (unsigned w = 0; w < 4; ++w) rows[row].words[w] ^= low.words[w] ^ high.words[w];
    }
  }
  return rank;
}

}  // namespace

[[gnu::target_clones("avx512f", "avx2", "default")]] void binaryRanks32(
    const std::uint32_t* rows, unsigned* ranks) {
  ranksInLanes<std::uint32_t, 32, kRank32Lanes>(rows, ranks);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void binaryRanks64(
    const std::uint64_t* rows, unsigned* ranks) {
  ranksInLanes<std::uint64_t, 64, kRank64Lanes>(rows, ranks);
}

[[gnu::target_clones("avx2", "default")]] unsigned binaryRank256(const std::uint64_t* rows) {
  alignas(32) Row256 matrix[256];
  std::memcpy(matrix, rows, sizeof matrix);
  return rank256(matrix);
}

namespace {

long double rankProbability(unsigned n, unsigned r) {
  long double logProduct = 0;
  for (unsigned i = 0; i < r; ++i) {
    const long double rowTerm = -std::expm1(std::log(2.0L) * (static_cast<long double>(i) - n));
    const long double rankTerm =
        -std::expm1(std::log(2.0L) * (static_cast<long double>(i) - static_cast<long double>(r)));
    logProduct += 2 * std::log(rowTerm) - std::log(rankTerm);
  }
  const long double exponent =
      static_cast<long double>(r) * (2.0L * n - r) - static_cast<long double>(n) * n;
  return std::exp(exponent * std::log(2.0L) + logProduct);
}

}  // namespace

std::array<double, 3> rankClassProbabilities(unsigned n) {
  const long double full = rankProbability(n, n);
  const long double minusOne = rankProbability(n, n - 1);
  return {static_cast<double>(full), static_cast<double>(minusOne),
          static_cast<double>(1 - full - minusOne)};
}

double deepRankChance(unsigned n) {
  // Each rank further down is less likely by about 2^-(2 (n - r) + 1): the first terms are all
  // that a long double holds.
  long double sum = 0;
  for (unsigned r = n - kDeepDeficiency + 1; r-- > 0 && r + 16 > n - kDeepDeficiency;) {
    sum += rankProbability(n, r);
  }
  return static_cast<double>(sum);
}

}  // namespace randtest
