#include "tester.h"

#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <vector>

#include "fake_tester_host.h"
#include "scarce_memory_tests.h"

namespace randtest {
namespace {

// A pump that runs a script of handlers: `onPump` gets the number of the pump (from 1).
class ScriptedPump : public RunPump {
 public:
  ScriptedPump(std::function<void(int)> onPump, unsigned cycles = 1)
      : onPump_(std::move(onPump)), cycles_(cycles) {}
  void pump() override { onPump_(++pumps); }
  unsigned cyclesPerPump() const override { return cycles_; }
  int pumps = 0;

 private:
  std::function<void(int)> onPump_;
  unsigned cycles_;
};

struct TesterFixture : ::testing::Test {
  FakeTesterHost host;
  Tester tester{host, SideInputChoices{0x02, 0x00C41234}};
  TesterState& state = tester.state();

  void count(std::initializer_list<std::uint32_t> values) {
    for (std::uint32_t value : values) {
      state.currentValue = value;
      tester.accountValue();
    }
  }
  // Runs `index` until the handler of the pump numbered `stopAt` clears the flag.
  StepError runUntilPump(int index, int stopAt, unsigned cyclesPerPump = 1) {
    ScriptedPump pump([&](int n) { state.running = n < stopAt; }, cyclesPerPump);
    state.running = true;
    return tester.runGenerator(index, pump);
  }
};

using RandtestSeeding = TesterFixture;

TEST_F(RandtestSeeding, SeedIsTheMillisecondOfTheUtcDay) {
  struct Case {
    TimeOfDay time;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0},
      {{0, 0, 12, 345}, 12345},
      {{23, 59, 59, 999}, 86399999},
  };
  for (const Case& c : cases) {
    host.time = c.time;
    tester.seedFromClock();
    EXPECT_EQ(tester.random().RandomSeed, c.seed);
  }
}

TEST_F(RandtestSeeding, CreationDrawsCurrentThenInitialAndCountsNothing) {
  count({0xFFFFFFFFu});
  state.running = true;
  host.time = {0, 0, 0, 0};
  tester.initTester();
  EXPECT_EQ(state.currentValue, 0x00000808u);
  common::RandomSource expected(0x8088406u);  // the seed after the first word
  const std::uint32_t upper = expected.RandomBelow(65536u);
  EXPECT_EQ(state.initialValue, (upper << 16) + expected.RandomBelow(65536u));
  EXPECT_EQ(state.valueCount, 0u);
  EXPECT_EQ(state.bitCounts.count(0), 0u);
  EXPECT_EQ(state.maxCount(), 0u);
  EXPECT_FALSE(state.running);
  EXPECT_FALSE(state.plotEnabled);
}

using RandtestCounting = TesterFixture;

TEST_F(RandtestCounting, TalliesAndFiguresAfterFirstValues) {
  struct Case {
    std::vector<std::uint32_t> values;
    std::uint32_t bit0;
    std::uint32_t otherBits;
    std::uint32_t minCount, maxCount, averageCount, repeatCount;
  };
  const Case cases[] = {
      {{0xFFFFFFFFu}, 1, 1, 1, 1, 1, 0},
      {{0x00000000u}, 0, 0, 0, 0, 0, 1},
      {{0x00000001u, 0xFFFFFFFFu}, 2, 1, 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    tester.initTester();
    for (std::uint32_t value : c.values) count({value});
    EXPECT_EQ(state.valueCount, c.values.size());
    EXPECT_EQ(state.bitCounts.count(0), c.bit0);
    for (unsigned bit = 1; bit < 32; ++bit) EXPECT_EQ(state.bitCounts.count(bit), c.otherBits);
    EXPECT_EQ(state.minCount(), c.minCount);
    EXPECT_EQ(state.maxCount(), c.maxCount);
    EXPECT_EQ(state.averageCount(), c.averageCount);
    EXPECT_EQ(state.repeatCount, c.repeatCount);
  }
  const Figures figures = tester.makeFigures();
  EXPECT_EQ(figures.spreadText, "50");
  EXPECT_EQ(figures.maxPercent, 100);
  EXPECT_EQ(figures.minPercent, 50);
}

TEST_F(RandtestCounting, FiguresStayExactWhereThirtyTwoBitCountsWouldWrap) {
  struct Case {
    std::uint64_t tally;  // every tally before one value of 0 is counted
    std::uint64_t average;
  };
  const Case cases[] = {
      // Tallies past 2^31 and a sum past 2^32.
      {0x80000000u, 0x80000000u},
      // A sum past 2^64: the average is still the whole sum divided by 32.
      {0xFFFFFFFFFFFFFFE0u, 0xFFFFFFFFFFFFFFE0u},
  };
  for (const Case& c : cases) {
    for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, c.tally + (bit == 31 ? 31 : 0));
    count({0x00000000u});
    EXPECT_EQ(state.minCount(), c.tally);
    EXPECT_EQ(state.maxCount(), c.tally + 31);
    EXPECT_EQ(state.averageCount(), c.average);  // 31 over 32 tallies is not a whole 1
  }
  state.setBitCount(0, 0xFFFFFFFFFFFFFFFFu);
  count({0x00000000u});
  // (30 (2^64 - 32) + 2 (2^64 - 1)) / 32, rounded down.
  EXPECT_EQ(state.averageCount(), 0xFFFFFFFFFFFFFFE1u);
}

TEST_F(RandtestCounting, RunPastTwoTo32ValuesKeepsEveryFigureConsistent) {
  // Counts and tallies set just below where 32-bit counters wrapped, then a real run over it.
  constexpr std::uint64_t kStart = 0xFFFFFF00u;
  state.valueCount = kStart;
  for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, kStart / 2 - 40 + 3 * bit);
  std::uint64_t previousCount = state.valueCount;
  for (int pump = 0; pump < 4; ++pump) {
    runUntilPump(kGeneratorMain, 2, 200);  // 201 values a run
    EXPECT_GT(state.valueCount, previousCount);
    previousCount = state.valueCount;
    EXPECT_LE(state.minCount(), state.averageCount());
    EXPECT_LE(state.averageCount(), state.maxCount());
    EXPECT_GT(state.minCount(), kStart / 2 - 41);
    EXPECT_LT(state.maxCount(), kStart / 2 + 100 + 201 * 4);
    const Figures figures = tester.makeFigures();
    EXPECT_EQ(figures.countText, std::to_string(state.valueCount));
    EXPECT_EQ(figures.maxPercent, 50);
    EXPECT_EQ(figures.minPercent, 50);
  }
  EXPECT_EQ(state.valueCount, kStart + 4 * 201);  // past 2^32
}

