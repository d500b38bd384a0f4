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
// branches on a bit, and the lanes fill a vector register. Four rows are reduced at once
// against the rows kept before all four, so that four chains of steps, each waiting on its own
// last step, share the processor; then each against those of the four before it.
template <class Word, unsigned kSize, unsigned kLanes, unsigned kAtOnce>
[[gnu::always_inline]] inline void ranksInLanes(const Word* rows, unsigned* ranks) {
  static_assert(kSize % kAtOnce == 0);
  alignas(64) Word kept[kSize][kLanes];
  alignas(64) Word marks[kSize][kLanes];
  auto reduce = [&](Word (&reduced)[kLanes], unsigned earlier) {
    for (unsigned lane = 0; lane < kLanes; ++lane) {
      const Word hit = (reduced[lane] & marks[earlier][lane]) != 0 ? ~Word{0} : Word{0};
      reduced[lane] ^= kept[earlier][lane] & hit;
    }
  };
  for (unsigned first = 0; first < kSize; first += kAtOnce) {
    alignas(64) Word reduced[kAtOnce][kLanes];
    for (unsigned r = 0; r < kAtOnce; ++r) {
      for (unsigned lane = 0; lane < kLanes; ++lane) {
        reduced[r][lane] = rows[(first + r) * kLanes + lane];
      }
    }
    for (unsigned earlier = 0; earlier < first; ++earlier) {
#pragma GCC unroll 8
      for (unsigned r = 0; r < kAtOnce; ++r) reduce(reduced[r], earlier);
    }
    for (unsigned r = 0; r < kAtOnce; ++r) {
      for (unsigned earlier = first; earlier < first + r; ++earlier) reduce(reduced[r], earlier);
      for (unsigned lane = 0; lane < kLanes; ++lane) {
        kept[first + r][lane] = reduced[r][lane];
        marks[first + r][lane] = reduced[r][lane] & (Word{0} - reduced[r][lane]);
      }
    }
  }
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    unsigned rank = 0;
    for (unsigned row = 0; row < kSize; ++row) rank += kept[row][lane] != 0;
    ranks[lane] = rank;
  }
}

// The same for the eight matrices of 32 x 32, each row of all eight one vector of eight
// words, and four rows reduced at once.
using Lanes32 = std::uint32_t __attribute__((vector_size(32)));
static_assert(kRank32Lanes * sizeof(std::uint32_t) == sizeof(Lanes32));

[[gnu::always_inline]] inline void ranks32InLanes(const std::uint32_t* rows, unsigned* ranks) {
  constexpr unsigned kSize = 32;
  constexpr unsigned kAtOnce = 4;
  Lanes32 kept[kSize];
  Lanes32 marks[kSize];
  auto reduce = [&](Lanes32& reduced, unsigned earlier) {
    const auto hit = reinterpret_cast<Lanes32>((reduced & marks[earlier]) != 0);
    reduced ^= kept[earlier] & hit;
  };
  for (unsigned first = 0; first < kSize; first += kAtOnce) {
    Lanes32 reduced[kAtOnce];
    std::memcpy(reduced, rows + first * kRank32Lanes, sizeof reduced);
    for (unsigned earlier = 0; earlier < first; ++earlier) {
#pragma GCC unroll 4
      for (unsigned r = 0; r < kAtOnce; ++r) reduce(reduced[r], earlier);
    }
    for (unsigned r = 0; r < kAtOnce; ++r) {
      for (unsigned earlier = first; earlier < first + r; ++earlier) reduce(reduced[r], earlier);
      kept[first + r] = reduced[r];
      marks[first + r] = reduced[r] & (Lanes32{} - reduced[r]);
    }
  }
  for (unsigned lane = 0; lane < kRank32Lanes; ++lane) {
    unsigned rank = 0;
    for (unsigned row = 0; row < kSize; ++row) rank += kept[row][lane] != 0;
    ranks[lane] = rank;
  }
}

// A row of 256 bits as one vector of four words, the first holding columns 0-63, so that the
// sum of two rows is one vector operation.
using Row256 = std::uint64_t __attribute__((vector_size(32)));

