#pragma once
// The tester's logic: the shared draw, the five generators, the counting of every value and
// the figures for the display. It reaches the clock and the scatter picture only through
// `TesterHost`, and the window's event handling only through `RunPump`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "figures.h"
#include "generator_steps.h"
#include "generator_table.h"
#include "random_below.h"
#include "sequence_analysis.h"
#include "tester_state.h"

namespace randtest {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// What the tester needs from the platform and from the window's scatter picture.
class TesterHost {
 public:
  virtual ~TesterHost() = default;
  // The system's millisecond counter (32 bits, wraps).
  virtual std::uint32_t tickCount() = 0;
  virtual TimeOfDay utcTimeOfDay() = 0;
  // Sets one point of the scatter picture; never repaints by itself.
  virtual void plotPoint(const ScatterPoint& point) = 0;
  // Sets the points of `values` in their order, as plotPoint of each value's point would.
  virtual void plotValues(std::span<const std::uint32_t> values) {
    for (std::uint32_t value : values) plotPoint(scatterPointOf(value));
  }
};

// The event handling of a run. The handlers it runs may call any operation of the tester but
// `runGenerator`, and may clear `running`.
class RunPump {
 public:
  virtual ~RunPump() = default;
  // Handles every window event that is waiting.
  virtual void pump() = 0;
  // A pump that knows nothing can be waiting for a while may ask to be called only before
  // every n-th cycle; the cycles between see no events.
  virtual unsigned cyclesPerPump() const { return 1; }
};

// Where the side inputs of Generators 1 to 4 and the start of `carriedWord` come from. The
// values that depend on the run (`sideWordA`, `sideWordB`) are kept by the tester itself; these
// two are fixed for the life of the program.
struct SideInputChoices {
  // One of the bytes the generators have always been run with; bit 0 is clear in all of them.
  std::uint8_t sideFlags = 0x02;
  // The same start for every run of the program. Not 0: Generator 2 only rotates the carried
  // word, so a start of 0 would take it out of the step for good.
  std::uint32_t carriedStart = 0x00C41234;
};

class Tester {
 public:
  // The tests of successive values are those of `tests`, the battery's list unless a test
  // replaces it.
  Tester(TesterHost& host, SideInputChoices choices,
         std::span<const TestEntry> tests = batteryTests());

  void seedFromClock();
  std::uint32_t drawWord();
  void initTester();
  // As `initTester`, with the draw seeded from `seed` instead of the clock.
  void initTesterWithSeed(std::uint32_t seed);
  void manualStep();
  // Entered with `running` set; returns when `running` is clear, or at once with the error of
  // a failed Generator 1 step (`running` then stays set). Memory running out for the tests or
  // the picture ends it with std::bad_alloc, every value produced until then counted; the
  // tester can go on counting afterwards.
  StepError runGenerator(int index, RunPump& pump);
  // The parts of a run without a pump: what every run does first, then cycles that store each
  // counted value in `values` (all of them unless a Generator 1 step fails; the count of
  // values stored is in `stored`). These values go to `values` instead of the tests of
  // successive values, which they do not reach.
  void startRun(int index);
  StepError runCyclesInto(int index, std::span<std::uint32_t> values, std::size_t& stored);
  // As many cycles of a run as `cycles` with no event between them, counting every value
  // (fewer only when a Generator 1 step fails).
  StepError runCyclesCounted(int index, unsigned cycles);
  StepError stepGenerator(int index, const SideInputs& side);
  void accountValue();
  void clearCounts() {
    state_.clearCounts();
    sequence_.clear();
  }
  // Counts values that come from outside the generators (a file, a pipe), as a run counts its
  // own: `count` values written at `inputRoom()`, which has room for `inputRoomSize()` (at
  // least one). The last of them becomes the current value.
  std::uint32_t* inputRoom() { return sequence_.room(); }
  std::size_t inputRoomSize() const { return sequence_.roomSize(); }
  void countInput(std::size_t count);
  // The counters of the tests of successive values, with every value counted so far.
  const SequenceTally& sequenceTally() { return sequence_.settled(); }
  // Returns the error message when the text is not a hexadecimal number of up to 8 digits.
  std::optional<std::string> setInitialFromText(std::string_view text);
  Figures makeFigures(char decimalSeparator = '.') const;

  void setSideInputChoices(const SideInputChoices& choices) { choices_ = choices; }

  TesterState& state() { return state_; }
  const TesterState& state() const { return state_; }
  common::RandomSource& random() { return random_; }

  // The side inputs the next cycle of a run will use: `sideWordA` counts the cycles run so far
  // and `sideWordB` is the last word of the previous cycle (see tester.cpp).
  SideInputs nextSideInputs() const { return {cycleCount_, lastWord_, choices_.sideFlags}; }
  void setNextSideWords(std::uint32_t sideWordA, std::uint32_t sideWordB) {
    cycleCount_ = sideWordA;
    lastWord_ = sideWordB;
  }

 private:
  // What a cycle does with its value besides counting it.
  enum class CycleOutput { None, Plot, Store };
  template <GeneratorStep Step, CycleOutput Output>
  StepError runCycles(unsigned cycles, std::uint32_t* values);
  template <CycleOutput Output>
  StepError runCycles(int index, unsigned cycles, std::uint32_t* values);
  void seedAndDraw();

  TesterHost& host_;
  SideInputChoices choices_;
  common::RandomSource random_;
  TesterState state_;
  SequenceAnalysis sequence_;
  std::uint32_t cycleCount_ = 0;
  std::uint32_t lastWord_ = 0;
};

}  // namespace randtest