TEST_F(RandtestCounting, TalliesStayExactPastTheWidthOfTheirLanes) {
  // Each lane is one byte wide; a thousand values must still come out exactly.
  std::array<std::uint32_t, 32> expected{};
  std::uint32_t value = 0x9E3779B9u;
  for (int i = 0; i < 1000; ++i) {
    value = value * 1664525u + 1013904223u;
    count({value});
    for (unsigned bit = 0; bit < 32; ++bit) expected[bit] += (value >> bit) & 1u;
    if (i == 254 || i == 300) {
      EXPECT_EQ(state.bitCounts.count(7), expected[7]);
    }
  }
  for (unsigned bit = 0; bit < 32; ++bit) EXPECT_EQ(state.bitCounts.count(bit), expected[bit]);
}

TEST_F(RandtestCounting, ClearEmptiesCountsButKeepsFiguresUntilTheNextValue) {
  count({0x00000001u, 0xFFFFFFFFu});
  const std::uint32_t current = state.currentValue;
  const std::uint32_t initial = state.initialValue;
  tester.clearCounts();
  EXPECT_EQ(state.valueCount, 0u);
  EXPECT_EQ(state.repeatCount, 0u);
  EXPECT_EQ(state.bitCounts.count(0), 0u);
  EXPECT_EQ(state.minCount(), 1u);
  EXPECT_EQ(state.maxCount(), 2u);
  EXPECT_EQ(state.averageCount(), 1u);
  EXPECT_EQ(state.currentValue, current);
  EXPECT_EQ(state.initialValue, initial);

  // Nothing counted: scale 0.01, so the spread is 100 times the gap and the bars stop at 100.
  const Figures figures = tester.makeFigures();
  EXPECT_EQ(figures.spreadText, "100");
  EXPECT_EQ(figures.maxPercent, 100);
  EXPECT_EQ(figures.minPercent, 100);

  count({0x00000003u});
  EXPECT_EQ(state.minCount(), 0u);
  EXPECT_EQ(state.maxCount(), 1u);
  EXPECT_EQ(state.averageCount(), 0u);
}

