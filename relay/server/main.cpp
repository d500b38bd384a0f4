// relayserver: the relay chat server with its log window.

#include <QApplication>

#include "platform/app_startup.h"
#include "platform/descriptor_limit.h"
#include "relay/server/server_window.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  platform::ignoreBrokenPipes();
  platform::chooseDisplayPlatform();
  platform::raiseOpenDescriptorLimit();  // thousands of clients, one descriptor each
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("relayserver"));
  relay::ServerWindow window;
  if (!window.is_listening()) return 2;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
