#include "binary_rank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bit_rank.h"
#include "cell_statistics.h"
#include "test_generators.h"

namespace randtest {
namespace {

// The rank by another method: each row reduced against a basis kept by leading bit.
unsigned rankByBasis(const std::vector<std::vector<std::uint64_t>>& rows) {
  std::vector<std::vector<std::uint64_t>> basis;  // each with a distinct highest bit
  auto highestBit = [](const std::vector<std::uint64_t>& row) {
    for (std::size_t word = row.size(); word-- > 0;) {
      if (row[word] != 0) return static_cast<int>(word * 64 + 63 - std::countl_zero(row[word]));
    }
    return -1;
  };
  for (auto row : rows) {
    for (bool reduced = true; reduced;) {
      reduced = false;
      const int top = highestBit(row);
      if (top < 0) break;
      for (const auto& kept : basis) {
        if (highestBit(kept) == top) {
          for (std::size_t w = 0; w < row.size(); ++w) row[w] ^= kept[w];
          reduced = true;
          break;
        }
      }
      if (!reduced) basis.push_back(row);
    }
  }
  return static_cast<unsigned>(basis.size());
}

// Matrices with some rows copied or summed from others, so that low ranks occur: `copies` of
// the rows depend on the rest.
template <class Word>
std::vector<std::vector<Word>> someMatrices(unsigned count, unsigned rows, unsigned words,
                                            testing::SplitMix& source) {
  std::vector<std::vector<Word>> matrices(count, std::vector<Word>(rows * words));
  for (unsigned m = 0; m < count; ++m) {
    auto& matrix = matrices[m];
    for (auto& word : matrix) word = static_cast<Word>(source.next64());
    const unsigned copies = (m % 5) * 3 + (m % 7 == 6 ? rows / 2 : 0);
    for (unsigned copy = 0; copy < copies && copy + 2 < rows; ++copy) {
      for (unsigned w = 0; w < words; ++w) {
        matrix[copy * words + w] = matrix[(rows - 1 - copy) * words + w] ^
                                   matrix[(rows - 2 - copy) * words + w];
      }
    }
  }
  return matrices;
}

template <class Word>
unsigned rankOf(const std::vector<Word>& matrix, unsigned rows) {
  const unsigned words = static_cast<unsigned>(matrix.size() / rows);
  std::vector<std::vector<std::uint64_t>> asRows;
  for (unsigned r = 0; r < rows; ++r) {
    asRows.emplace_back(matrix.begin() + r * words, matrix.begin() + (r + 1) * words);
  }
  return rankByBasis(asRows);
}

TEST(RandtestBinaryRank, RanksAgreeWithAnIndependentReduction) {
  testing::SplitMix source(1);
  for (unsigned trial = 0; trial < 4; ++trial) {
    const auto of32 = someMatrices<std::uint32_t>(kRank32Lanes, 32, 1, source);
    std::vector<std::uint32_t> sideBySide32(32 * kRank32Lanes);
    for (unsigned m = 0; m < kRank32Lanes; ++m) {
      for (unsigned r = 0; r < 32; ++r) sideBySide32[r * kRank32Lanes + m] = of32[m][r];
    }
    unsigned ranks32[kRank32Lanes];
    binaryRanks32(sideBySide32.data(), ranks32);
    for (unsigned m = 0; m < kRank32Lanes; ++m) EXPECT_EQ(ranks32[m], rankOf(of32[m], 32));

    const auto of64 = someMatrices<std::uint64_t>(kRank64Lanes, 64, 1, source);
    std::vector<std::uint64_t> sideBySide64(64 * kRank64Lanes);
    for (unsigned m = 0; m < kRank64Lanes; ++m) {
      for (unsigned r = 0; r < 64; ++r) sideBySide64[r * kRank64Lanes + m] = of64[m][r];
    }
    unsigned ranks64[kRank64Lanes];
    binaryRanks64(sideBySide64.data(), ranks64);
    for (unsigned m = 0; m < kRank64Lanes; ++m) EXPECT_EQ(ranks64[m], rankOf(of64[m], 64));

    for (const auto& matrix : someMatrices<std::uint64_t>(8, 256, 4, source)) {
      EXPECT_EQ(binaryRank256(matrix.data()), rankOf(matrix, 256));
    }
  }
}

TEST(RandtestBinaryRank, RanksOfPlainMatrices) {
  // 32 lanes of 64 x 64: the identity, zeros, all ones, and one row doubled, then the same
  // again.
  std::vector<std::uint64_t> rows(64 * kRank64Lanes, 0);
  for (unsigned r = 0; r < 64; ++r) {
    for (unsigned lane = 0; lane < kRank64Lanes; lane += 4) {
      rows[r * kRank64Lanes + lane] = std::uint64_t{1} << r;
      rows[r * kRank64Lanes + lane + 2] = ~std::uint64_t{0};
      rows[r * kRank64Lanes + lane + 3] = std::uint64_t{1} << (r == 63 ? 0 : r);
    }
  }
  unsigned ranks[kRank64Lanes];
  binaryRanks64(rows.data(), ranks);
  for (unsigned lane = 0; lane < kRank64Lanes; lane += 4) {
    EXPECT_EQ(ranks[lane], 64u);
    EXPECT_EQ(ranks[lane + 1], 0u);
    EXPECT_EQ(ranks[lane + 2], 1u);
    EXPECT_EQ(ranks[lane + 3], 63u);
  }
  std::vector<std::uint64_t> lowerTriangle(256 * 4, 0);  // row r has bits 0..r: full rank
  for (unsigned row = 0; row < 256; ++row) {
    for (unsigned column = 0; column <= row; ++column) {
      lowerTriangle[row * 4 + column / 64] |= std::uint64_t{1} << (column % 64);
    }
  }
  EXPECT_EQ(binaryRank256(lowerTriangle.data()), 256u);
  std::vector<std::uint64_t> sameRows(256 * 4, 0x5555555555555555ull);
  EXPECT_EQ(binaryRank256(sameRows.data()), 1u);
}

// Matrices whose columns depend on each other, so that a group of eight columns the 256-bit
// reduction takes at once has fewer than eight pivots, or none, while rows remain.
TEST(RandtestBinaryRank, RanksWithDependentColumnsAgreeWithAnIndependentReduction) {
  struct Case {
    const char* name;
    std::uint64_t keep[4];  // the columns left random, the others cleared
    unsigned copyFrom, copyTo;  // then column copyTo set to column copyFrom, where they differ
  };
  const Case cases[] = {
      {"columns 8-15 zero", {~0xFF00ull, ~0ull, ~0ull, ~0ull}, 0, 0},
      {"columns 128-255 zero", {~0ull, ~0ull, 0, 0}, 0, 0},
      {"every other column zero", {0x5555555555555555ull, 0x5555555555555555ull,
                                   0x5555555555555555ull, 0x5555555555555555ull}, 0, 0},
      {"column 5 a copy of column 3", {~0ull, ~0ull, ~0ull, ~0ull}, 3, 5},
      {"column 200 a copy of column 9", {~0ull, ~0ull, ~0ull, ~0ull}, 9, 200},
      {"only the last column", {0, 0, 0, 1ull << 63}, 0, 0},
  };
  testing::SplitMix source(4);
  for (const Case& c : cases) {
    for (auto matrix : someMatrices<std::uint64_t>(3, 256, 4, source)) {
      for (unsigned row = 0; row < 256; ++row) {
        std::uint64_t* words = matrix.data() + row * 4;
        for (unsigned w = 0; w < 4; ++w) words[w] &= c.keep[w];
        if (c.copyFrom != c.copyTo) {
          const std::uint64_t bit = (words[c.copyFrom / 64] >> (c.copyFrom % 64)) & 1;
          words[c.copyTo / 64] &= ~(std::uint64_t{1} << (c.copyTo % 64));
          words[c.copyTo / 64] |= bit << (c.copyTo % 64);
        }
      }
      EXPECT_EQ(binaryRank256(matrix.data()), rankOf(matrix, 256)) << c.name;
    }
  }
}

TEST(RandtestBinaryRank, ClassChancesMatchAnIndependentComputation) {
  // From the product formula in 30-digit arithmetic (mpmath), summed directly.
  struct Case {
    unsigned n;
    std::array<double, 3> chances;
  };
  const Case cases[] = {
      {32, {0.288788095153841139, 0.577576190173204843, 0.133635714672954018}},
      {64, {0.288788095086602421, 0.577576190173204843, 0.133635714740192736}},
      {256, {0.288788095086602421, 0.577576190173204843, 0.133635714740192736}},
  };
  for (const Case& c : cases) {
    const auto chances = rankClassProbabilities(c.n);
    for (unsigned k = 0; k < 3; ++k) EXPECT_NEAR(chances[k], c.chances[k], 1e-14) << c.n;
  }
}

TEST(RandtestBinaryRank, DeepMatricesAreAsRareAsTheExactSumSays) {
  // The sum of P(rank r) over r <= n - 6, in exact rational arithmetic by a separate program.
  const std::pair<unsigned, double> cases[] = {
      {32, 4.884133324106011e-11}, {64, 4.884133394619942e-11}, {256, 4.884133394619942e-11}};
  for (const auto& [n, chance] : cases) EXPECT_NEAR(deepRankChance(n) / chance, 1, 1e-12) << n;
}

TEST(RandtestBinaryRank, ExactTailsOfThreeCellsMatchAFullEnumeration) {
  // Every outcome of the multinomial enumerated by a separate program, in double precision:
  // upper = P(statistic > observed) + P(observed) / 2, lower the rest.
  const std::array<double, 3> chances = rankClassProbabilities(64);
  struct Case {
    std::array<std::uint64_t, 3> counts;
    double upper;
    double lower;
  };
  const Case cases[] = {
      {{18, 37, 9}, 0.992041716349216, 0.00795828365082016},  // the expected counts
      {{19, 37, 8}, 0.975937045129488, 0.0240629548705489},
      {{30, 30, 4}, 0.00434469663515616, 0.995655303364881},  // with ties,
      {{10, 20, 34}, 4.51207050862577e-14, 0.999999999999992},
      {{0, 0, 64}, 5.72812668936932e-57, 1.0},  // every matrix short: a linear generator
      {{37, 74, 17}, 0.995860214185808, 0.00413978581420259},
  };
  for (const Case& c : cases) {
    const ExactTails tails = threeCellTails(c.counts, chances);
    EXPECT_NEAR(tails.upper / c.upper, 1, 1e-8) << c.counts[0] << " " << c.counts[1];
    EXPECT_NEAR(tails.lower, c.lower, 1e-9) << c.counts[0] << " " << c.counts[1];
  }
}

TEST(RandtestBinaryRank, TransposeGathersEachBitOfSixtyFourValues) {
  testing::SplitMix source(3);
  std::vector<std::vector<std::uint32_t>> cases;
  cases.push_back(valuesOf(source, 64));
  cases.push_back(std::vector<std::uint32_t>(64, ~0u));
  std::vector<std::uint32_t> diagonal(64);  // value k has bit k % 32 only
  for (unsigned k = 0; k < 64; ++k) diagonal[k] = 1u << (k % 32);
  cases.push_back(diagonal);
  for (const auto& values : cases) {
    std::uint64_t rows[32];
    transposeBits64(values.data(), rows);
    for (unsigned b = 0; b < 32; ++b) {
      for (unsigned k = 0; k < 64; ++k) {
        ASSERT_EQ((rows[b] >> k) & 1, (values[k] >> b) & 1) << "bit " << b << " of value " << k;
      }
    }
  }
}

}  // namespace
}  // namespace randtest
