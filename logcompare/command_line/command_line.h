#pragma once
// What logcompare is asked to do by its command line: open the window, with up to two files
// loaded, or compare two files without a window (--print).

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace logcompare {

struct CommandLine {
  bool print = false;
  bool missing = false;        // --missing: print the records missing from Log B
  bool refuseBinary = false;   // --refuse-binary: a binary-looking file is a failure
  QStringList files;  // with their own bytes (file_name.h)
  QString mistake;  // a mistake the parser cannot see itself; empty when there is none
};

// Sets up `parser` with logcompare's description, options and file arguments.
void DescribeOptions(QCommandLineParser& parser);
// The parser's files, in their order, with the bytes they have in `argv`.
QStringList WithOwnBytes(const QStringList& files, int argc, char** argv);
// Reads what `parser` found in the arguments.
CommandLine ReadCommandLine(const QCommandLineParser& parser);

// The two together on the program's own arguments, before any application object exists:
// --help, --version and unknown options are answered as in every program of the kit, which
// ends the program; a mistake found here is reported on standard error and ends it with
// status 1, as the parser's own mistakes do.
CommandLine ParseCommandLine(int argc, char** argv);

// Runs a --print command line; the program's exit status.
int RunPrint(const CommandLine& commandLine);

}  // namespace logcompare
