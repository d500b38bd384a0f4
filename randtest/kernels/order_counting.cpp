/*
 * Splits the blocks of five between the eight-at-a-time AVX2 loop and a plain loop, both adding to
 * the same cells.
 */
#include "order_counting.h"

#include "order_counting_avx2.h"
#include "processor_features.h"

namespace randtest {

void countOrdersOneByOne(std::span<const std::uint32_t> values, std::uint64_t* orders) {
  for (std::size_t next = 0; next + 5 <= values.size(); next += 5) {
    const std::uint32_t block[5] = {values[next], values[next + 1], values[next + 2],
                                    values[next + 3], values[next + 4]};
    ++orders[orderIndexOf(block)];
  }
}

void countOrders(std::span<const std::uint32_t> values, std::uint64_t* orders) {
  std::size_t vectorValues = 0;
  if (haveAvx2()) {
    // Rounds down to whole groups of eight: 1015 values are 203 blocks, of which 200 go to the
    // vectors and 3 remain.
    const std::size_t blocks = values.size() / 5 / 8 * 8;
    countOrdersAvx2(values.data(), blocks, orders);
    vectorValues = blocks * 5;
  }
  countOrdersOneByOne(values.subspan(vectorValues), orders);
}

}  // namespace randtest
