#include "order_counting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "processor_features.h"

namespace randtest {
namespace {

using Orders = std::array<std::uint64_t, 120>;

// Five values on both sides of the top bit, where a signed comparison would order them wrongly.
constexpr std::array<std::uint32_t, 5> kEdgeValues = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

TEST(RandtestOrderCounting, EveryOrderOfFiveValuesHasItsOwnCell) {
  SCOPED_TRACE(haveAvx2() ? "with AVX2" : "without AVX2");
  std::array<std::uint32_t, 5> block = kEdgeValues;
  std::vector<std::uint32_t> values;
  do {
    values.insert(values.end(), block.begin(), block.end());
  } while (std::next_permutation(block.begin(), block.end()));
  Orders orders{};
  countOrders(values, orders.data());
  EXPECT_EQ(std::count(orders.begin(), orders.end(), 1u), 120);
}

// Blocks with equal values, taken eight at a time (where the processor has AVX2) or one by one,
// fall in the same cells, whatever the number of blocks.
TEST(RandtestOrderCounting, EightBlocksAtATimeCountWhatOneByOneCounts) {
  SCOPED_TRACE(haveAvx2() ? "with AVX2" : "without AVX2: both ways are one by one");
  std::vector<std::uint32_t> values;
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 5 * 203; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    values.push_back(kEdgeValues[x % 5]);  // ties in most blocks
  }
  for (std::size_t blocks : {0, 1, 7, 8, 9, 16, 41, 203}) {
    SCOPED_TRACE(testing::Message() << blocks << " blocks");
    const std::span<const std::uint32_t> part(values.data(), blocks * 5);
    Orders fast{}, slow{};
    countOrders(part, fast.data());
    countOrdersOneByOne(part, slow.data());
    EXPECT_EQ(fast, slow);
  }
}

}  // namespace
}  // namespace randtest
