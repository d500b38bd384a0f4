/*
 * Sorts the arguments into one of several outcomes: an error, a text to print, a stream of values,
 * a run with printed figures, or the window with an optional input. readCommandLine() does the
 * sorting without starting anything, and rejects combinations of options that would have no
 * effect. runCommandLine() carries out the outcome and returns its exit code; for the window it
 * returns nothing and hands the input's name back to its caller.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <new>
#include <variant>

#include "generator_table.h"
#include "initial_value.h"
#include "platform/desktop/command_line.h"
#include "standard_output_run.h"
#include "standard_output_stream.h"
#include "test_list.h"

namespace randtest {
namespace {

// The position in kGenerators is the number that a request carries. No match is not yet an error,
// as --run then takes the name for an input.
std::optional<int> generatorNamed(const QString& name) {
  for (int index = 0; index < static_cast<int>(kGenerators.size()); ++index) {
    if (name == QLatin1String(kGenerators[index].key)) return index;
  }
  return std::nullopt;
}

// Empty text, trailing characters and numbers above 64 bits all give nullopt, so the caller has to
// find out which it was to word its message.
std::optional<std::uint64_t> wholeNumber(const QString& text) {
  const std::string digits = text.toStdString();
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;  // also no sign, no blank
  return value;
}

// The text with every control character shown as '?', for a terminal.
std::string printable(std::string text) {
  for (char& c : text) {
    // The cast keeps bytes from 128 on out of the range below 32 where char is signed, so text
    // outside ASCII survives.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return text;
}

// The help of --run names every line it prints, the tests of successive values from the
// battery's list.
QString runHelp() {
  // Each test is built once just to ask its degrees of freedom, so the help follows the battery's
  // list without a second table. This happens whenever the options are set up, not only for
  // --help. Each entry ends in a comma because " and verdict" follows the last one.
  std::string tests;
  for (const TestEntry& entry : batteryTests()) {
    const auto degrees = static_cast<long long>(entry.make()->degreesOfFreedom());
    tests += " p-" + std::string(entry.key) + " (" + entry.description + "; " +
             std::to_string(degrees) + " degrees of freedom, from " +
             std::to_string(entry.minValues) + " values on),";
  }
  return QString::fromStdString(
      "Run generator NAME (" + generatorKeyList() +
      ") as the window runs it, without a window, until N values are counted (--count) or, without "
      "--count, until interrupted (Ctrl+C or SIGTERM; "
      "an interrupt also ends a counted run early). NAME may also be a file of raw 32-bit "
      "little-endian words, or - for standard input: the run then counts its words until it "
      "ends. Then print one 'key: value' line each: count, tallies (the 32 bit tallies, bit 0 "
      "first), zeros, min, average, max, p-bits (chi-square of the bit balance, from 1000 "
      "values on), p-zeros (Poisson, two-sided, from 42949672960 values on; n/a before), then "
      "the tests of successive values, each n/a until it has enough values:" +
      tests +
      " and verdict (passed, weak or failed: the smallest p-value, of either tail, corrected "
      "for the number of p-values, below 0.005 is weak, below 0.000001 fails). Exit code 0 "
      "for passed or weak, 1 for failed, a failed step or an unreadable input, 2 when fewer "
      "than 1000 values were counted (verdict n/a).");
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Tests generators of 32-bit pseudo-random values in a window, or writes the values of one "
      "generator to standard output as raw 32-bit little-endian words, or runs one generator "
      "and prints its figures and whether they look random."));
  const QCommandLineOption streamOption(
      QStringLiteral("stream"),
      QString::fromStdString("Write the values of generator NAME (" + generatorKeyList() +
                             ") to standard output until the reader closes the pipe, without a "
                             "window."),
      QStringLiteral("NAME"));
  const QCommandLineOption runOption(QStringLiteral("run"), runHelp(), QStringLiteral("NAME"));
  const QCommandLineOption seedOption(
      QStringLiteral("seed"),
      QStringLiteral("Seed the draw of the stream or the run from HEX (up to 8 hexadecimal "
                     "digits) instead of the clock, so that it repeats."),
      QStringLiteral("HEX"));
  const QCommandLineOption countOption(QStringLiteral("count"),
                                       QStringLiteral("Stop the stream or the run after N values."),
                                       QStringLiteral("N"));
  parser.addOptions({streamOption, runOption, seedOption, countOption});

  CommandLine commandLine;
  // --help, --version, unknown options and stray arguments are answered as in every program
  // of the kit.
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("For the window: a file of raw 32-bit little-endian words, or - for "
                     "standard input, offered beside the generators."),
      QStringLiteral("[FILE]"));
  // Comes after all options and the positional argument are declared, since parsing and the help
  // text both depend on these declarations.
  const platform::CommandLineVerdict verdict = platform::judgeCommandLine(parser, arguments, 1);
  if (!verdict.start) {
    if (verdict.exitCode == 0) {
      commandLine.text = verdict.out.toStdString();
    } else {
      QString error = verdict.err.trimmed();
      // Removes "randtest: ", 8 + 2 characters, which runCommandLine() prints again. The
      // application name must therefore be set before this function is called.
      error.remove(0, QCoreApplication::applicationName().size() + 2);  // "randtest: "
      commandLine.error = error.toStdString();
    }
    return commandLine;
  }
  const bool stream = parser.isSet(streamOption);
  const bool run = parser.isSet(runOption);
  if (stream && run) {
    commandLine.error = "--stream and --run do not go together";
    return commandLine;
  }
  const QStringList positional = parser.positionalArguments();
  // The window takes neither a seed nor a count, and an error about them comes before any FILE is
  // looked at. The FILE goes back to the local 8-bit encoding that runCommandLine() decoded it
  // from.
  if (!stream && !run) {
    if (parser.isSet(seedOption) || parser.isSet(countOption)) {
      commandLine.error = "--seed and --count go with --stream or --run";
    } else if (!positional.isEmpty()) {
      commandLine.windowInput = positional.front().toLocal8Bit().toStdString();
    }
    return commandLine;
  }
  // The input of a run is the value of --run itself, so a separate FILE would be left unused.
  if (!positional.isEmpty()) {
    commandLine.error = "a FILE goes without --stream and --run; for a run: --run FILE";
    return commandLine;
  }
  const QString optionName = stream ? QStringLiteral("--stream") : QStringLiteral("--run");
  // One request serves both options and is stored in `stream` or `run` only at the end, so each
  // early return below leaves both empty.
  GeneratorRequest request;
  const QString name = parser.value(stream ? streamOption : runOption);
  // Generator names win over files: a file with the same name as a generator is reached by a path
  // such as ./NAME. Only --run falls back to an input, and a name that is empty or unknown to
  // --stream ends in the error below.
  if (const auto generator = generatorNamed(name)) {
    request.generator = *generator;
  } else if (run && !name.isEmpty()) {
    // The name is passed on unopened, so a missing file is not noticed here. A seed is refused
    // because an input has no draw to seed.
    request.input = name.toLocal8Bit().toStdString();
    if (parser.isSet(seedOption)) {
      commandLine.error = "--seed goes with a generator, not with an input";
      return commandLine;
    }
  } else {
    commandLine.error =
        optionName.toStdString() + " takes the name of a generator: " + generatorKeyList();
    return commandLine;
  }
  if (parser.isSet(seedOption)) {
    const auto seed = parseInitialValue(parser.value(seedOption).toStdString());
    // Anything but the 32-bit alternative of the variant means that the text was not a valid seed.
    if (!std::holds_alternative<std::uint32_t>(seed)) {
      commandLine.error = "--seed takes a hexadecimal number of up to 8 digits";
      return commandLine;
    }
    request.seed = std::get<std::uint32_t>(seed);
  }
  if (parser.isSet(countOption)) {
    const QString count = parser.value(countOption);
    // The count is checked before the request is stored, because an empty count means a run or
    // stream without a limit.
    request.count = wholeNumber(count);
    if (!request.count) {
      // Text of digits alone can only have failed by being too large: 18446744073709551616 gets
      // the message about the maximum, "12x" the one about whole numbers. The test for empty text
      // is needed because all_of is true for an empty range. Comparing with '0' and '9' keeps out
      // the digits of other scripts, which from_chars does not accept either.
      const bool digitsOnly =
          !count.isEmpty() && std::all_of(count.begin(), count.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
          });
      commandLine.error = digitsOnly ? "--count takes at most 18446744073709551615 values"
                                     : "--count takes a whole number of values";
      return commandLine;
    }
  }
  (stream ? commandLine.stream : commandLine.run) = request;
  return commandLine;
}

// `windowInput` is written only when the result is nullopt; with an exit code it keeps what the
// caller had in it. It stays empty after a plain start without a FILE.
std::optional<int> runCommandLine(int argc, char** argv, std::optional<std::string>& windowInput) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Name and version are set first because the parser's answers and the trimming of errors use
  // them.
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
  const CommandLine commandLine = readCommandLine(arguments);
  if (!commandLine.error.empty()) {
    // The message may contain an argument as typed, so control characters are replaced before it
    // reaches the terminal. The help text keeps its line breaks and is printed unmasked.
    std::fprintf(stderr, "randtest: %s\n", printable(commandLine.error).c_str());
    return 1;
  }
  if (!commandLine.text.empty()) {
    std::fputs(commandLine.text.c_str(), stdout);
    return 0;
  }
  if (commandLine.stream) return streamToStandardOutput(*commandLine.stream);
  if (commandLine.run) {
    // Running out of memory during a run becomes an ordinary failure with exit code 1 instead of
    // ending the program by an uncaught exception. The message is a fixed text, so no string has
    // to be built for it.
    try {
      return runToStandardOutput(*commandLine.run);
    } catch (const std::bad_alloc&) {
      // The tests' counters did not fit (an address-space limit, a full machine).
      std::fputs("randtest: out of memory\n", stderr);
      return 1;
    }
  }
  // Reached only when there is no error, text, stream or run, which leaves the window.
  windowInput = commandLine.windowInput;
  return std::nullopt;
}

}  // namespace randtest
