#include <QApplication>

#include "app_startup.h"
#include "xor_form.h"

int main(int argc, char** argv) {
  platform::catchTerminationSignals();
  platform::chooseDisplayPlatform();
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName("textxor");
  textxor::TForm1 form;
  form.show();
  platform::closeOnTerminationSignals(form);
  return app.exec();
}
