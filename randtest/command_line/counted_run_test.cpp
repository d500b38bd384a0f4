/*
 * Holds the block-wise counted run against the pump-driven run of the window, and checks how a run
 * ends and how its report reads. Both kinds of run use the same tester, seeded again before each,
 * so equal figures mean that the grouping into blocks changes nothing.
 */
#include "counted_run.h"

#include <gtest/gtest.h>

#include "fake_tester_host.h"

namespace randtest {
namespace {

// A pump that handles no event and stops the run at its `stopAt`-th call, grouping cycles as the
// window's pump does.
class QuietPump : public RunPump {
 public:
  // The pump shares the tester's state by reference, because clearing `running` there is how it
  // ends the run.
  QuietPump(TesterState& state, int stopAt) : state_(state), stopAt_(stopAt) {}
  // With stopAt 300, calls 1 to 299 leave `running` true and call 300 clears it.
  void pump() override { state_.running = ++pumps_ < stopAt_; }
  unsigned cyclesPerPump() const override { return 8192; }

 private:
  TesterState& state_;
  int stopAt_;
  int pumps_ = 0;
};

// `host` is declared before `tester` because members are built in that order and the tester is
// constructed with the host.
struct RandtestCountedRun : ::testing::Test {
  FakeTesterHost host;
  Tester tester{host, SideInputChoices{0x02, 0x00C41234}};
  volatile std::sig_atomic_t stop = 0;
  RandtestCountedRun() { host.ticks = 1234; }
};

TEST_F(RandtestCountedRun, CountsWhatTheWindowsRunCountsWithNoEventBetween) {
  // 300 pumps of 8192 cycles and the one cycle after the stop: past two blocks of the counted
  // run, and not a whole number of them.
  constexpr std::uint64_t kValues = 299 * 8192 + 1;
  for (int index : {kGeneratorMain, kGenerator1, kGenerator2, kGenerator3, kGenerator4}) {
    SCOPED_TRACE(index);
    tester.initTesterWithSeed(0xC0FFEE);
    tester.state().running = true;
    QuietPump pump(tester.state(), 300);
    ASSERT_EQ(tester.runGenerator(index, pump), StepError::None);
    // A copy, since the tester is seeded again and overwritten below; `run` can be a reference
    // because it is read at once.
    const TesterState window = tester.state();
    // Makes sure that both runs are compared at the same length: 299 * 8192 + 1 = 2449409 values,
    // which the counted run takes as two blocks of 1048576 and one of 352257.
    ASSERT_EQ(window.valueCount, kValues);

    tester.initTesterWithSeed(0xC0FFEE);
    const CountedRunEnd end = runCounted(tester, index, kValues, stop);
    EXPECT_EQ(end.error, StepError::None);
    EXPECT_FALSE(end.stopped);
    const TesterState& run = tester.state();
    EXPECT_EQ(run.valueCount, kValues);
    EXPECT_EQ(run.currentValue, window.currentValue);
    EXPECT_EQ(run.repeatCount, window.repeatCount);
    EXPECT_EQ(run.bitCounts.counts(), window.bitCounts.counts());
  }
}

TEST_F(RandtestCountedRun, EndsAtAStopOrAFailedStep) {
  tester.initTesterWithSeed(1);
  stop = 1;
  // With no count, the flag is the only thing that ends this run; it is read before the first
  // block, so nothing is counted.
  CountedRunEnd end = runCounted(tester, kGenerator3, std::nullopt, stop);
  EXPECT_TRUE(end.stopped);
  EXPECT_EQ(tester.state().valueCount, 0u);

  stop = 0;
  // A count of 0 is a count already reached, not a missing one, so the run ends without being
  // reported as stopped.
  end = runCounted(tester, kGenerator3, 0, stop);
  EXPECT_FALSE(end.stopped);
  EXPECT_EQ(tester.state().valueCount, 0u);

  // Generator 1 cannot step from 0; the tick count added at the start of the run is 0 here.
  host.ticks = 0;
  tester.state().currentValue = 0;
  end = runCounted(tester, kGenerator1, 5000, stop);
  EXPECT_EQ(end.error, StepError::DivisionByZero);
  EXPECT_EQ(tester.state().valueCount, 0u);
}

TEST_F(RandtestCountedRun, ReportHasOneLinePerFigure) {
  TesterState state;
  state.valueCount = 2000;
  state.repeatCount = 3;
  // Bits 0 and 31 get figures of their own to show the order of the tallies. They also set the
  // maximum and minimum, while the average stays (30 * 1000 + 1100 + 900) / 32 = 1000.
  for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, 1000);
  state.setBitCount(0, 1100);
  state.setBitCount(31, 900);
  state.markCounted();
  RandomnessReport report;
  report.bits = TailProbability{0.123456789012345678, 0.876543210987654321};
  // Weak is passed separately and must be the verdict printed. The p-value is rounded to 17
  // digits, and the empty `sequence` adds no lines.
  EXPECT_EQ(formatRunReport(state, report, Verdict::Weak),
            "count: 2000\n"
            "tallies: 1100 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 "
            "1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 "
            "1000 900\n"
            "zeros: 3\n"
            "min: 900\n"
            "average: 1000\n"
            "max: 1100\n"
            "p-bits: 0.12345678901234568\n"
            "p-zeros: n/a\n"
            "verdict: weak\n");

  report.bits.reset();
  report.zeros = 1e-300;
  const std::string text = formatRunReport(state, report, Verdict::TooFewValues);
  EXPECT_NE(text.find("\np-bits: n/a\np-zeros: 1e-300\nverdict: n/a\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace randtest
