// relayclient: the relay chat client with its log window.

#include <QApplication>

#include "platform/app_startup.h"
#include "relay/client/client_window.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  platform::ignoreBrokenPipes();
  platform::chooseDisplayPlatform();
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("relayclient"));
  relay::client::ClientWindow window;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
