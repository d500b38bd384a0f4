#pragma once
// The five generators in one table: the key of --stream and --run, the name in the window's
// list, and the step each one takes (generator_steps.h). The index of a generator is its place
// in the table and in the window's list.

#include <array>
#include <string>

namespace randtest {

enum GeneratorIndex { kGeneratorMain = 0, kGenerator1, kGenerator2, kGenerator3, kGenerator4 };

// The steps of generator_steps.h; Generator 4 takes the step of Generator 2.
enum class GeneratorStep { Main, One, Two, Three };

struct GeneratorEntry {
  const char* key;
  const char* listName;
  GeneratorStep step;
};

inline constexpr std::array<GeneratorEntry, 5> kGenerators = {{
    {"main", "Generator Main", GeneratorStep::Main},
    {"1", "Generator 1", GeneratorStep::One},
    {"2", "Generator 2", GeneratorStep::Two},
    {"3", "Generator 3", GeneratorStep::Three},
    {"4", "Generator 4", GeneratorStep::Two},
}};

// The step of generator `index`; an index outside the table takes the step of Generator 2, as
// the generators always have.
constexpr GeneratorStep generatorStepOf(int index) {
  return index >= 0 && index < static_cast<int>(kGenerators.size()) ? kGenerators[index].step
                                                                    : GeneratorStep::Two;
}

// The keys as a list for a sentence: "main, 1, 2, 3 or 4".
inline std::string generatorKeyList() {
  std::string list;
  for (std::size_t index = 0; index < kGenerators.size(); ++index) {
    if (index > 0) list += index + 1 == kGenerators.size() ? " or " : ", ";
    list += kGenerators[index].key;
  }
  return list;
}

}  // namespace randtest
