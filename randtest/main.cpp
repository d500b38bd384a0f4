// randtest: a tester for generators of 32-bit pseudo-random values.

#include <QApplication>
#include <cstdio>
#include <memory>
#include <new>

#include "app_startup.h"
#include "command_line.h"
#include "drawing_threads.h"
#include "program_identity.h"
#include "standard_descriptors.h"
#include "tester_window.h"

int main(int argc, char** argv) {
  platform::openMissingStandardDescriptors();
  // A stream of values, or a command line that is refused, needs no window.
  std::optional<std::string> input;
  if (const auto exitCode = randtest::runCommandLine(argc, argv, input)) return *exitCode;
  platform::catchTerminationSignals();
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  platform::requireDisplay(argc, argv);
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows();
  // The window handles memory running out while it runs; a window that cannot be made at all
  // (the tests' counters did not fit) ends the program as a run without a window does.
  std::unique_ptr<randtest::TForm1> window;
  try {
    window = std::make_unique<randtest::TForm1>();
  } catch (const std::bad_alloc&) {
    std::fputs("randtest: out of memory\n", stderr);
    return 1;
  }
  if (input) window->offerInput(*input);
  window->show();
  platform::closeOnTerminationSignals(*window);
  return app.exec();
}
