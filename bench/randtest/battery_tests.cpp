// Values per second that each test of the battery counts on one core, from values in memory
// (a good generator's, so that every branch sees what a run sees), and the time its statistic
// takes at a display tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "birthday_spacings.h"
#include "bit_rank.h"
#include "middle_triples.h"
#include "nibble_repeats.h"
#include "ones_windows.h"
#include "orders_test.h"
#include "repeat_gaps.h"
#include "transitions_test.h"
#include "weight_words.h"
#include "word_rank.h"
#include "word_serial_test.h"

namespace {

// 16 MiB of values: more than the caches hold, as a run's blocks are.
const std::vector<std::uint32_t>& goodValues() {
  static const std::vector<std::uint32_t> values = [] {
    std::vector<std::uint32_t> filled(std::size_t{1} << 22);
    std::uint64_t state = 12345;
    for (auto& value : filled) {
      std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      value = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    return filled;
  }();
  return values;
}

// In blocks of 64 Ki values, as the run hands them over.
template <class Test>
void Counting(benchmark::State& state) {
  const auto& values = goodValues();
  constexpr std::size_t kBlock = 1 << 16;
  Test test;
  for (auto _ : state) {
    for (std::size_t start = 0; start < values.size(); start += kBlock) {
      test.add(std::span(values).subspan(start, kBlock));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

template <class Test>
void Statistic(benchmark::State& state) {
  Test test;
  test.add(goodValues());
  for (auto _ : state) benchmark::DoNotOptimize(test.statistic());
}

}  // namespace

#define KIT_BATTERY_BENCH(Test)                                               \
  BENCHMARK_TEMPLATE(Counting, randtest::Test)->Unit(benchmark::kMillisecond); \
  BENCHMARK_TEMPLATE(Statistic, randtest::Test)->Unit(benchmark::kMicrosecond)

KIT_BATTERY_BENCH(TransitionsTest);
KIT_BATTERY_BENCH(HighTriplesTest);
KIT_BATTERY_BENCH(LowTriplesTest);
KIT_BATTERY_BENCH(OnesTest);
KIT_BATTERY_BENCH(OrdersTest);
KIT_BATTERY_BENCH(Rank32Test);
KIT_BATTERY_BENCH(Rank256Test);
KIT_BATTERY_BENCH(BitRankTest);
KIT_BATTERY_BENCH(TriplesBits4To15Test);
KIT_BATTERY_BENCH(TriplesBits16To27Test);
KIT_BATTERY_BENCH(WeightWordsTest);
KIT_BATTERY_BENCH(GapsHighTest);
KIT_BATTERY_BENCH(GapsLowTest);
KIT_BATTERY_BENCH(OnesWindowsTest);
KIT_BATTERY_BENCH(BirthdaySpacingsTest);
KIT_BATTERY_BENCH(NibbleRepeatsTest);

BENCHMARK_MAIN();
