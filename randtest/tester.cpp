#include "tester.h"

#include <algorithm>

#include "bit_counter.h"
#include "initial_value.h"

// Side inputs of Generators 1 to 4. The generators were first run with whatever the event
// handling of a run left in the machine's registers, so none of these words is part of their
// definition; these sources keep the generators' character:
// - `sideWordA` changes at every step: it is the number of cycles the tester has run (Generator
//   1 and 2 rotate by it, so a fixed word would repeat one rotation forever);
// - `sideWordB` is the last working word of the previous cycle, or the colour word of the point
//   it plotted while plotting is on (at the first cycle of a run: whatever the last run left);
// - `sideFlags` is one fixed byte with bit 0 clear, and `carriedWord` starts every run from one
//   value fixed for the life of the program; both come from `SideInputChoices`.
// All four can be set, so tests step the generators deterministically.

namespace randtest {

Tester::Tester(TesterHost& host, SideInputChoices choices, std::span<const TestEntry> tests)
    : host_(host), choices_(choices), sequence_(SequenceAnalysis::defaultWorkers(), tests) {}

void Tester::seedFromClock() {
  const TimeOfDay now = host_.utcTimeOfDay();
  random_.RandomSeed = static_cast<std::uint32_t>(
      ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond);
}

std::uint32_t Tester::drawWord() {
  const std::uint32_t upper = random_.RandomBelow(65536u);
  return (upper << 16) + random_.RandomBelow(65536u);
}

void Tester::initTester() {
  seedFromClock();
  seedAndDraw();
}

void Tester::initTesterWithSeed(std::uint32_t seed) {
  random_.RandomSeed = seed;
  seedAndDraw();
}

// The rest of creation once the draw is seeded.
void Tester::seedAndDraw() {
  state_ = TesterState{};
  sequence_.clear();
  cycleCount_ = 0;
  lastWord_ = 0;
  state_.currentValue = drawWord();
  state_.initialValue = drawWord();
}

void Tester::manualStep() {
  state_.currentValue = drawWord() ^ state_.currentValue;
  accountValue();
}

void Tester::accountValue() {
  TesterState& s = state_;
  if (s.currentValue == s.comparisonWord) ++s.repeatCount;
  ++s.valueCount;
  s.bitCounts.add(s.currentValue);
  s.markCounted();
  sequence_.add({&s.currentValue, 1});
  if (s.plotEnabled) host_.plotPoint(scatterPointOf(s.currentValue));
}

void Tester::countInput(std::size_t count) {
  TesterState& s = state_;
  const std::uint32_t* values = sequence_.room();
  // At most a block's room of values: a 32-bit sum, four lanes to a vector, cannot overflow.
  std::uint32_t repeats = 0;
  for (std::size_t i = 0; i < count; ++i) repeats += values[i] == s.comparisonWord ? 1u : 0u;
  countBits({values, count}, s.bitCounts);
  if (count == 0) return;
  s.currentValue = values[count - 1];
  s.valueCount += count;
  s.repeatCount += repeats;
  s.markCounted();
  sequence_.commit(count);
}

StepError Tester::stepGenerator(int index, const SideInputs& side) {
  TesterState& s = state_;
  StepResult result;
  switch (generatorStepOf(index)) {
    case GeneratorStep::Main:
      result = stepGeneratorMain(s.currentValue, random_);
      break;
    case GeneratorStep::One:
      result = stepGenerator1(s.currentValue, side.sideWordA);
      break;
    case GeneratorStep::Three:
      result = stepGenerator3(s.currentValue, s.carriedWord, side);
      break;
    case GeneratorStep::Two:
      result = stepGenerator2(s.currentValue, s.carriedWord, side);
      break;
  }
  if (result.error == StepError::None) s.currentValue = result.value;
  return result.error;
}

std::optional<std::string> Tester::setInitialFromText(std::string_view text) {
  auto parsed = parseInitialValue(text);
  if (auto* message = std::get_if<std::string>(&parsed)) return std::move(*message);
  state_.initialValue = std::get<std::uint32_t>(parsed);
  return std::nullopt;
}

Figures Tester::makeFigures(char decimalSeparator) const {
  return makeFiguresOf(state_, decimalSeparator);
}

void Tester::startRun(int index) {
  TesterState& s = state_;
  const GeneratorStep step = generatorStepOf(index);
  if (step == GeneratorStep::One || step == GeneratorStep::Three) {
    s.currentValue += host_.tickCount();
  }
  s.carriedWord = choices_.carriedStart;
}

StepError Tester::runGenerator(int index, RunPump& pump) {
  TesterState& s = state_;
  startRun(index);
  const unsigned cyclesPerPump = std::max(pump.cyclesPerPump(), 1u);
  // The flag is tested before the first pump and after every counted value. Between two pumps
  // no handler runs, so it can only have changed in the pump: a stop there still lets that
  // cycle's value be produced and counted.
  while (s.running) {
    pump.pump();
    const unsigned cycles = s.running ? cyclesPerPump : 1u;
    const StepError error = state_.plotEnabled
                                ? runCycles<CycleOutput::Plot>(index, cycles, nullptr)
                                : runCycles<CycleOutput::None>(index, cycles, nullptr);
    if (error != StepError::None) return error;
  }
  return StepError::None;
}

StepError Tester::runCyclesInto(int index, std::span<std::uint32_t> values, std::size_t& stored) {
  // Nothing else counts while the cycles run, so the values stored are the values counted.
  const std::uint64_t before = state_.valueCount;
  const StepError error =
      runCycles<CycleOutput::Store>(index, static_cast<unsigned>(values.size()), values.data());
  stored = static_cast<std::size_t>(state_.valueCount - before);
  return error;
}

StepError Tester::runCyclesCounted(int index, unsigned cycles) {
  return runCycles<CycleOutput::None>(index, cycles, nullptr);
}

template <Tester::CycleOutput Output>
StepError Tester::runCycles(int index, unsigned cycles, std::uint32_t* values) {
  switch (generatorStepOf(index)) {
    case GeneratorStep::Main:
      return runCycles<GeneratorStep::Main, Output>(cycles, values);
    case GeneratorStep::One:
      return runCycles<GeneratorStep::One, Output>(cycles, values);
    case GeneratorStep::Three:
      return runCycles<GeneratorStep::Three, Output>(cycles, values);
    case GeneratorStep::Two:
      break;
  }
  return runCycles<GeneratorStep::Two, Output>(cycles, values);
}

// Steps and counts `cycles` values with the words of the state held in locals, and stops early
// only when a Generator 1 step fails, or with std::bad_alloc when memory runs out for the tests
// or the picture. The bits of each block of values are counted together once the block is
// written.
template <GeneratorStep Step, Tester::CycleOutput Output>
StepError Tester::runCycles(unsigned cycles, std::uint32_t* values) {
  // The values whose bits are counted together, at most what the tests of successive values
  // have room for.
  constexpr unsigned kCycleBlock = 4096;
  TesterState& s = state_;
  common::RandomSource random = random_;
  std::uint32_t current = s.currentValue;
  std::uint32_t carried = s.carriedWord;
  std::uint32_t cycleCount = cycleCount_;
  std::uint32_t lastWord = lastWord_;
  const std::uint32_t comparisonWord = s.comparisonWord;
  std::uint64_t repeats = 0;
  unsigned counted = 0;
  StepError error = StepError::None;
  // The locals go back into the state however the cycles end, so that running out of memory
  // leaves every value counted before it in the figures.
  struct KeepState {
    Tester& tester;
    const common::RandomSource& random;
    const std::uint32_t &current, &carried, &cycleCount, &lastWord;
    const std::uint64_t& repeats;
    const unsigned& counted;
    ~KeepState() {
      TesterState& s = tester.state_;
      tester.random_ = random;
      s.currentValue = current;
      s.carriedWord = carried;
      tester.cycleCount_ = cycleCount;
      tester.lastWord_ = lastWord;
      s.valueCount += counted;
      s.repeatCount += repeats;
      if (counted > 0) s.markCounted();
    }
  } keepState{*this, random, current, carried, cycleCount, lastWord, repeats, counted};

  while (counted < cycles && error == StepError::None) {
    const std::size_t room =
        Output == CycleOutput::Store ? std::size_t{kCycleBlock} : sequence_.roomSize();
    const unsigned blockEnd =
        counted +
        static_cast<unsigned>(std::min<std::size_t>({cycles - counted, kCycleBlock, room}));
    // Each value goes to `values` when storing, else to the tests of successive values.
    const unsigned blockStart = counted;
    std::uint32_t* out = Output == CycleOutput::Store ? values + blockStart : sequence_.room();
    for (; counted < blockEnd; ++counted) {
      const SideInputs side{cycleCount, lastWord, choices_.sideFlags};
      StepResult step;
      if constexpr (Step == GeneratorStep::Main) {
        step = stepGeneratorMain(current, random);
      } else if constexpr (Step == GeneratorStep::One) {
        step = stepGenerator1(current, side.sideWordA);
        if (step.error != StepError::None) {
          error = step.error;
          break;
        }
      } else if constexpr (Step == GeneratorStep::Three) {
        step = stepGenerator3(current, carried, side);
      } else {
        step = stepGenerator2(current, carried, side);
      }
      ++cycleCount;
      current = step.value;
      lastWord = step.word;
      repeats += current == comparisonWord ? 1u : 0u;
      out[counted - blockStart] = current;
      // The colour of the point the value will be plotted as.
      if constexpr (Output == CycleOutput::Plot) lastWord = scatterPointOf(current).colourWord();
    }
    // The block is counted before it is plotted, so that memory running out in either leaves
    // every value of the block counted. The ring keeps a block it was handed until seven more
    // are written, so the picture can still read it.
    countBits({out, counted - blockStart}, s.bitCounts);
    if constexpr (Output != CycleOutput::Store) sequence_.commit(counted - blockStart);
    if constexpr (Output == CycleOutput::Plot) host_.plotValues({out, counted - blockStart});
  }
  return error;
}

}  // namespace randtest
