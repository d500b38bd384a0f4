/*
 * Turns the program's arguments into a CommandLine and runs the comparison that --print asks for.
 * ParseCommandLine sets up the parser, lets it read argv and checks the outcome, ending the
 * process on a mistake; RunPrint takes the accepted CommandLine on to PrintComparison. The SIGBUS
 * handler has to be in place before that call, because the logs are read through mapped memory.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <signal.h>
#include <unistd.h>

#include "batch_print.h"
#include "platform/command_line.h"

namespace logcompare {

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Finds the record lines of one text log in another.\n"
      "\n"
      "A record line of Log A begins with TEXT; it is found where it stands in Log B\n"
      "together with its next two lines.\n"
      "\n"
      "Without files the window opens empty. One file is loaded into Log A; with two, the\n"
      "first goes into Log A, the second into Log B, and the two are compared at once;\n"
      "files after the second are ignored, as in a drop onto the window.\n"
      "\n"
      "--print A.log B.log runs the same comparison without a window and writes the result\n"
      "page to standard output, byte for byte with CR LF after every line, exit status 0.\n"
      "Logs of fewer than seven lines print nothing (status 0). A file that cannot be read\n"
      "prints the window's error text to standard error (status 2)."));
  parser.addOption(QCommandLineOption(
      QStringLiteral("print"),
      QStringLiteral("Compare A.log with B.log without a window; the result page goes to "
                     "standard output.")));
  // The two bracketed names join in the usage line as [A.log [B.log]]: a second file makes sense
  // only after a first.
  parser.addPositionalArgument(QStringLiteral("A.log"), QStringLiteral("Log A."),
                               QStringLiteral("[A.log"));
  parser.addPositionalArgument(QStringLiteral("B.log"), QStringLiteral("Log B."),
                               QStringLiteral("[B.log]]"));
}

CommandLine ReadCommandLine(const QCommandLineParser& parser) {
  CommandLine commandLine;
  commandLine.print = parser.isSet(QStringLiteral("print"));
  commandLine.files = parser.positionalArguments();
  // Only --print fixes the count: files a, b and c are a mistake with it and pass without it.
  if (commandLine.print && commandLine.files.size() != 2) {
    commandLine.mistake = QStringLiteral("--print needs two files, A.log and B.log.");
  }
  return commandLine;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  // Files after the second are ignored, as in a drop, so any number is taken here.
  platform::parseCommandLine(parser, argc, argv, std::numeric_limits<int>::max());
  CommandLine commandLine = ReadCommandLine(parser);
  // The process ends here and not in ReadCommandLine, which can therefore be called without that
  // risk.
  if (!commandLine.mistake.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(commandLine.mistake));
    std::exit(EXIT_FAILURE);
  }
  return commandLine;
}

namespace {

// A log file cut shorter while it is compared: reading its lost part is a failed read.
void ReportLostFile(int) {
  // An array and not a pointer, so that sizeof counts the text; the 1 taken off below is its
  // closing NUL.
  constexpr char kText[] = "Failed to Load Stream.\n";
  // write and _exit are allowed in a signal handler, stdio is not. Returning instead would repeat
  // the faulting read.
  [[maybe_unused]] const ssize_t wrote = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(2);
}

}  // namespace

int RunPrint(const CommandLine& commandLine) {
  // files[0] and files[1] are read below, so the count is checked again for a CommandLine that did
  // not come from ParseCommandLine.
  if (!commandLine.print || commandLine.files.size() != 2) return EXIT_FAILURE;
  struct sigaction action {};
  action.sa_handler = ReportLostFile;
  ::sigaction(SIGBUS, &action, nullptr);
  return PrintComparison(QFile::encodeName(commandLine.files[0]).toStdString(),
                         QFile::encodeName(commandLine.files[1]).toStdString(), STDOUT_FILENO,
                         stderr);
}

}  // namespace logcompare
