/*
 * Tallies the stream's blocks of five the same however calls cut it: a block left open is finished
 * first, whole blocks are counted in bulk, and up to four values wait in pending_.
 */
#include "orders_test.h"

#include "order_counting.h"
#include "sequence_tests.h"

namespace randtest {

// In blocks of five that run on from the last call.
void OrdersTest::add(std::span<const std::uint32_t> values) {
  valueCount_ += values.size();
  std::size_t next = 0;
  while (pendingCount_ != 0 && next < values.size()) {
    pending_[pendingCount_] = values[next++];
    if (++pendingCount_ == 5) {
      ++orders_[orderIndexOf(pending_)];
      pendingCount_ = 0;
    }
  }
  // With 2 pending and 14 new values, 3 close the block, 10 of the remaining 11 are counted here
  // and 1 waits.
  const std::size_t whole = (values.size() - next) / 5 * 5;
  countOrders(values.subspan(next, whole), orders_.data());
  next += whole;
  for (; next < values.size(); ++next) pending_[pendingCount_++] = values[next];
}

std::optional<double> OrdersTest::statistic() const {
  // 6000 values make 1200 blocks, so each of the 120 orders expects ten.
  if (valueCount_ < kMinValues) return std::nullopt;
  return equalCellsStatistic(orders_);
}

}  // namespace randtest
