#pragma once
// For tests: a list of two tests to put in place of the battery's, one that counts the values
// it is given and one that runs out of memory when told to, on whichever thread counts it.

#include <atomic>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>

#include "test_list.h"

namespace randtest {

class ValueCountingTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "counted";
  static constexpr const char* kName = "Counted";
  static constexpr std::uint64_t kMinValues = 1;

  void add(std::span<const std::uint32_t> values) override { count_ += values.size(); }
  void clear() override { count_ = 0; }
  std::optional<double> statistic() const override { return std::nullopt; }
  double degreesOfFreedom() const override { return 1; }
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

class ScarceMemoryTest : public BatteryTest {
 public:
  static constexpr const char* kKey = "scarce";
  static constexpr const char* kName = "Scarce";
  static constexpr std::uint64_t kMinValues = 1;

  // The values it counts before its counting throws std::bad_alloc, once: the shortage then
  // passes. Its statistic throws while `statisticFails`, and making one while `makingFails`.
  static constexpr std::uint64_t kPlenty = std::numeric_limits<std::uint64_t>::max();
  static inline std::atomic<std::uint64_t> valuesLeft{kPlenty};
  static inline std::atomic<bool> statisticFails{false};
  static inline std::atomic<bool> makingFails{false};
  static void haveEnough() {
    valuesLeft = kPlenty;
    statisticFails = false;
    makingFails = false;
  }

  ScarceMemoryTest() {
    if (makingFails) throw std::bad_alloc();
  }
  void add(std::span<const std::uint32_t> values) override {
    std::uint64_t left = valuesLeft.load();
    for (;;) {
      const bool enough = left >= values.size();
      const std::uint64_t after = enough ? left - values.size() : kPlenty;
      if (!valuesLeft.compare_exchange_weak(left, after)) continue;
      if (!enough) throw std::bad_alloc();
      return;
    }
  }
  void clear() override {}
  std::optional<double> statistic() const override {
    if (statisticFails) throw std::bad_alloc();
    return std::nullopt;
  }
  double degreesOfFreedom() const override { return 1; }
};

inline const TestEntry kScarceMemoryTests[] = {
    entryOf<ValueCountingTest>("counts the values", 0),
    entryOf<ScarceMemoryTest>("runs out of memory when told to", 0),
};

}  // namespace randtest
