/*
 * Checks readCommandLine through its three outcomes: a stream request, a text to show, or an
 * error. Each argument list starts with the program name, and the cases run from a table or a
 * short loop.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace randtest {
namespace {

TEST(RandtestCommandLine, ReadsTheStreamOptionsOrSaysWhatIsWrong) {
  struct Case {
    QStringList options;
    bool stream;
    int generator;
    std::optional<std::uint32_t> seed;
    std::optional<std::uint64_t> count;
    const char* error;  // "" when the options are taken
  };
  // The limits come in pairs: 18446744073709551615, the largest 64-bit count, is taken and one
  // more is refused; eight hexadecimal seed digits are taken and nine are refused. Letter case
  // counts in a generator name, so "main" passes and "Main" fails.
  const Case cases[] = {
      {{}, false, 0, {}, {}, ""},
      {{"--stream", "main"}, true, 0, {}, {}, ""},
      {{"--stream=4", "--seed", "c0ffee", "--count", "18446744073709551615"},
       true, 4, 0xC0FFEE, 18446744073709551615u, ""},
      {{"--stream", "2", "--seed", "FFFFFFFF", "--count", "0"}, true, 2, 0xFFFFFFFF, 0, ""},
      {{"--stream", "Main"}, false, 0, {}, {}, "--stream takes the name of a generator"},
      {{"--stream", "5"}, false, 0, {}, {}, "--stream takes the name of a generator"},
      {{"--stream", "1", "--seed", "123456789"}, false, 0, {}, {}, "--seed takes a hexadecimal"},
      {{"--stream", "1", "--seed", "0x12"}, false, 0, {}, {}, "--seed takes a hexadecimal"},
      {{"--stream", "1", "--count", "-1"}, false, 0, {}, {}, "--count takes a whole number"},
      {{"--stream", "1", "--count", "18446744073709551616"}, false, 0, {}, {}, "--count takes"},
      {{"--stream", "1", "--count", "10k"}, false, 0, {}, {}, "--count takes"},
      {{"--count", "10"}, false, 0, {}, {}, "--seed and --count go with --stream"},
      {{"--stream", "1", "extra"}, false, 0, {}, {}, "Unexpected argument 'extra'."},
      {{"--strem", "1"}, false, 0, {}, {}, "Unknown option 'strem'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const CommandLine read = readCommandLine(QStringList{"randtest"} + c.options);
    // Matches a prefix, so a case may give just the start of a message. The prefix "" matches
    // every text, so the next check is what catches an unexpected error in an accepted case.
    EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
    EXPECT_EQ(read.error.empty(), *c.error == '\0');
    // ASSERT, because the checks below dereference the stream.
    ASSERT_EQ(read.stream.has_value(), c.stream);
    if (!c.stream) continue;
    EXPECT_EQ(read.stream->generator, c.generator);
    EXPECT_EQ(read.stream->seed, c.seed);
    EXPECT_EQ(read.stream->count, c.count);
  }
}

TEST(RandtestCommandLine, HelpAndVersionAreTextsToShow) {
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  for (const char* option : {"--help", "-h", "-?"}) {
    // A valid --stream follows the help option, to show that help wins and no stream is returned.
    const CommandLine read = readCommandLine({"randtest", option, "--stream", "main"});
    EXPECT_NE(read.text.find("--stream <NAME>"), std::string::npos) << option;
    EXPECT_FALSE(read.stream);
  }
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  QCoreApplication::setApplicationVersion(QStringLiteral("9.9"));
  EXPECT_EQ(readCommandLine({"randtest", "--version"}).text, "randtest 9.9\n");
}

}  // namespace
}  // namespace randtest
