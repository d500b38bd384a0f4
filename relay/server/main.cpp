// relayserver: the relay chat server with its log window.

#include <QApplication>
#include <QCommandLineParser>

#include "platform/desktop/app_startup.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/drawing_threads.h"
#include "platform/desktop/program_identity.h"
#include "platform/desktop/standard_descriptors.h"
#include "platform/net/descriptor_limit.h"
#include "platform/net/socket_address.h"
#include "relay/server/server_window.h"

int main(int argc, char** argv) {
  platform::openMissingStandardDescriptors();
  platform::catchTerminationSignals();
  platform::ignoreBrokenPipes();
  QCoreApplication::setApplicationName(QStringLiteral("relayserver"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Relay chat server on TCP port 3210.\n"
      "Its window shows every connection, login and message it relays; the same lines go to\n"
      "standard output."));
  const QCommandLineOption listen(
      QStringLiteral("listen"),
      QStringLiteral("Listens on ADDRESS, an IPv4 address of this machine, only (default: "
                     "every address)."),
      QStringLiteral("ADDRESS"));
  options.addOption(listen);
  platform::parseCommandLine(options, argc, argv);
  std::uint32_t address = 0;  // every address of the machine
  if (options.isSet(listen)) {
    const QString text = options.value(listen);
    const std::optional<std::uint32_t> parsed =
        platform::parseDottedAddress(text.toUtf8().toStdString());
    if (!parsed) {
      platform::refuseCommandLine(QStringLiteral("Invalid listening address '") + text +
                                  QStringLiteral("'."));
    }
    address = *parsed;
  }
  platform::chooseDisplayPlatform();
  platform::raiseOpenDescriptorLimit();  // thousands of clients, one descriptor each
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows(platform::entryIcon(QColor(0x1f, 0x4e, 0x8c), QStringLiteral("S"), 34));
  relay::ServerWindow window(relay::RELAY_PORT, address);
  if (!window.is_listening()) return 2;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
