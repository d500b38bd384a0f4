/*
 * Runs a table of argument lists through DescribeOptions, the parser and ReadCommandLine, in that
 * order, and compares the print flag, the files and whether a mistake was found.
 */
#include "command_line.h"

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
    // Wrong numbers of files still parse: one or three with --print are a mistake that
    // ReadCommandLine reports, while three without --print are none.
    bool mistake;
  } cases[] = {
      {{"logcompare"}, true, false, {}, false},
      {{"logcompare", "a.log"}, true, false, {"a.log"}, false},
      {{"logcompare", "a.log", "b.log", "c.log"}, true, false, {"a.log", "b.log", "c.log"}, false},
      {{"logcompare", "--print", "a.log", "b.log"}, true, true, {"a.log", "b.log"}, false},
      {{"logcompare", "--print", "a.log"}, true, true, {"a.log"}, true},
      {{"logcompare", "--print", "a", "b", "c"}, true, true, {"a", "b", "c"}, true},
      {{"logcompare", "--", "--print"}, true, false, {"--print"}, false},
      {{"logcompare", "--prin", "a", "b"}, false, false, {}, false},
  };
  for (const auto& c : cases) {
    // A new parser for each row, so no options or results carry over.
    QCommandLineParser parser;
    DescribeOptions(parser);
    const QString shown = c.arguments.join(' ');
    ASSERT_EQ(parser.parse(c.arguments), c.parses) << shown.toStdString();
    // "--prin" is not taken as short for "--print"; after such a failure there is nothing to read.
    if (!c.parses) continue;
    const CommandLine read = ReadCommandLine(parser);
    EXPECT_EQ(read.print, c.print) << shown.toStdString();
    EXPECT_EQ(read.files, c.files) << shown.toStdString();
    EXPECT_EQ(!read.mistake.isEmpty(), c.mistake) << shown.toStdString();
  }
}

}  // namespace
}  // namespace logcompare
