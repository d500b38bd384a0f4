// randtest: a tester for generators of 32-bit pseudo-random values.

#include <QApplication>

#include "app_startup.h"
#include "tester_window.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  platform::chooseDisplayPlatform();
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("randtest"));
  randtest::TForm1 window;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
