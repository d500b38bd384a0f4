/*
 * Starts the XOR tool as a Qt widgets program: process-level setup and the command line come
 * first, then the application object, then the one form, and the event loop supplies the exit
 * code.
 */
#include <QApplication>
#include <QCommandLineParser>

#include "app_startup.h"
#include "command_line.h"
#include "drawing_threads.h"
#include "program_identity.h"
#include "standard_descriptors.h"
#include "xor_form.h"

int main(int argc, char** argv) {
  platform::openMissingStandardDescriptors();
  platform::catchTerminationSignals();
  QCoreApplication::setApplicationName(QStringLiteral("textxor"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Combines two short texts by XOR.\n"
      "Shows the result as text and as hexadecimal codes, flags unprintable results and\n"
      "replaces the characters that cause them."));
  platform::parseCommandLine(options, argc, argv);
  platform::requireDisplay(argc, argv);
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows(
      platform::entryIcon(QColor(0x5d, 0x40, 0x37), QStringLiteral("\u2295"), 36));
  // Declared after the application object, so it is destroyed before it, as Qt requires of
  // widgets.
  textxor::TForm1 form;
  form.show();
  platform::closeOnTerminationSignals(form);
  return app.exec();
}
