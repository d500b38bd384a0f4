// logcompare: finds the record lines of one text log in another.

#include <QApplication>
#include <QTimer>

#include "app_startup.h"
#include "standard_descriptors.h"
#include "command_line.h"
#include "comparison_window.h"
#include "program_identity.h"

int main(int argc, char** argv) {
  // Comes first because open takes the lowest free number, so a file opened earlier could land on
  // 0, 1 or 2.
  platform::openMissingStandardDescriptors();
  platform::catchTerminationSignals();
  QCoreApplication::setApplicationName(QStringLiteral("logcompare"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
  const logcompare::CommandLine commandLine = logcompare::ParseCommandLine(argc, argv);
  if (commandLine.print) {  // no window, no display
    const QCoreApplication app(argc, argv);
    return logcompare::RunPrint(commandLine);
  }
  // QApplication ends the process itself when it cannot reach a display, so this check has to come
  // before it.
  platform::requireDisplay(argc, argv,
                           QStringLiteral("Without a display, \"logcompare --print A.log B.log\" "
                                          "writes the comparison to standard output."));
  QApplication app(argc, argv);
  platform::identifyWindows();
  TForm1 window;
  window.show();
  platform::closeOnTerminationSignals(window);
  if (!commandLine.files.isEmpty()) {
    // The zero timer fires once exec runs the event loop, after show, and the captured references
    // hold because main is still inside exec.
    QTimer::singleShot(0, &window, [&] { window.OpenFiles(commandLine.files); });
  }
  return app.exec();
}
