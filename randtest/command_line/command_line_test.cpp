/*
 * Checks how option lists turn into a CommandLine and how the printed report hangs together with
 * the rest. A table of argument lists goes through readCommandLine and the result is compared
 * field by field. Further tests hold the help text against the keys formatRunReport prints and
 * repeat seeded runs in the process. The application name and version are process-wide Qt state,
 * so the tests whose texts depend on them set them first.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "counted_run.h"
#include "windowless_tester.h"

namespace randtest {
namespace {

// Each row of the table is one command line. A refused line must leave both `stream` and `run`
// empty, so an error can't be paired with a request that a caller might still carry out.
TEST(RandtestCommandLine, ReadsTheStreamAndRunOptionsOrSaysWhatIsWrong) {
  enum Mode { kWindow, kStream, kRun };
  // The mode says which of the two requests must be set. kWindow also stands for refused lines,
  // and its rows have `generator`, `seed` and `count` left unchecked, since the loop goes on
  // before comparing them.
  struct Case {
    QStringList options;
    Mode mode;
    int generator;
    std::optional<std::uint32_t> seed;
    std::optional<std::uint64_t> count;
    const char* error;  // "" when the options are taken
    const char* input = nullptr;  // the file of a run, or the one the window offers
  };
  // Several rows sit on limits. 18446744073709551615 is the largest std::uint64_t, so one more
  // must be refused instead of wrapping to 0. FFFFFFFF just fills the 32-bit seed, while 123456789
  // in hexadecimal needs 33 bits. A count of 0 is taken and differs from no count at all.
  const Case cases[] = {
      {{}, kWindow, 0, {}, {}, ""},
      {{"--stream", "main"}, kStream, 0, {}, {}, ""},
      {{"--stream=4", "--seed", "c0ffee", "--count", "18446744073709551615"},
       kStream,
       4,
       0xC0FFEE,
       18446744073709551615u,
       ""},
      {{"--stream", "2", "--seed", "FFFFFFFF", "--count", "0"}, kStream, 2, 0xFFFFFFFF, 0, ""},
      {{"--stream", "Main"}, kWindow, 0, {}, {}, "--stream takes the name of a generator"},
      {{"--stream", "5"}, kWindow, 0, {}, {}, "--stream takes the name of a generator"},
      {{"--stream", "1", "--seed", "123456789"}, kWindow, 0, {}, {}, "--seed takes a hexadecimal"},
      {{"--stream", "1", "--seed", "0x12"}, kWindow, 0, {}, {}, "--seed takes a hexadecimal"},
      {{"--stream", "1", "--count", "-1"}, kWindow, 0, {}, {}, "--count takes a whole number"},
      {{"--stream", "1", "--count", "18446744073709551616"},
       kWindow,
       0,
       {},
       {},
       "--count takes at most 18446744073709551615 values"},
      {{"--run", "1", "--count", "99999999999999999999999"},
       kWindow,
       0,
       {},
       {},
       "--count takes at most 18446744073709551615 values"},
      {{"--stream", "1", "--count", "10k"}, kWindow, 0, {}, {}, "--count takes a whole number"},
      {{"--count", "10"}, kWindow, 0, {}, {}, "--seed and --count go with --stream or --run"},
      {{"--run", "3"}, kRun, 3, {}, {}, ""},
      {{"--run=main", "--count", "100000000000", "--seed", "1"}, kRun, 0, 1, 100000000000u, ""},
      // Any other name is a file of words, "-" standard input; neither takes a seed.
      {{"--run", "6"}, kRun, 0, {}, {}, "", "6"},
      {{"--run", "-", "--count", "12"}, kRun, 0, {}, 12, "", "-"},
      {{"--run", "words.bin", "--seed", "1"}, kWindow, 0, {}, {}, "--seed goes with a generator"},
      {{"--run", ""}, kWindow, 0, {}, {}, "--run takes the name of a generator"},
      {{"-"}, kWindow, 0, {}, {}, "", "-"},
      {{"words.bin"}, kWindow, 0, {}, {}, "", "words.bin"},
      {{"a", "b"}, kWindow, 0, {}, {}, "Unexpected argument 'b'."},
      {{"--run", "1", "--stream", "1"}, kWindow, 0, {}, {}, "--stream and --run do not go"},
      {{"--run", "1", "--count", "1e9"}, kWindow, 0, {}, {}, "--count takes a whole number"},
      {{"--stream", "1", "extra"}, kWindow, 0, {}, {}, "a FILE goes without --stream and --run"},
      {{"--strem", "1"}, kWindow, 0, {}, {}, "Unknown option 'strem'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const CommandLine read = readCommandLine(QStringList{"randtest"} + c.options);
    // Searching backwards from position 0 can match only at the start, so a row needs just the
    // beginning of its message. An empty `error` matches every text, which is why the next check
    // is needed to catch an unexpected message.
    EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
    EXPECT_EQ(read.error.empty(), *c.error == '\0');
    // These two are ASSERTs because one of the optionals is dereferenced below, which must not
    // happen when it is empty.
    ASSERT_EQ(read.stream.has_value(), c.mode == kStream);
    ASSERT_EQ(read.run.has_value(), c.mode == kRun);
    const std::optional<std::string> input =
        c.input ? std::optional<std::string>(c.input) : std::nullopt;
    // For refused lines `input` is empty, so this also checks that they offer the window no file,
    // as with the arguments "a" and "b".
    if (c.mode == kWindow) {
      EXPECT_EQ(read.windowInput, input);
      continue;
    }
    const GeneratorRequest& request = c.mode == kStream ? *read.stream : *read.run;
    EXPECT_EQ(request.input, input);
    EXPECT_EQ(request.generator, c.generator);
    EXPECT_EQ(request.seed, c.seed);
    EXPECT_EQ(request.count, c.count);
  }
}

// Help is asked for together with a valid stream option here: the text must be filled and the
// stream must stay empty, so that asking for help doesn't start a stream.
TEST(RandtestCommandLine, HelpAndVersionAreTextsToShow) {
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  for (const char* option : {"--help", "-h", "-?"}) {
    const CommandLine read = readCommandLine({"randtest", option, "--stream", "main"});
    EXPECT_NE(read.text.find("--stream <NAME>"), std::string::npos) << option;
    EXPECT_NE(read.text.find("--run <NAME>"), std::string::npos) << option;
    EXPECT_FALSE(read.stream);
  }
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  QCoreApplication::setApplicationVersion(QStringLiteral("9.9"));
  EXPECT_EQ(readCommandLine({"randtest", "--version"}).text, "randtest 9.9\n");
}

// Every line a run prints is named in --help by its key (the help had named keys that no run
// printed).
TEST(RandtestCommandLine, EveryKeyARunPrintsIsDocumentedInTheHelp) {
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  std::string help = readCommandLine({"randtest", "--help"}).text;
  // The help's wrapped lines read as one text.
  std::string flowing;
  // A blank is dropped at the start and after another blank, so a line break with its indentation
  // shrinks to one space: "min,\n    max" becomes "min, max". The key search below can then rely
  // on single spaces.
  for (char c : help) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!flowing.empty() && flowing.back() != ' ')) flowing += blank ? ' ' : c;
  }
  // No run is needed: formatRunReport writes a line for each figure even when its value is "n/a",
  // so a fresh state and tally are enough to collect the keys.
  const TesterState state;
  const SequenceTally tally;
  const RandomnessReport report = judgeRandomness(state, tally);
  const std::string printed = formatRunReport(state, report, report.verdict);
  std::size_t keys = 0;
  // Steps from line start to line start and relies on the report ending in a newline: the last
  // step then lands on printed.size(). Without that newline, find would give npos, npos + 1 is 0,
  // and the loop would start over without end.
  for (std::size_t line = 0; line < printed.size(); line = printed.find('\n', line) + 1) {
    const std::string key = printed.substr(line, printed.find(':', line) - line);
    SCOPED_TRACE(key);
    // The key has to stand alone, with a space before it and a space or comma after it, so that
    // "min" isn't found inside a longer word.
    const std::size_t at = flowing.find(' ' + key + ' ');
    EXPECT_TRUE(at != std::string::npos || flowing.find(' ' + key + ',') != std::string::npos);
    ++keys;
  }
  EXPECT_EQ(keys, 9 + report.sequence.size());  // count, tallies, ..., p-zeros, the tests, verdict
}

// What `--run NAME --seed HEX --count N` prints, worked out in the process.
std::string seededRunReport(int generator, std::uint32_t seed) {
  // Each call builds its own tester, so nothing carries over from an earlier run. 200000 values
  // are fewer than one kCountedRunBlock, and `stop` stays 0, so the flag can't cut the run short.
  WindowlessTester windowless(seed);
  volatile std::sig_atomic_t stop = 0;
  runCounted(windowless.tester(), generator, 200000, stop);
  const RandomnessReport report = judgeRandomness(windowless.tester().state());
  return formatRunReport(windowless.tester().state(), report, report.verdict);
}

// Comparing whole reports catches a difference in any printed figure. The repeat holds only if
// nothing from the clock enters a seeded run, which is why the windowless host reports a tick
// count of 0 when it has a seed. The neighbouring seed shows that the seed does have an effect.
TEST(RandtestCommandLine, SeededRunRepeats) {
  for (int generator : {kGeneratorMain, kGenerator1, kGenerator2, kGenerator3, kGenerator4}) {
    SCOPED_TRACE(generator);
    const std::string first = seededRunReport(generator, 0x1234);
    EXPECT_EQ(seededRunReport(generator, 0x1234), first);
    EXPECT_NE(seededRunReport(generator, 0x1235), first);
  }
}

}  // namespace
}  // namespace randtest
