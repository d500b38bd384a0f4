// relayserver: the relay chat server with its log window.

#include <QApplication>
#include <QCommandLineParser>

#include "platform/desktop/standard_descriptors.h"
#include "platform/desktop/app_startup.h"
#include "platform/desktop/command_line.h"
#include "platform/net/descriptor_limit.h"
#include "platform/net/socket_address.h"
#include "platform/desktop/program_identity.h"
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
      QStringLiteral("Listens on ADDRESS only, an IPv4 or IPv6 address of this machine; :: is "
                     "every address of both families (default: every IPv4 address)."),
      QStringLiteral("ADDRESS"));
  options.addOption(listen);
  const QCommandLineOption echo_text(
      QStringLiteral("echo-text"),
      QStringLiteral("Whether standard output shows the text of messages: yes (default) or no, "
                     "which shows each message's size in its place. The window shows it "
                     "always."),
      QStringLiteral("yes|no"), QStringLiteral("yes"));
  options.addOption(echo_text);
  platform::parseCommandLine(options, argc, argv);
  const QString echo_choice = options.value(echo_text);
  if (echo_choice != QStringLiteral("yes") && echo_choice != QStringLiteral("no")) {
    platform::refuseCommandLine(QStringLiteral("Invalid value '") + echo_choice +
                                QStringLiteral("' for --echo-text: yes or no."));
  }
  platform::SocketAddress address;  // every IPv4 address of the machine
  if (options.isSet(listen)) {
    const QString text = options.value(listen);
    const std::string bytes = text.toUtf8().toStdString();
    if (const std::optional<std::uint32_t> ipv4 = platform::parseDottedAddress(bytes)) {
      address.address = *ipv4;
    } else if (const std::optional<platform::SocketAddress> ipv6 =
                   platform::parseIpv6Address(bytes)) {
      address = *ipv6;
    } else {
      platform::refuseCommandLine(QStringLiteral("Invalid listening address '") + text +
                                  QStringLiteral("'."));
    }
  }
  platform::chooseDisplayPlatform();
  platform::raiseOpenDescriptorLimit();  // thousands of clients, one descriptor each
  QApplication app(argc, argv);
  platform::identifyWindows(platform::entryIcon(QColor(0x1f, 0x4e, 0x8c), QStringLiteral("S"), 34));
  relay::ServerWindow window(relay::RELAY_PORT, address);
  if (!window.is_listening()) return 2;
  window.network().core().set_echo_text(echo_choice == QStringLiteral("yes"));
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