TEST_F(RandtestCounting, PlottingHandsEveryCountedValueToThePicture) {
  count({0x12345678u});
  EXPECT_TRUE(host.plotted.empty());
  state.plotEnabled = true;
  count({0x12345678u});
  ASSERT_EQ(host.plotted.size(), 1u);
  EXPECT_EQ(host.plotted[0].x, 0x34);
  EXPECT_EQ(host.plotted[0].y, 0x12);
}

TEST_F(RandtestCounting, ManualStepXorsADrawnWordIntoTheCurrentValue) {
  tester.random().RandomSeed = 0;
  state.currentValue = 0x0000FFFFu;
  tester.manualStep();
  EXPECT_EQ(state.currentValue, 0x0000F7F7u);  // 00000808 XOR 0000FFFF
  EXPECT_EQ(state.valueCount, 1u);
}

using RandtestRunning = TesterFixture;

TEST_F(RandtestRunning, StopInAPumpLetsExactlyOneMoreValueBeCounted) {
  for (unsigned cyclesPerPump : {1u, 255u, 1000u}) {
    tester.clearCounts();
    EXPECT_EQ(runUntilPump(kGenerator3, 3, cyclesPerPump), StepError::None);
    EXPECT_EQ(state.valueCount, 2 * cyclesPerPump + 1) << cyclesPerPump;
    EXPECT_FALSE(state.running);
  }
}

TEST_F(RandtestRunning, GroupedCyclesGiveWhatSingleCyclesGive) {
  // The same run once pumping before every cycle and once before every 300th, which is more
  // than one block of the counting lanes.
  for (int index = kGeneratorMain; index <= kGenerator4; ++index) {
    SCOPED_TRACE(index);
    std::array<TesterState, 2> results;
    std::array<std::uint64_t, 32> recounted{};
    for (int pass = 0; pass < 2; ++pass) {
      tester.initTester();
      tester.setNextSideWords(7, 0);
      state.currentValue = 0x12345678u;
      state.plotEnabled = index == kGenerator2;
      host.plotted.clear();
      const unsigned cyclesPerPump = pass == 0 ? 1u : 300u;
      ScriptedPump pump(
          [&](int n) {
            // Each pump but the first follows the count of the value now current.
            if (pass == 0 && n > 1) {
              for (unsigned bit = 0; bit < 32; ++bit) {
                recounted[bit] += (state.currentValue >> bit) & 1u;
              }
            }
            state.running = (n - 1) * cyclesPerPump + 1 < 901;
          },
          cyclesPerPump);
      state.running = true;
      ASSERT_EQ(tester.runGenerator(index, pump), StepError::None);
      results[pass] = state;
    }
    EXPECT_EQ(results[0].valueCount, 901u);
    EXPECT_EQ(results[1].valueCount, 901u);
    EXPECT_EQ(results[0].currentValue, results[1].currentValue);
    EXPECT_EQ(results[0].bitCounts.counts(), results[1].bitCounts.counts());
    EXPECT_EQ(results[0].minCount(), results[1].minCount());
    EXPECT_EQ(results[0].maxCount(), results[1].maxCount());
    EXPECT_EQ(results[0].averageCount(), results[1].averageCount());
    // The last value is counted after the last pump.
    for (unsigned bit = 0; bit < 32; ++bit) {
      recounted[bit] += (results[0].currentValue >> bit) & 1u;
    }
    EXPECT_EQ(results[0].bitCounts.counts(), recounted);
  }
}

