/*
 * Settles, before a window is needed, whether the program answers on the terminal, streams values
 * or goes on to its window. readCommandLine() only interprets the arguments and fills at most one
 * of error, text and stream. runCommandLine() acts on that result and returns an exit code, or
 * nothing when the window is to start.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <array>
#include <charconv>
#include <cstdio>
#include <variant>

#include "initial_value.h"
#include "platform/command_line.h"
#include "standard_output_stream.h"

namespace randtest {
namespace {

constexpr std::array<const char*, 5> kStreamNames = {"main", "1", "2", "3", "4"};

// The position in kStreamNames is the generator's number, so "main" is 0 and "3" is 3. The match
// is exact, including case.
std::optional<int> generatorNamed(const QString& name) {
  for (int index = 0; index < static_cast<int>(kStreamNames.size()); ++index) {
    if (name == QLatin1String(kStreamNames[index])) return index;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> wholeNumber(const QString& text) {
  const std::string digits = text.toStdString();
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  // Parsing must reach the end, so "12x" fails at the x. Empty text fails too, as does
  // 18446744073709551616, one more than 64 bits hold.
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;  // also no sign, no blank
  return value;
}

// The text with every control character shown as '?', for a terminal.
std::string printable(std::string text) {
  for (char& c : text) {
    // Without the cast, bytes from 128 on would be negative where char is signed, and letters
    // outside ASCII would turn into '?'.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return text;
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Tests generators of 32-bit pseudo-random values in a window, or writes the values of one "
      "generator to standard output as raw 32-bit little-endian words."));
  const QCommandLineOption streamOption(
      QStringLiteral("stream"),
      QStringLiteral("Write the values of generator NAME (main, 1, 2, 3 or 4) to standard "
                     "output until the reader closes the pipe, without a window."),
      QStringLiteral("NAME"));
  const QCommandLineOption seedOption(
      QStringLiteral("seed"),
      QStringLiteral("Seed the stream's draw from HEX (up to 8 hexadecimal digits) instead of "
                     "the clock, so that the stream repeats."),
      QStringLiteral("HEX"));
  const QCommandLineOption countOption(QStringLiteral("count"),
                                       QStringLiteral("Stop the stream after N values."),
                                       QStringLiteral("N"));
  parser.addOptions({streamOption, seedOption, countOption});

  CommandLine commandLine;
  // --help, --version, unknown options and stray arguments are answered as in every program
  // of the kit.
  const platform::CommandLineVerdict verdict = platform::judgeCommandLine(parser, arguments);
  // No start means that the parser has already settled the answer: exit code 0 comes with text for
  // standard output, any other with an error.
  if (!verdict.start) {
    if (verdict.exitCode == 0) {
      commandLine.text = verdict.out.toStdString();
    } else {
      QString error = verdict.err.trimmed();
      // The name and ": " are cut off because runCommandLine() puts them in front of every error.
      // For "randtest" that is 8 + 2 = 10 characters.
      error.remove(0, QCoreApplication::applicationName().size() + 2);  // "randtest: "
      commandLine.error = error.toStdString();
    }
    return commandLine;
  }
  if (!parser.isSet(streamOption)) {
    // Options without effect are refused rather than ignored, so a forgotten --stream does not
    // silently open the window.
    if (parser.isSet(seedOption) || parser.isSet(countOption)) {
      commandLine.error = "--seed and --count go with --stream";
    }
    return commandLine;
  }
  StreamRequest request;
  if (const auto generator = generatorNamed(parser.value(streamOption))) {
    request.generator = *generator;
  } else {
    commandLine.error = "--stream takes the name of a generator: main, 1, 2, 3 or 4";
    return commandLine;
  }
  if (parser.isSet(seedOption)) {
    const auto seed = parseInitialValue(parser.value(seedOption).toStdString());
    // The parser returns a variant, and only the alternative holding a 32-bit number is a valid
    // seed.
    if (!std::holds_alternative<std::uint32_t>(seed)) {
      commandLine.error = "--seed takes a hexadecimal number of up to 8 digits";
      return commandLine;
    }
    request.seed = std::get<std::uint32_t>(seed);
  }
  if (parser.isSet(countOption)) {
    // A failed parse leaves the count empty, which would otherwise read as no limit at all, so it
    // has to end here. Zero is a valid count.
    request.count = wholeNumber(parser.value(countOption));
    if (!request.count) {
      commandLine.error = "--count takes a whole number of values";
      return commandLine;
    }
  }
  commandLine.stream = request;
  return commandLine;
}

std::optional<int> runCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // The name must be set before readCommandLine(), which uses its length to trim error messages.
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
  const CommandLine commandLine = readCommandLine(arguments);
  if (!commandLine.error.empty()) {
    // An error can repeat what the user typed, so its control characters are masked. The help text
    // below is printed as it stands, because masking would also replace its line breaks.
    std::fprintf(stderr, "randtest: %s\n", printable(commandLine.error).c_str());
    return 1;
  }
  if (!commandLine.text.empty()) {
    std::fputs(commandLine.text.c_str(), stdout);
    return 0;
  }
  if (commandLine.stream) return streamToStandardOutput(*commandLine.stream);
  return std::nullopt;
}

}  // namespace randtest
