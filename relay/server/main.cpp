// relayserver: the relay chat server with its log window.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>
#include <memory>

#include "platform/desktop/app_startup.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/drawing_threads.h"
#include "platform/desktop/program_identity.h"
#include "platform/desktop/standard_descriptors.h"
#include "platform/net/descriptor_limit.h"
#include "platform/net/socket_address.h"
#include "platform/net/tls_context.h"
#include "platform/text/terminal_text.h"
#include "relay/server/server_window.h"

// The order matters: the options are checked before any certificate file is made, the certificate
// is loaded before the window is built, and TLS is started before the window is shown. A failure
// to make or load the certificate or to listen returns 2; otherwise the result is that of the
// event loop.
int main(int argc, char** argv) {
  // Comes first, since a file or socket opened while a standard descriptor is missing would take
  // its number, and text meant for standard error would then go into it.
  platform::openMissingStandardDescriptors();
  platform::catchTerminationSignals();
  // Writing to a connection the peer has closed raises SIGPIPE, which by default ends the process;
  // when it is ignored, the write fails with an error instead.
  platform::ignoreBrokenPipes();
  QCoreApplication::setApplicationName(QStringLiteral("relayserver"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Relay chat server on TCP port 3210, and TLS on port 3211 with --tls-cert.\n"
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
  const QCommandLineOption tls_cert(
      QStringLiteral("tls-cert"),
      QStringLiteral("Also serves TLS 1.3, with the certificate (chain) in FILE, PEM."),
      QStringLiteral("FILE"));
  const QCommandLineOption tls_key(QStringLiteral("tls-key"),
                                   QStringLiteral("The private key of --tls-cert in FILE, PEM."),
                                   QStringLiteral("FILE"));
  // The default stands twice, in the help text and as the last argument. Only the argument has an
  // effect, so the two have to be changed together.
  const QCommandLineOption tls_port(
      QStringLiteral("tls-port"),
      QStringLiteral("The TCP port of TLS, on the same address as plain text (default: 3211)."),
      QStringLiteral("PORT"), QStringLiteral("3211"));
  const QCommandLineOption tls_make_cert(
      QStringLiteral("tls-make-cert"),
      QStringLiteral("Makes a self-signed certificate for this machine's name, and its key, at "
                     "--tls-cert and --tls-key first, when neither file is there."));
  options.addOption(tls_make_cert);
  const QCommandLineOption tls_handshake_limit(
      QStringLiteral("tls-handshake-limit"),
      QStringLiteral("Closes a TLS connection whose handshake has not finished after SECONDS "
                     "(default: 10)."),
      QStringLiteral("SECONDS"), QStringLiteral("10"));
  options.addOption(tls_cert);
  options.addOption(tls_key);
  options.addOption(tls_handshake_limit);
  options.addOption(tls_port);
  platform::parseCommandLine(options, argc, argv);
  // value() gives the default when the option is absent, so one check covers both cases. The
  // comparison is exact: "Yes" is refused.
  const QString echo_choice = options.value(echo_text);
  if (echo_choice != QStringLiteral("yes") && echo_choice != QStringLiteral("no")) {
    // This and the checks below count on refuseCommandLine not returning, as nothing after the
    // call keeps main from going on with the bad value.
    platform::refuseCommandLine(QStringLiteral("Invalid value '") + echo_choice +
                                QStringLiteral("' for --echo-text: yes or no."));
  }
  platform::SocketAddress address;  // every IPv4 address of the machine
  if (options.isSet(listen)) {
    const QString text = options.value(listen);
    const std::string bytes = text.toUtf8().toStdString();
    // An IPv4 address fills in one field and leaves the others as constructed, while an IPv6
    // address replaces the whole value.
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
  bool port_read = false;
  const uint tls_port_number = options.value(tls_port).toUInt(&port_read);
  // The upper bound keeps the later cast to 16 bits from changing the number, as 65536 would
  // become 0. RELAY_PORT is ruled out because the plain-text listener has it on the same address.
  if (!port_read || tls_port_number == 0 || tls_port_number > 65535 ||
      tls_port_number == relay::RELAY_PORT) {
    platform::refuseCommandLine(QStringLiteral("Invalid TLS port '") + options.value(tls_port) +
                                QStringLiteral("'."));
  }
  bool limit_read = false;
  const uint handshake_seconds = options.value(tls_handshake_limit).toUInt(&limit_read);
  // The upper bound also keeps the later conversion to milliseconds within an int: 3600 seconds
  // give 3600000.
  if (!limit_read || handshake_seconds == 0 || handshake_seconds > 3600) {
    platform::refuseCommandLine(QStringLiteral("Invalid TLS handshake limit '") +
                                options.value(tls_handshake_limit) +
                                QStringLiteral("': 1 to 3600 seconds."));
  }
  // Unequal only when exactly one of the two is given, so from here on a test of tls_cert answers
  // for tls_key as well.
  if (options.isSet(tls_cert) != options.isSet(tls_key)) {
    platform::refuseCommandLine(QStringLiteral("--tls-cert and --tls-key go together."));
  }
  // Stays null without --tls-cert, which is what leaves TLS off further down. start_tls gets the
  // context by reference; declared ahead of the window, it is destroyed after it.
  std::unique_ptr<platform::TlsServerContext> tls;
  if (options.isSet(tls_make_cert) && !options.isSet(tls_cert)) {
    platform::refuseCommandLine(QStringLiteral("--tls-make-cert needs --tls-cert and --tls-key."));
  }
  if (options.isSet(tls_cert)) {
    std::string why;
    const QString cert_file = options.value(tls_cert);
    const QString key_file = options.value(tls_key);
    // A pair is made only when both files are absent. If just one is there, nothing is made and
    // load has to cope with the files as they stand, so an existing key or certificate is not
    // replaced.
    if (options.isSet(tls_make_cert) && !QFileInfo::exists(cert_file) &&
        !QFileInfo::exists(key_file)) {
      const std::string name = QSysInfo::machineHostName().toStdString();
      if (!platform::makeSelfSignedPair(cert_file.toStdString(), key_file.toStdString(), name,
                                        0, 3650, &why)) {
        std::fprintf(stderr, "relayserver: %s\n",
                     platform::terminalMessageText(QString::fromStdString(why)).c_str());
        return 2;
      }
      std::fprintf(stderr, "Made a self-signed certificate for %s\n",
                   platform::terminalMessageText(QString::fromStdString(name)).c_str());
    }
    tls = platform::TlsServerContext::load(cert_file.toStdString(), key_file.toStdString(), &why);
    if (tls == nullptr) {
      std::fprintf(stderr, "relayserver: TLS cannot be served: %s\n",
                   platform::terminalMessageText(QString::fromStdString(why)).c_str());
      return 2;
    }
  }
  // Qt settles on its platform plugin while QApplication is constructed, so a choice made after
  // that would come too late.
  platform::chooseDisplayPlatform();
  platform::raiseOpenDescriptorLimit();  // thousands of clients, one descriptor each
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows(platform::entryIcon(QColor(0x1f, 0x4e, 0x8c), QStringLiteral("S"), 34));
  relay::ServerWindow window(relay::RELAY_PORT, address);
  // A constructor has no result to return, so whether the port could be opened is asked
  // separately.
  if (!window.is_listening()) return 2;
  if (tls != nullptr) {
    // Set before start_tls, so that the limit is in place for the first connection. The cast and
    // product are in range because of the check on the option.
    window.tls_sockets().setHandshakeLimitMs(static_cast<int>(handshake_seconds) * 1000);
    if (!window.start_tls(static_cast<std::uint16_t>(tls_port_number), address, *tls)) return 2;
    // With a self-signed certificate, this is the fingerprint a user needs for the comparison the
    // client asks for before trusting the server.
    std::fprintf(stderr, "TLS on port %u, certificate SHA-256 fingerprint %s\n", tls_port_number,
                 tls->fingerprint().c_str());
  }
  // Only yes and no got past the check above, so everything other than yes means no here.
  window.network().core().set_echo_text(echo_choice == QStringLiteral("yes"));
  window.show();
  // Needs the window, so it cannot stand beside catchTerminationSignals at the top of main.
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