TEST_F(RandtestRunning, Generators1And3StartByAddingTheTickCount) {
  struct Case {
    int index;
    bool addsTicks;
  };
  const Case cases[] = {{kGeneratorMain, false},
                        {kGenerator1, true},
                        {kGenerator2, false},
                        {kGenerator3, true},
                        {kGenerator4, false}};
  host.ticks = 1000;
  for (const Case& c : cases) {
    tester.random().RandomSeed = 0x3039;
    tester.setNextSideWords(5, 7);
    state.currentValue = 0x12345677u;
    const std::uint32_t start = c.addsTicks ? 0x12345677u + 1000u : 0x12345677u;
    FakeTesterHost stepHost;
    Tester expected(stepHost, SideInputChoices{0x02, 0x00C41234});
    expected.random().RandomSeed = 0x3039;
    expected.state().currentValue = start;
    expected.state().carriedWord = 0x00C41234;
    expected.stepGenerator(c.index, {5, 7, 0x02});

    state.carriedWord = 0xDEADBEEFu;  // every run starts it afresh
    runUntilPump(c.index, 1);
    EXPECT_EQ(state.currentValue, expected.state().currentValue) << c.index;
    EXPECT_EQ(state.carriedWord, expected.state().carriedWord) << c.index;
  }
}

TEST_F(RandtestRunning, Generator4RunsExactlyAsGenerator2) {
  std::array<std::uint32_t, 2> values{};
  for (int pass = 0; pass < 2; ++pass) {
    state.currentValue = 0xCAFEF00Du;
    tester.setNextSideWords(3, 9);
    runUntilPump(pass == 0 ? kGenerator2 : kGenerator4, 50);
    values[pass] = state.currentValue;
  }
  EXPECT_EQ(values[0], values[1]);
}

TEST_F(RandtestRunning, SideWordBIsThePreviousWordOrThePlottedColour) {
  // After one cycle of Generator 2 the next cycle's sideWordB is that cycle's working word, or
  // the colour word of the point it plotted.
  for (bool plot : {false, true}) {
    state.currentValue = 0x12345678u;
    state.plotEnabled = plot;
    tester.setNextSideWords(5, 0);
    runUntilPump(kGenerator2, 1);
    const std::uint32_t first = state.currentValue;
    const SideInputs next = tester.nextSideInputs();
    EXPECT_EQ(next.sideWordA, 6u);
    EXPECT_EQ(next.sideWordB, plot ? scatterPointOf(first).colourWord() : first ^ 0x12345678u);
    EXPECT_EQ(next.sideFlags, 0x02);
  }
}

TEST_F(RandtestRunning, HandlersInAPumpChangeWhatTheRunContinuesFrom) {
  std::uint32_t expectedAfterManualStep = 0;
  std::uint64_t countAfterClear = 1;
  ScriptedPump pump([&](int n) {
    if (n == 2) {
      tester.manualStep();
      expectedAfterManualStep =
          stepGenerator3(state.currentValue, state.carriedWord, tester.nextSideInputs()).value;
    }
    if (n == 3) {
      EXPECT_EQ(state.currentValue, expectedAfterManualStep);
      tester.clearCounts();
      countAfterClear = state.valueCount;
    }
    state.running = n < 4;
  });
  state.currentValue = 0x12345678u;
  state.running = true;
  tester.runGenerator(kGenerator3, pump);
  EXPECT_EQ(countAfterClear, 0u);
  EXPECT_EQ(state.valueCount, 2u);  // the cycles after the third pump and after the fourth
}

