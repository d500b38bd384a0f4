#include "transitions_test.h"

#include "randomness_verdict.h"

namespace randtest {

void TransitionsTest::add(std::span<const std::uint32_t> values) {
  if (values.empty()) return;
  // The first value changes from the last one of the call before; the others from values of
  // this call.
  if (valueCount_ > 0) slow_.add(values[0] ^ previous_);
  const std::size_t whole = (values.size() - 1) / BitCounter::kBlock * BitCounter::kBlock;
  fast_.addChanges(values.data() + 1, whole);
  for (std::size_t flip = 1 + whole; flip < values.size(); ++flip) {
    slow_.add(values[flip] ^ values[flip - 1]);
  }
  previous_ = values.back();
  valueCount_ += values.size();
}

std::optional<double> TransitionsTest::statistic() const {
  if (valueCount_ < kMinValues) return std::nullopt;
  std::array<std::uint64_t, 32> changes = fast_.counts();
  for (unsigned bit = 0; bit < 32; ++bit) changes[bit] += slow_.count(bit);
  return bitBalanceStatistic(changes, valueCount_ - 1);
}

}  // namespace randtest
