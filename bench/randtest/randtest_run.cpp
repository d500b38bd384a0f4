// Counted values per second of "Generator Main" and "Generator 3" runs: through the real window
// (offscreen, both timers running, the bar chart and the verdict line on, with the scatter
// picture off and on), through the run loop without a window, as a plain loop of single steps
// and counts, as the stream of values for test batteries (written into a sink that drops them)
// and as the run of `randtest --run`; the values per second of the battery's tests alone (on one
// thread, and spread over threads as a run spreads them); the bytes per second of `randtest
// --run -` reading a pipe; and the time the verdict of a display tick takes.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "counted_run.h"
#include "fake_tester_host.h"
#include "tester_window.h"
#include "sequence_analysis.h"
#include "value_stream.h"
#include "word_input.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRunMilliseconds = 1200;  // long enough for two display ticks

// CPU time of this thread: on a machine shared with other work, the rate per CPU second shows
// what the run itself costs, beside the rate per second of wall-clock time.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Totals {
  double values = 0;
  double seconds = 0;
  double cpuSeconds = 0;
};

void reportRate(benchmark::State& state, const Totals& totals) {
  state.counters["values_per_s"] = benchmark::Counter(totals.values / totals.seconds);
  state.counters["values_per_cpu_s"] = benchmark::Counter(totals.values / totals.cpuSeconds);
}

// Times one iteration and adds it to the totals.
template <class Work>
void timeIteration(benchmark::State& state, Totals& totals, Work work) {
  const auto start = Clock::now();
  const double cpuStart = threadCpuSeconds();
  totals.values += static_cast<double>(work());
  const double cpuSeconds = threadCpuSeconds() - cpuStart;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetIterationTime(elapsed);
  totals.seconds += elapsed;
  totals.cpuSeconds += cpuSeconds;
}

// A run started from the start button and stopped from a timer handled inside the run; with
// the scatter picture on when `plotting`.
void windowRun(benchmark::State& state, bool plotting) {
  static randtest::TForm1* form = [] {
    auto* created = new randtest::TForm1;
    created->show();
    return created;
  }();
  form->ComboBox1->setCurrentIndex(static_cast<int>(state.range(0)));
  if (form->CheckBox1->isChecked() != plotting) form->CheckBox1->click();
  Totals totals;
  for (auto _ : state) {
    form->Button3Click();
    QTimer::singleShot(kRunMilliseconds, form, [] { form->SpeedButton2Click(); });
    timeIteration(state, totals, [] {
      form->SpeedButton1Click();
      return form->tester().state().valueCount;
    });
  }
  reportRate(state, totals);
}

void WindowRun(benchmark::State& state) {
  windowRun(state, false);
}
void WindowRunPlotting(benchmark::State& state) {
  windowRun(state, true);
}

// The run loop of the tester with a pump that handles nothing and ends the run after a fixed
// number of calls, grouped as the window's pump groups its cycles.
class CountingPump : public randtest::RunPump {
 public:
  CountingPump(randtest::TesterState& state, long pumps) : state_(state), left_(pumps) {}
  void pump() override { state_.running = --left_ > 0; }
  unsigned cyclesPerPump() const override { return 8192; }

 private:
  randtest::TesterState& state_;
  long left_;
};

void BareRunLoop(benchmark::State& state) {
  randtest::FakeTesterHost host;
  randtest::Tester tester(host, {});
  tester.initTester();
  Totals totals;
  for (auto _ : state) {
    tester.clearCounts();
    CountingPump pump(tester.state(), 50000);
    tester.state().running = true;
    timeIteration(state, totals, [&] {
      tester.runGenerator(static_cast<int>(state.range(0)), pump);
      return tester.state().valueCount;
    });
  }
  reportRate(state, totals);
}

// One step and one count per value through the tester's single-value operations.
void StepAndCount(benchmark::State& state) {
  randtest::FakeTesterHost host;
  randtest::Tester tester(host, {});
  tester.initTester();
  const int index = static_cast<int>(state.range(0));
  constexpr long kValues = 50000000;
  Totals totals;
  for (auto _ : state) {
    tester.clearCounts();
    timeIteration(state, totals, [&] {
      for (long i = 0; i < kValues; ++i) {
        tester.stepGenerator(index, tester.nextSideInputs());
        tester.accountValue();
      }
      benchmark::DoNotOptimize(tester.state().maxCount());
      return static_cast<double>(kValues);
    });
  }
  reportRate(state, totals);
}

class DroppingSink : public randtest::ByteSink {
 public:
  Result write(const std::uint8_t* bytes, std::size_t size) override {
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(size);
    return Result::Written;
  }
};

void Stream(benchmark::State& state) {
  randtest::FakeTesterHost host;
  randtest::Tester tester(host, {});
  tester.initTesterWithSeed(12345);
  constexpr std::uint64_t kValues = 100000000;
  DroppingSink sink;
  Totals totals;
  for (auto _ : state) {
    timeIteration(state, totals, [&] {
      writeValueStream(tester, static_cast<int>(state.range(0)), kValues, sink);
      return kValues;
    });
  }
  reportRate(state, totals);
}

