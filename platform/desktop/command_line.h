#pragma once
// The command line shared by the five tools. Each program declares its own options, if any, on
// a QCommandLineParser; this adds --help and --version, answers them and refuses what the
// program does not take, before any window or display is needed.

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace platform {

// What the command line asks for, before anything is printed.
struct CommandLineVerdict {
  bool start = true;  // false: print and end with exitCode, without opening a window
  int exitCode = 0;
  QString out;  // for standard output (help, version)
  QString err;  // for standard error: one line naming the fault
};

// Adds --help and --version to `parser` and parses `arguments` (the program's name first).
// The application's name and version must be set. At most `maxPositional` arguments that are
// not options are taken; the Qt platform's own options (-platform, -display, -style, ...) are
// passed over, so that QApplication still sees them.
CommandLineVerdict judgeCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    int maxPositional = 0);

// judgeCommandLine on the program's own arguments; prints the answer and ends the program when
// it is not to start. Call before the QApplication exists, after naming the application and
// declaring the program's options: a program asked for --help needs no display.
QCommandLineParser& parseCommandLine(QCommandLineParser& parser, int argc, char** argv,
                                     int maxPositional = 0);

// Ends the program as an argument it cannot use ends it: `fault` on one line of standard error
// after the program's name, and exit code 1. For a value the parser took but the program refuses.
[[noreturn]] void refuseCommandLine(const QString& fault);

}  // namespace platform
