// logcompare: finds the record lines of one text log in another.

#include <QApplication>
#include <QCommandLineParser>

#include "app_startup.h"
#include "command_line.h"
#include "comparison_window.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  QCoreApplication::setApplicationName(QStringLiteral("logcompare"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Finds the record lines of one text log in another.\n"
      "Drop two text files onto its window to load and compare them."));
  platform::parseCommandLine(options, argc, argv);
  platform::chooseDisplayPlatform();
  QApplication app(argc, argv);
  TForm1 window;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
