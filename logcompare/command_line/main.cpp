// logcompare: finds the record lines of one text log in another.

#include <QApplication>
#include <QTimer>

#include "app_startup.h"
#include "command_line.h"
#include "comparison_window.h"
#include "drawing_threads.h"
#include "program_identity.h"
#include "standard_descriptors.h"

int main(int argc, char** argv) {
  platform::openMissingStandardDescriptors();
  QCoreApplication::setApplicationName(QStringLiteral("logcompare"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
  const logcompare::CommandLine commandLine = logcompare::ParseCommandLine(argc, argv);
  // No window, no display, and no hold on SIGINT and SIGTERM: they end a comparison at once,
  // as they end any command in a pipeline.
  if (commandLine.print) return logcompare::RunPrint(commandLine);
  platform::catchTerminationSignals();
  platform::requireDisplay(argc, argv,
                           QStringLiteral("Without a display, \"logcompare --print A.log B.log\" "
                                          "writes the comparison to standard output."));
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::identifyWindows();
  TForm1 window;
  window.show();
  platform::closeOnTerminationSignals(window);
  if (!commandLine.files.isEmpty()) {
    QTimer::singleShot(0, &window, [&] { window.OpenFiles(commandLine.files); });
  }
  return app.exec();
}
