#pragma once
// Orders: the order of size of five successive values, in blocks of five (120 orders, each as
// likely as the others); Pearson's chi-square of the 120 counts has 119 degrees of freedom.

#include <array>
#include <cstdint>

#include "battery_test.h"

namespace randtest {

class OrdersTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "orders";
  static constexpr const char* kName = "Orders";
  static constexpr std::uint64_t kMinValues = 6000;

  void add(std::span<const std::uint32_t> values) override;
  void clear() override { *this = OrdersTest(); }
  std::optional<double> statistic() const override;
  double degreesOfFreedom() const override { return 119; }

 private:
  std::uint64_t valueCount_ = 0;
  // The values of the block of five not yet complete.
  std::uint32_t pending_[5] = {};
  unsigned pendingCount_ = 0;
  std::array<std::uint64_t, 120> orders_{};
};

}  // namespace randtest
