// randtest: a tester for generators of 32-bit pseudo-random values.

#include <QApplication>
#include <QCommandLineParser>

#include "app_startup.h"
#include "command_line.h"
#include "tester_window.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Tester for generators of 32-bit pseudo-random values.\n"
      "Counts how often each of the 32 bits of the values is 1 and shows the tallies, their\n"
      "spread, a bar chart and a scatter picture."));
  platform::parseCommandLine(options, argc, argv);
  platform::chooseDisplayPlatform();
  QApplication app(argc, argv);
  randtest::TForm1 window;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