// Sixteen sums of 16 bits, one for each choice of four columns.
using Sums = std::uint16_t __attribute__((vector_size(32)));
inline constexpr Sums kChoices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Gaussian elimination eight columns at a time (the method of four Russians: Bard, Algebraic
// Cryptanalysis, 2009, ch. 9). The pivots of eight columns are found on the rows' eight bits of
// those columns alone, a byte of the row as it lies in memory: the rows are taken in turn, each
// one's bits reduced by the pivots found so far, which are kept reduced among themselves, until
// eight pivots are found or the rows end; a row whose bits remain becomes a pivot at its lowest
// remaining bit. What the pivots add for each choice of the lower four and of the upper four
// columns is kept as a sum of the rows they came from, so that a step costs a few operations
// on 16 bits. Only then are whole rows summed: the sums of the pivots' rows as they were found,
// four at a time, make two tables of the 16 rows that clear each choice, and each row below is
// cleared of all eight columns at once with one row from each table, indexed by its eight bits.
static_assert(std::endian::native == std::endian::little,
              "a row's bytes hold its columns in order");
[[gnu::always_inline]] inline unsigned rank256(Row256* rows) {
  constexpr unsigned kSize = 256;
  alignas(32) Row256 table[32];
  unsigned rank = 0;
  for (unsigned first = 0; first < kSize && rank < kSize; first += 8) {
    // A row's eight bits of these columns, read as a byte of the row where it lies in memory.
    const unsigned byte = first / 8;
    auto strip = [&](unsigned row) {
      return reinterpret_cast<const unsigned char*>(&rows[row])[byte];
    };
    // The pivots of this block are rows rank .. rank + found - 1 as they were found, reduced
    // among themselves: each has a column of its own and none of the others'. A row's bits at
    // the pivots' columns say which pivots clear it; what they add, their eight bits and
    // (above them, bit 8 + i for row rank + i) the rows they sum, is kept for each choice of the
    // lower four and of the upper four columns. A column without a pivot adds nothing.
    unsigned found = 0;
    Sums lowSums = {};
    Sums highSums = {};
    for (unsigned row = rank; row < kSize && found < 8; ++row) {
      const unsigned bits = strip(row);
      unsigned reduced = bits ^ lowSums[bits & 15] ^ highSums[bits >> 4];
      if ((reduced & 0xFF) == 0) continue;
      const unsigned place = rank + found;
      std::swap(rows[row], rows[place]);
      // The new pivot, at its lowest bit, is added into every pivot with a bit in its column,
      // which changes a sum where its choice has an odd number of those, and into the sums
      // that choose its column.
      const auto column = static_cast<unsigned>(std::countr_zero(reduced));
      reduced ^= 1u << (8 + found);
      // A choice's bit for the column; shifted by 15, none, in the other table.
      const unsigned lowChoice = column < 4 ? column : 15;
      const unsigned highChoice = column >= 4 ? column - 4 : 15;
      const auto add = static_cast<std::uint16_t>(reduced);
      const Sums lowFlip = ((lowSums >> column) ^ (kChoices >> lowChoice)) & 1;
      const Sums highFlip = ((highSums >> column) ^ (kChoices >> highChoice)) & 1;
      lowSums ^= (Sums{} - lowFlip) & add;
      highSums ^= (Sums{} - highFlip) & add;
      ++found;
    }
    if (found == 0) continue;
    // The sums of the pivots' rows as they were found, of the first four and of the last four
    // (doubling: the sums with a row are the sums without it, plus that row), and from them
    // the rows that clear each choice of the lower and of the upper four columns.
    Row256 firstSums[16];
    Row256 lastSums[16];
    firstSums[0] = Row256{};
    lastSums[0] = Row256{};
    for (unsigned i = 0; i < 4; ++i) {
      const Row256 first4 = i < found ? rows[rank + i] : Row256{};
      const Row256 last4 = i + 4 < found ? rows[rank + i + 4] : Row256{};
      const unsigned step = 1u << i;
      for (unsigned bits = 0; bits < step; ++bits) {
        firstSums[bits + step] = firstSums[bits] ^ first4;
        lastSums[bits + step] = lastSums[bits] ^ last4;
      }
    }
    for (unsigned bits = 0; bits < 16; ++bits) {
      table[bits] = firstSums[(lowSums[bits] >> 8) & 15] ^ lastSums[lowSums[bits] >> 12];
      table[16 + bits] = firstSums[(highSums[bits] >> 8) & 15] ^ lastSums[highSums[bits] >> 12];
    }
    rank += found;
#pragma GCC unroll 2
    for (unsigned row = rank; row < kSize; ++row) {
      const unsigned bits = strip(row);
      rows[row] ^= table[bits & 15] ^ table[16 + (bits >> 4)];
    }
  }
  return rank;
}

}  // namespace

[[gnu::target_clones("avx512f", "avx2", "default")]] void binaryRanks32(
    const std::uint32_t* rows, unsigned* ranks) {
  ranks32InLanes(rows, ranks);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void binaryRanks64(
    const std::uint64_t* rows, unsigned* ranks) {
  ranksInLanes<std::uint64_t, 64, kRank64Lanes, 4>(rows, ranks);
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
