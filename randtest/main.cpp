// randtest: a tester for generators of 32-bit pseudo-random values.

#include <QApplication>
#include <cstdio>
#include <new>

#include "app_startup.h"
#include "command_line.h"
#include "drawing_threads.h"
#include "program_identity.h"
#include "standard_descriptors.h"
#include "tester_window.h"

namespace {

int runRandtest(int argc, char** argv) {
  // A stream of values, or a command line that is refused, needs no window.
  std::optional<std::string> input;
  if (const auto exitCode = randtest::runCommandLine(argc, argv, input)) return *exitCode;
  platform::catchTerminationSignals();
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  platform::requireDisplay(argc, argv);
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows();
  randtest::TForm1 window;
  if (input) window.offerInput(*input);
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  platform::openMissingStandardDescriptors();
  // The window handles memory running out while it runs. Where nothing else can (the window or
  // the command line's help could not be made), the program ends as a run without a window does.
  try {
    return runRandtest(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("randtest: out of memory\n", stderr);
    return 1;
  }
}
