// Entry point of the window tests: a QApplication on the offscreen platform that keeps the
// message boxes it shows for the cases to look at, then GoogleTest. Whatever a window remembers
// goes into a configuration folder of the run's own, never into the user's.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "drawing_threads.h"
#include "message_box.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const QTemporaryDir configuration;
  ::setenv("XDG_CONFIG_HOME", configuration.path().toLocal8Bit().constData(), 1);
  // Nor do notifications reach the user's desktop.
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  QApplication app(argc, argv);
  platform::prepareDrawingThreads();
  platform::keepShownMessages(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