// The run of `randtest --run`: the same cycles without a window and without pumps.
void CountedRun(benchmark::State& state) {
  randtest::FakeTesterHost host;
  randtest::Tester tester(host, {});
  tester.initTesterWithSeed(12345);
  constexpr std::uint64_t kValues = 400000000;
  volatile std::sig_atomic_t stop = 0;
  Totals totals;
  for (auto _ : state) {
    tester.clearCounts();
    timeIteration(state, totals, [&] {
      randtest::runCounted(tester, static_cast<int>(state.range(0)), kValues, stop);
      return kValues;
    });
  }
  reportRate(state, totals);
}

// The tests of successive values on one thread, fed blocks of values as the worker is.
void SequenceTests(benchmark::State& state) {
  randtest::FakeTesterHost host;
  randtest::Tester tester(host, {});
  tester.initTesterWithSeed(12345);
  std::vector<std::uint32_t> values(std::size_t{1} << 16);
  std::size_t stored = 0;
  tester.runCyclesInto(randtest::kGenerator3, values, stored);
  randtest::SequenceTally tally;
  constexpr int kBlocks = 2000;
  Totals totals;
  for (auto _ : state) {
    timeIteration(state, totals, [&] {
      for (int block = 0; block < kBlocks; ++block) tally.add(values);
      return static_cast<double>(kBlocks) * static_cast<double>(values.size());
    });
  }
  reportRate(state, totals);
}

// The whole battery spread over threads as a run spreads it: the run's thread writes blocks of
// values into the analysis and reads the counters at the end. The argument is the number of
// workers; 0 for as many as the run takes (one fewer than the cores).
void SequenceTestsOnThreads(benchmark::State& state) {
  std::vector<std::uint32_t> values(std::size_t{1} << 20);
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t& value : values) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    value = static_cast<std::uint32_t>(x >> 32);
  }
  const auto workers = static_cast<unsigned>(state.range(0));
  randtest::SequenceAnalysis analysis(workers == 0 ? randtest::SequenceAnalysis::defaultWorkers()
                                                   : workers);
  constexpr int kBlocks = 256;
  Totals totals;
  for (auto _ : state) {
    analysis.clear();
    timeIteration(state, totals, [&] {
      for (int block = 0; block < kBlocks; ++block) analysis.add(values);
      benchmark::DoNotOptimize(&analysis.settled());
      return static_cast<double>(kBlocks) * static_cast<double>(values.size());
    });
  }
  reportRate(state, totals);
}

// `randtest --run -` reading a pipe that another thread fills as fast as it can.
void InputPipe(benchmark::State& state) {
  std::vector<std::uint32_t> block(std::size_t{1} << 16);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint32_t>(i * 2654435761u);
  constexpr std::uint64_t kWords = std::uint64_t{1} << 28;  // 1 GiB
  Totals totals;
  for (auto _ : state) {
    int ends[2];
    if (::pipe(ends) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    randtest::FakeTesterHost host;
    randtest::Tester tester(host, {});
    randtest::WordInput input(ends[0]);  // before the writer starts: it sets the pipe's size
    std::thread writer([&] {
      for (std::uint64_t written = 0; written < kWords; written += block.size()) {
        const char* bytes = reinterpret_cast<const char*>(block.data());
        std::size_t left = block.size() * 4;
        while (left > 0) {
          const ssize_t done = ::write(ends[1], bytes, left);
          if (done <= 0) break;
          bytes += done;
          left -= static_cast<std::size_t>(done);
        }
      }
      ::close(ends[1]);
    });
    volatile std::sig_atomic_t stop = 0;
    timeIteration(state, totals, [&] {
      randtest::runInput(tester, input, std::nullopt, stop);
      benchmark::DoNotOptimize(&tester.sequenceTally());  // waits for the worker
      return 4.0 * static_cast<double>(tester.state().valueCount);  // bytes
    });
    writer.join();
    ::close(ends[0]);
  }
  state.counters["bytes_per_s"] = benchmark::Counter(totals.values / totals.seconds);
}

// The p-values and the verdict that every display tick works out, on counts of a long run
// (10^11 values, so the number of zeros is judged too), with the tests of successive values.
void TickVerdict(benchmark::State& state) {
  randtest::TesterState tester;
  tester.valueCount = 100000000000;
  tester.repeatCount = 23;
  for (unsigned bit = 0; bit < 32; ++bit) tester.setBitCount(bit, 50000000000 + 1000 * bit);
  tester.markCounted();
  randtest::SequenceTally tally;
  std::vector<std::uint32_t> values(std::size_t{1} << 20);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 2654435761u);
  tally.add(values);
  for (auto _ : state) benchmark::DoNotOptimize(randtest::judgeRandomness(tester, tally));
}

void generatorArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("generator")->Arg(randtest::kGeneratorMain)->Arg(randtest::kGenerator3);
  benchmark->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(WindowRun)->Apply(generatorArguments);
BENCHMARK(WindowRunPlotting)->Apply(generatorArguments);
BENCHMARK(BareRunLoop)->Apply(generatorArguments);
BENCHMARK(StepAndCount)->Apply(generatorArguments);
BENCHMARK(Stream)->Apply(generatorArguments);
BENCHMARK(CountedRun)->Apply(generatorArguments);
BENCHMARK(SequenceTests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SequenceTestsOnThreads)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InputPipe)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TickVerdict)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
