#pragma once
// What logcompare is asked to do by its command line: open the window, with up to two files
// loaded, or compare two files without a window (--print).

#include <QString>
#include <QStringList>

class QCommandLineParser;
class QCoreApplication;

namespace logcompare {

struct CommandLine {
  bool print = false;
  QStringList files;
  QString mistake;  // a mistake the parser cannot see itself; empty when there is none
};

// Whether the program needs its window: not for --print, --help or --version (before any
// "--"), which run without a display. Anything else goes to the window's application, which
// takes Qt's own options (-platform, -style) before the parser refuses what is left unknown.
bool NeedsWindow(int argc, const char* const* argv);

// Sets up `parser` with logcompare's description, options and file arguments.
void DescribeOptions(QCommandLineParser& parser);
// Reads what `parser` found in the arguments.
CommandLine ReadCommandLine(const QCommandLineParser& parser);

// The two together on the program's own arguments: --help, --version and unknown options are
// answered by the parser, which ends the program; a mistake found here is reported on
// standard error and ends it with status 1, as the parser's own mistakes do.
CommandLine ParseCommandLine(const QCoreApplication& app);

// Runs a --print command line; the program's exit status.
int RunPrint(const CommandLine& commandLine);

}  // namespace logcompare
