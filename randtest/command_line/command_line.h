#pragma once
// The command line of randtest: without options it opens its window; `--stream NAME` writes the
// values of one generator to standard output instead, for test batteries that read a generator
// from a pipe, and `--run NAME` runs one generator and prints its figures and verdict.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

namespace randtest {

struct GeneratorRequest {
  int generator = 0;                   // the index in the window's generator list
  std::optional<std::string> input;    // a run of the words of this file ("-": standard input)
                                       // instead of a generator
  std::optional<std::uint32_t> seed;   // without it the draw is seeded from the clock
  std::optional<std::uint64_t> count;  // without it a stream runs until the reader goes, and a
                                       // run until it is interrupted
};

struct CommandLine {
  std::optional<GeneratorRequest> stream;
  std::optional<GeneratorRequest> run;
  std::optional<std::string> windowInput;  // a file ("-": standard input) the window offers
  std::string text;   // the text that --help or --version asks for
  std::string error;  // set when the options cannot be used; says why
};

// Reads the options (the first argument is the program).
CommandLine readCommandLine(const QStringList& arguments);

// Runs what the command line asks for when that is not the window: returns the exit code of a
// stream, a run or a refused command line, or nothing when the window should open (with the
// input it offers, if any, in `windowInput`).
std::optional<int> runCommandLine(int argc, char** argv, std::optional<std::string>& windowInput);

}  // namespace randtest
