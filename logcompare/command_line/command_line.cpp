/*
 * Turns the program's arguments into a CommandLine and carries out --print. ParseCommandLine lets
 * the parser read argv, has ReadCommandLine check the combination of options and files, and then
 * has WithOwnBytes replace the decoded file names by ones made from the original argument bytes. A
 * mistake ends the process there; otherwise RunPrint turns the names back into bytes and hands
 * them to PrintComparison. Its SIGBUS handler must be installed before that call, since the logs
 * are read through mapped memory.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <signal.h>
#include <unistd.h>

#include "batch_print.h"
#include "file_name.h"
#include "platform/desktop/command_line.h"

namespace logcompare {

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Finds the record lines of one text log in another.\n"
      "\n"
      "A record line of Log A is one that, trimmed of blanks and control characters and\n"
      "upper-cased, is at least six characters long and begins with TEXT (so \"TEXTURE\n"
      "loaded\" is one). It is found where it stands in Log B together with its next two\n"
      "lines; the records not found are listed on the page Missing.\n"
      "\n"
      "Without files the window opens empty. One file is loaded into Log A; with two, the\n"
      "first goes into Log A, the second into Log B, and the two are compared at once;\n"
      "files after the second are ignored, as in a drop onto the window.\n"
      "\n"
      "--print A.log B.log runs the same comparison without a window and writes the result\n"
      "page to standard output; it takes exactly two files. To a file or a pipe the output is\n"
      "byte for byte what Save writes, CR LF after every line; to a terminal every line is\n"
      "shown as the window shows it: UTF-8 lines as they are, other lines converted from\n"
      "Windows-1251, control characters as \\xHH. Logs of fewer than seven lines print\n"
      "nothing, with one line on standard error saying so (status 0). A file that cannot be\n"
      "read is named on standard error with the reason (status 2). Ctrl+C (SIGINT) and\n"
      "SIGTERM end the comparison at once (status 130, 143).\n"
      "\n"
      "--print --missing writes the page Missing instead: every record line of Log A whose\n"
      "block is not in Log B, as a block of four Log A lines and an empty line, and the\n"
      "missing count at the end, byte for byte as that page's Save writes it.\n"
      "\n"
      "A file with NUL bytes in its first 64 KiB is named on standard error as looking\n"
      "binary and compared all the same; --refuse-binary makes that a failure (status 2).\n"
      "\n"
      "Either file may be - for standard input (not both), and either may be compressed\n"
      "with gzip, which is told by the content, not by the name:\n"
      "  zcat old.log.gz | logcompare --print - new.log\n"
      "  logcompare --print syslog.2.gz syslog > found.txt"));
  parser.addOption(QCommandLineOption(
      QStringLiteral("print"),
      QStringLiteral("Compare A.log with B.log without a window; the result page goes to "
                     "standard output.")));
  parser.addOption(QCommandLineOption(
      QStringLiteral("missing"),
      QStringLiteral("With --print: write the record lines of A.log missing from B.log instead "
                     "of those found.")));
  parser.addOption(QCommandLineOption(
      QStringLiteral("refuse-binary"),
      QStringLiteral("With --print: do not compare a file that looks binary (status 2).")));
  // Each syntax text holds part of the brackets, so the usage line reads [A.log [B.log]].
  parser.addPositionalArgument(QStringLiteral("A.log"), QStringLiteral("Log A; - for standard input."),
                               QStringLiteral("[A.log"));
  parser.addPositionalArgument(QStringLiteral("B.log"), QStringLiteral("Log B; - for standard input."),
                               QStringLiteral("[B.log]]"));
}

// Records at most one mistake, the first that applies, and leaves reporting it to the caller. Each
// text carries its own "logcompare: " prefix, since ParseCommandLine prints it unchanged.
CommandLine ReadCommandLine(const QCommandLineParser& parser) {
  CommandLine commandLine;
  commandLine.print = parser.isSet(QStringLiteral("print"));
  commandLine.missing = parser.isSet(QStringLiteral("missing"));
  commandLine.refuseBinary = parser.isSet(QStringLiteral("refuse-binary"));
  commandLine.files = parser.positionalArguments();
  // Tested first, so a forgotten --print is named before any fault in the files. With both options
  // given, the message names --missing.
  if (!commandLine.print && (commandLine.missing || commandLine.refuseBinary)) {
    commandLine.mistake = QStringLiteral("logcompare: --%1 goes with --print")
                              .arg(commandLine.missing ? QStringLiteral("missing")
                                                       : QStringLiteral("refuse-binary"));
  } else if (commandLine.print && commandLine.files.size() != 2) {
    commandLine.mistake = QStringLiteral("logcompare: --print takes exactly two files, A.log and B.log");
  } else if (commandLine.files.mid(0, 2).count(QStringLiteral("-")) == 2) {
    // Only the first two files are used, so only they are looked at: "- - c" is a mistake without
    // --print, "a - -" is not.
    commandLine.mistake = QStringLiteral("logcompare: only one of the two logs can be - (standard input)");
  }
  return commandLine;
}

// Finds the argument behind each file by walking argv once, since decoding can lose bytes that are
// not valid in the local encoding. For "logcompare --print a.log b.log" the walk starts at 1,
// passes --print, takes a.log at 2 and goes on from 3 for b.log. It relies on `files` keeping the
// order of the arguments.
QStringList WithOwnBytes(const QStringList& files, int argc, char** argv) {
  QStringList named;
  int next = 1;
  for (const QString& file : files) {
    // The files stand in the arguments in their order; the parser saw them decoded.
    while (next < argc && QString::fromLocal8Bit(argv[next]) != file) ++next;
    // Stepping past the match gives a repeated name, or two names that decode alike, an argument
    // each. When argv runs out, this file and those after it keep their decoded form.
    named << (next < argc ? FileNameFromBytes(argv[next++]) : file);
  }
  return named;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  // Files after the second are ignored, as in a drop, so any number is taken here.
  platform::parseCommandLine(parser, argc, argv, std::numeric_limits<int>::max());
  CommandLine commandLine = ReadCommandLine(parser);
  // Has to follow ReadCommandLine, which fills in the decoded names that are matched here.
  commandLine.files = WithOwnBytes(commandLine.files, argc, argv);
  if (!commandLine.mistake.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(commandLine.mistake));
    // EXIT_FAILURE, 1 on POSIX systems, keeps a wrong command line apart from the 2 that a failed
    // comparison returns.
    std::exit(EXIT_FAILURE);
  }
  return commandLine;
}

namespace {

// A log file cut shorter while it is compared: reading its lost part is a failed read.
void ReportLostFile(int) {
  // Runs as a signal handler, on whichever thread touched the lost part, so it keeps to write and
  // _exit, which are allowed there. Page text still in the output buffer is dropped; what was
  // already written stays.
  constexpr char kText[] = "logcompare: cannot read a log: the file was cut short while it was read\n";
  // The result is taken only to satisfy a compiler that warns when it is ignored: the process ends
  // either way.
  [[maybe_unused]] const ssize_t wrote = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(2);
}

}  // namespace

int RunPrint(const CommandLine& commandLine) {
  // Guards the two index accesses below when the CommandLine was not checked by ParseCommandLine.
  if (!commandLine.print || commandLine.files.size() != 2) return EXIT_FAILURE;
  // The braces clear the whole structure, so no flags are set by chance.
  struct sigaction action {};
  action.sa_handler = ReportLostFile;
  ::sigaction(SIGBUS, &action, nullptr);
  // SIGINT and SIGTERM keep their usual effect: the run ends at once.
  PrintOptions options;
  options.missing = commandLine.missing;
  options.refuseBinary = commandLine.refuseBinary;
  // FileNameBytes is the counterpart of the FileNameFromBytes call in WithOwnBytes; the two have
  // to change together or a name may no longer reach its file.
  return PrintComparison(FileNameBytes(commandLine.files[0]), FileNameBytes(commandLine.files[1]),
                         STDOUT_FILENO, stderr, options);
}

}  // namespace logcompare
