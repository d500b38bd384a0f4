/*
 * Checks how arguments become a CommandLine without starting the program. The table test gives
 * each argument list to a fresh parser that DescribeOptions has set up, and ReadCommandLine then
 * reads what that parser found, so describing, parsing and reading have to come in this order. The
 * second test calls WithOwnBytes directly and reads the names back through FileNameBytes.
 */
#include "command_line.h"
#include "file_name.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <vector>

namespace logcompare {
namespace {

TEST(LogcompareCommandLine, ReadsFilesAndPrint) {
  const struct {
    QStringList arguments;
    bool parses;
    bool print;
    QStringList files;
    bool mistake;
  } cases[] = {
      {{"logcompare"}, true, false, {}, false},
      {{"logcompare", "a.log"}, true, false, {"a.log"}, false},
      {{"logcompare", "a.log", "b.log", "c.log"}, true, false, {"a.log", "b.log", "c.log"}, false},
      {{"logcompare", "--print", "a.log", "b.log"}, true, true, {"a.log", "b.log"}, false},
      {{"logcompare", "--print", "a.log"}, true, true, {"a.log"}, true},
      {{"logcompare", "--print", "a", "b", "c"}, true, true, {"a", "b", "c"}, true},
      {{"logcompare", "--", "--print"}, true, false, {"--print"}, false},
      {{"logcompare", "--print", "-", "b.log"}, true, true, {"-", "b.log"}, false},
      {{"logcompare", "-", "b.log"}, true, false, {"-", "b.log"}, false},
      {{"logcompare", "--print", "-", "-"}, true, true, {"-", "-"}, true},
      {{"logcompare", "-", "-"}, true, false, {"-", "-"}, true},
      {{"logcompare", "--prin", "a", "b"}, false, false, {}, false},
      // The page Missing and the refusal of binary files are for --print only.
      {{"logcompare", "--print", "--missing", "a", "b"}, true, true, {"a", "b"}, false},
      {{"logcompare", "--missing", "a", "b"}, true, false, {"a", "b"}, true},
      {{"logcompare", "--refuse-binary", "a", "b"}, true, false, {"a", "b"}, true},
  };
  for (const auto& c : cases) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    const QString shown = c.arguments.join(' ');
    // parse() reports an unknown option by returning false and lets the test go on. A wrong result
    // here stops the whole table, because the checks below would read a parser in an unexpected
    // state.
    ASSERT_EQ(parser.parse(c.arguments), c.parses) << shown.toStdString();
    if (!c.parses) continue;
    const CommandLine read = ReadCommandLine(parser);
    EXPECT_EQ(read.print, c.print) << shown.toStdString();
    // The expectation comes from the arguments themselves, so a row with "--missing" after "--",
    // where it is a file name, would need a column of its own.
    EXPECT_EQ(read.missing, c.arguments.contains("--missing")) << shown.toStdString();
    EXPECT_EQ(read.files, c.files) << shown.toStdString();
    // Only the presence of a mistake is compared, not its wording.
    EXPECT_EQ(!read.mistake.isEmpty(), c.mistake) << shown.toStdString();
  }
}

TEST(LogcompareCommandLine, FilesKeepTheBytesOfTheirArguments) {
  // The parser sees "\xEB\xEE\xE3.log" as U+FFFD three times; the file keeps its bytes, even
  // where an option's value decodes the same.
  char program[] = "logcompare";
  char platform[] = "-platform";
  char value[] = "\xE0\xE0";
  char print[] = "--print";
  char first[] = "\xEB\xEE\xE3.log";
  char second[] = "\xE1\xE1";
  // In a UTF-8 locale both `value` and `second` decode to two U+FFFD, so the decoded text alone
  // cannot tell them apart. The array has no closing null; the count of 6 is its only bound.
  char* argv[] = {program, platform, value, print, first, second};
  const QStringList decoded = {QString::fromLocal8Bit(first), QString::fromLocal8Bit(second)};
  const QStringList named = WithOwnBytes(decoded, 6, argv);
  ASSERT_EQ(named.size(), 2);
  EXPECT_EQ(FileNameBytes(named[0]), first);
  EXPECT_EQ(FileNameBytes(named[1]), second);
}

}  // namespace
}  // namespace logcompare
