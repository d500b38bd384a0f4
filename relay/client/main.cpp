// relayclient: the relay chat client with its log window.

#include <QApplication>
#include <QCommandLineParser>

#include "platform/desktop/app_startup.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/drawing_threads.h"
#include "platform/desktop/program_identity.h"
#include "platform/desktop/standard_descriptors.h"
#include "relay/client/client_window.h"

// Setup that needs no QApplication comes first; the application name is static in Qt, so it can be
// set before the object exists. Widgets and windows are made only after `app`.
int main(int argc, char** argv) {
  platform::openMissingStandardDescriptors();
  platform::catchTerminationSignals();
  platform::ignoreBrokenPipes();
  QCoreApplication::setApplicationName(QStringLiteral("relayclient"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Relay chat client of relayserver.\n"
      "Connect, log in, see who is there, send messages and log out from its File menu; every\n"
      "command and server record goes into its log and to standard output."));
  // Parsed from the raw argc and argv, before the display is required and before QApplication
  // takes its own options out of them.
  platform::parseCommandLine(options, argc, argv);
  platform::requireDisplay(argc, argv);
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows(platform::entryIcon(QColor(0x2e, 0x7d, 0x32), QStringLiteral("C"), 34));
  // Declared after `app`, so it is destroyed before it, as Qt requires of widgets.
  relay::client::ClientWindow window;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
