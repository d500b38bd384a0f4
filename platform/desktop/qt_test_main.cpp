// Entry point of the window tests: a QApplication on the offscreen platform that keeps the
// message boxes it shows for the cases to look at, then GoogleTest.

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "message_box.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::keepShownMessages(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
