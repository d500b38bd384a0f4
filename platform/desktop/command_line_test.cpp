/*
 * Checks how a command line is judged before a program starts, without ending the test program,
 * since judgeCommandLine returns its verdict instead of printing or exiting. A fixture sets the
 * application's name and version, which the expected usage, version and error texts repeat. Its
 * judge helper builds a parser with one option that takes a value and passes a list of arguments
 * through. One test runs a table of verdicts, the other looks into the help text.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Names the application "demo" 1.0 for one case and gives the test's own names back after.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    savedName_ = QCoreApplication::applicationName();
    savedVersion_ = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationName(QStringLiteral("demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
  }
  void TearDown() override {
    QCoreApplication::setApplicationName(savedName_);
    QCoreApplication::setApplicationVersion(savedVersion_);
  }

  // A program with one option of its own that takes a value.
  static platform::CommandLineVerdict judge(const QStringList& arguments, int maxPositional = 0) {
    // A new parser for each call: judgeCommandLine adds its own options to the parser it is given,
    // so one kept between cases would get them twice.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Does a demo."));
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Starts from HEX."),
                      QStringLiteral("HEX")});
    // The first entry stands for the program's path. The expected texts begin with plain "demo",
    // so a message that printed the whole path would fail.
    return platform::judgeCommandLine(parser, QStringList{QStringLiteral("/opt/x y/demo")} +
                                                  arguments,
                                      maxPositional);
  }

 private:
  QString savedName_;
  QString savedVersion_;
};

TEST_F(CommandLine, AnswersOrRefusesWithoutStartingTheProgram) {
  struct Case {
    QStringList arguments;
    int maxPositional;
    bool start;
    int exitCode;
    const char* out;  // the start of standard output
    const char* err;  // all of standard error
  };
  // A fault outranks a request for help: "--help --bogus" must end with 1 and print no usage. With
  // at most two positional arguments, "a b c" names c, the first one too many.
  const Case cases[] = {
      {{}, 0, true, 0, "", ""},
      {{"--seed", "1f"}, 0, true, 0, "", ""},
      {{"-platform", "offscreen", "-style=fusion", "--reverse"}, 0, true, 0, "", ""},
      {{"a.log", "b.log"}, 2, true, 0, "", ""},
      {{"--help"}, 0, false, 0, "Usage: demo [options]\nDoes a demo.\n", ""},
      {{"-h"}, 0, false, 0, "Usage: demo [options]\n", ""},
      {{"-?"}, 0, false, 0, "Usage: demo [options]\n", ""},
      {{"--version"}, 0, false, 0, "demo 1.0\n", ""},
      {{"-v"}, 0, false, 0, "demo 1.0\n", ""},
      {{"--bogus"}, 0, false, 1, "", "demo: Unknown option 'bogus'.\n"},
      {{"-x", "--y"}, 0, false, 1, "", "demo: Unknown options: x, y.\n"},
      {{"--help", "--bogus"}, 0, false, 1, "", "demo: Unknown option 'bogus'.\n"},
      {{"--seed"}, 0, false, 1, "", "demo: Missing value after '--seed'.\n"},
      {{"file"}, 0, false, 1, "", "demo: Unexpected argument 'file'.\n"},
      {{"a", "b", "c"}, 2, false, 1, "", "demo: Unexpected argument 'c'.\n"},
  };
  for (const Case& c : cases) {
    const auto verdict = judge(c.arguments, c.maxPositional);
    const QString shown = c.arguments.join(QLatin1Char(' '));
    EXPECT_EQ(verdict.start, c.start) << shown.toStdString();
    EXPECT_EQ(verdict.exitCode, c.exitCode) << shown.toStdString();
    const QString out = QString::fromUtf8(c.out);
    // Only as much of the output as the case gives is compared, so help can go on after its usage
    // line. An empty expectation matches any output.
    EXPECT_EQ(verdict.out.left(out.size()), out) << shown.toStdString();
    EXPECT_EQ(verdict.err, QString::fromUtf8(c.err)) << shown.toStdString();
  }
}

TEST_F(CommandLine, HelpListsTheProgramsOptionsButNotQtsOwn) {
  const QString help = judge({QStringLiteral("--help")}).out;
  for (const char* listed : {"--seed <HEX>", "--help", "--version", "QT_QPA_PLATFORM"}) {
    EXPECT_TRUE(help.contains(QLatin1String(listed))) << listed;
  }
  // The search is case-sensitive, so the QT_QPA_PLATFORM expected above does not count as a hit
  // for "platform <".
  for (const char* hidden : {"platform <", "-style", "help-all"}) {
    EXPECT_FALSE(help.contains(QLatin1String(hidden))) << hidden;
  }
}

}  // namespace
