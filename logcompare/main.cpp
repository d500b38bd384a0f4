// logcompare: finds the record lines of one text log in another.

#include <QApplication>

#include "app_startup.h"
#include "comparison_window.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  platform::chooseDisplayPlatform();
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("logcompare"));
  TForm1 window;
  window.show();
  platform::closeOnTerminationSignals(window);
  return app.exec();
}
