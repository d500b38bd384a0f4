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

TEST(RandtestBinaryRank, RanksAgreeWithAnIndependentReduction) {
  testing::SplitMix source(1);
  for (unsigned trial = 0; trial < 40; ++trial) {
    // Some matrices with rows copied or summed from others, so that low ranks occur.
    const unsigned copies = trial % 5;
    std::vector<std::uint32_t> rows32(32);
    std::vector<std::uint64_t> rows64(64);
    std::vector<std::uint64_t> rows256(256 * 4);
    for (auto& row : rows32) row = source();
    for (auto& row : rows64) row = source.next64();
    for (auto& word : rows256) word = source.next64();
    for (unsigned copy = 0; copy < copies * 3; ++copy) {
      rows32[copy] = rows32[copy + 10] ^ rows32[copy + 20];
      rows64[copy] = rows64[copy + 30];
      for (unsigned w = 0; w < 4; ++w) rows256[copy * 4 + w] = rows256[(copy + 100) * 4 + w];
    }
    std::vector<std::vector<std::uint64_t>> as32, as64, as256;
    for (auto row : rows32) as32.push_back({row});
    for (auto row : rows64) as64.push_back({row});
    for (unsigned r = 0; r < 256; ++r) as256.emplace_back(&rows256[r * 4], &rows256[r * 4 + 4]);
    EXPECT_EQ(binaryRank32(rows32.data()), rankByBasis(as32));
    EXPECT_EQ(binaryRank64(rows64.data()), rankByBasis(as64));
    EXPECT_EQ(binaryRank256(rows256.data()), rankByBasis(as256));
  }
}

TEST(RandtestBinaryRank, RanksOfPlainMatrices) {
  std::vector<std::uint64_t> identity(64), zeros(64, 0), ones(64, ~std::uint64_t{0});
  for (unsigned row = 0; row < 64; ++row) identity[row] = std::uint64_t{1} << row;
  EXPECT_EQ(binaryRank64(identity.data()), 64u);
  EXPECT_EQ(binaryRank64(zeros.data()), 0u);
  EXPECT_EQ(binaryRank64(ones.data()), 1u);
  std::vector<std::uint64_t> lowerTriangle(256 * 4, 0);  // row r has bits 0..r: full rank
  for (unsigned row = 0; row < 256; ++row) {
    for (unsigned column = 0; column <= row; ++column) {
      lowerTriangle[row * 4 + column / 64] |= std::uint64_t{1} << (column % 64);
    }
  }
  EXPECT_EQ(binaryRank256(lowerTriangle.data()), 256u);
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

TEST(RandtestBinaryRank, TransposeMovesEachBitAcrossTheDiagonal) {
  testing::SplitMix source(3);
  std::uint32_t rows[32];
  std::uint32_t original[32];
  for (auto& row : original) row = source();
  std::copy(std::begin(original), std::end(original), rows);
  transposeBits32(rows);
  for (unsigned i = 0; i < 32; ++i) {
    for (unsigned j = 0; j < 32; ++j) {
      ASSERT_EQ((rows[i] >> j) & 1, (original[j] >> i) & 1) << i << "," << j;
    }
  }
}

}  // namespace
}  // namespace randtest