TEST_F(RandtestRunning, FailedGenerator1StepCountsNothingAndLeavesTheRunFlagSet) {
  for (unsigned cyclesPerPump : {1u, 255u, 1000u}) {
    tester.initTester();
    host.ticks = 0;
    state.currentValue = 0x12345678u;
    // The third pump's handler leaves a current value of 0, from which the step must fail.
    ScriptedPump pump(
        [&](int n) {
          if (n == 3) state.currentValue = 0;
        },
        cyclesPerPump);
    state.running = true;
    EXPECT_EQ(tester.runGenerator(kGenerator1, pump), StepError::DivisionByZero);
    EXPECT_EQ(state.currentValue, 0u);
    EXPECT_EQ(state.valueCount, 2 * cyclesPerPump);
    EXPECT_EQ(state.repeatCount, 0u);
    EXPECT_TRUE(state.running);
  }
}

// A picture that has room for `pointsLeft` more points, then throws as a failed copy would.
class ScarcePictureHost : public FakeTesterHost {
 public:
  void plotValues(std::span<const std::uint32_t> values) override {
    if (pointsLeft < values.size()) throw std::bad_alloc();
    pointsLeft -= values.size();
  }
  std::size_t pointsLeft = SIZE_MAX;
};

// Memory that runs out in a run, in the tests' counting (on a worker or on the run's thread) or
// in the picture, ends the run with std::bad_alloc; the figures then hold exactly the values
// produced before, each counted once, and the tester goes on from there.
TEST(RandtestScarceMemory, ARunThatRunsOutOfMemoryKeepsEveryValueItProduced) {
  struct Case {
    const char* where;
    bool plot;
    std::uint64_t valuesLeft;
    std::size_t pointsLeft;
  };
  const Case cases[] = {
      {"counting", false, (std::uint64_t{1} << 20) + 5, SIZE_MAX},
      {"picture", true, UINT64_MAX, 600000},
  };
  const SideInputChoices choices{0x02, 0x00C41234};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ScarceMemoryTest::haveEnough();
    ScarcePictureHost host;
    Tester tester(host, choices, kScarceMemoryTests);
    tester.initTesterWithSeed(0xC0FFEE);
    TesterState& state = tester.state();
    state.plotEnabled = c.plot;
    ScarceMemoryTest::valuesLeft = c.valuesLeft;
    host.pointsLeft = c.pointsLeft;
    ScriptedPump pump([](int) {}, 8192);
    state.running = true;
    EXPECT_THROW(tester.runGenerator(kGeneratorMain, pump), std::bad_alloc);
    ScarceMemoryTest::haveEnough();
    host.pointsLeft = SIZE_MAX;

    // The same values counted without running out.
    FakeTesterHost referenceHost;
    Tester reference(referenceHost, choices, kScarceMemoryTests);
    reference.initTesterWithSeed(0xC0FFEE);
    reference.startRun(kGeneratorMain);
    const auto expectSameFigures = [&] {
      const auto& counting = static_cast<const ValueCountingTest&>(tester.sequenceTally().test(0));
      EXPECT_EQ(counting.count(), state.valueCount);
      EXPECT_EQ(state.currentValue, reference.state().currentValue);
      EXPECT_EQ(state.repeatCount, reference.state().repeatCount);
      EXPECT_EQ(state.bitCounts.counts(), reference.state().bitCounts.counts());
    };
    ASSERT_GT(state.valueCount, 100000u);
    reference.runCyclesCounted(kGeneratorMain, static_cast<unsigned>(state.valueCount));
    expectSameFigures();
    tester.runCyclesCounted(kGeneratorMain, 300000);
    reference.runCyclesCounted(kGeneratorMain, 300000);
    expectSameFigures();
  }
}

}  // namespace
}  // namespace randtest
