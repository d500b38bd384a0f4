/*
 * Checks the save dialog's suffix and provider, the record and the standard error copy of error
 * boxes, and the closing of windows on SIGTERM and SIGINT. The provider, the kept messages and the
 * standard error descriptor belong to the whole process, so a case that replaces one puts it back
 * for those after it. The signal cases raise real signals and then run the event loop until the
 * window is hidden.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <string>

#include "app_startup.h"
#include "message_box.h"
#include "save_dialog.h"

namespace {

TEST(SaveDialog, DefaultSuffixIsAddedOnlyToNamesWithoutOne) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // A dot in a folder name does not count as a suffix, and an empty name stays empty instead of
  // becoming ".txt".
  const Case cases[] = {
      {"/tmp/result", "/tmp/result.txt"},
      {"/tmp/result.log", "/tmp/result.log"},
      {"/tmp/dir.d/result", "/tmp/dir.d/result.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::withDefaultSuffix(c.name, "txt"), QString(c.expected)) << c.name;
  }
}

TEST(SaveDialog, ProviderAnswersInPlaceOfTheDialog) {
  platform::setSaveFileNameProvider([](const platform::SaveRequest& request) {
    EXPECT_EQ(request.filters.front(), "All files (*.*)");
    return std::optional<QString>("/tmp/out");
  });
  const auto chosen = platform::askSaveFileName(nullptr, {"Save", {"All files (*.*)"}, "", "txt"});
  // Reset before the assertions: ASSERT_TRUE leaves the case at once when it fails, and the
  // provider would then answer for later cases.
  platform::setSaveFileNameProvider({});
  ASSERT_TRUE(chosen.has_value());
  // The provider's answer gets the default suffix just as a name from the dialog does.
  EXPECT_EQ(*chosen, "/tmp/out.txt");
}

TEST(MessageBox, ErrorBoxAddsAFullStopAndDoesNotWaitOffscreen) {
  // Drops what earlier cases left, so that the count below is this case's own.
  platform::takeShownMessages();
  platform::showErrorBox(nullptr, "Cannot open file x");
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(shown[0].text, "Cannot open file x.");
}

// A full standard error must not stop a program that reports into it (a server whose peers
// fail): what it cannot take is dropped. The test would hang here otherwise.
TEST(MessageBox, AFullStandardErrorDoesNotStopTheProgram) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // Keeps the real standard error reachable, to be put back once the pipe has taken its number.
  const int savedError = ::dup(STDERR_FILENO);
  ::dup2(pipeEnds[1], STDERR_FILENO);  // blocking, as a shell leaves it
  // Filled through a description of its own, so standard error's stays blocking.
  const int filler =
      ::open(("/proc/self/fd/" + std::to_string(pipeEnds[1])).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string bytes(4096, 'f');
  // Ends when the pipe has no room for another 4096 bytes: the non-blocking write then fails
  // instead of waiting.
  while (::write(filler, bytes.data(), bytes.size()) > 0) {
  }
  ::close(filler);
  for (int i = 0; i < 3; ++i) platform::showErrorBox(nullptr, "Reported into a full pipe");
  ::dup2(savedError, STDERR_FILENO);
  ::close(savedError);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  // The record does not depend on standard error: all three messages are kept although the pipe
  // was full. Taking them also empties the record for the next case.
  EXPECT_EQ(platform::takeShownMessages().size(), 3u);
}

TEST(MessageBox, NothingIsKeptUnlessAskedFor) {
  platform::keepShownMessages(false);
  platform::showErrorBox(nullptr, "Not kept");
  // The test program's main() turns keeping on once for the whole run, so it must be on again for
  // the other cases.
  platform::keepShownMessages(true);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST(AppStartup, TerminationSignalClosesTheWindow) {
  QWidget window;
  window.show();
  platform::closeOnTerminationSignals(window);
  ASSERT_TRUE(window.isVisible());
  std::raise(SIGTERM);
  // The wait processes events for up to two seconds and returns as soon as the window is hidden.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
}

TEST(AppStartup, SignalDuringStartUpClosesTheWindowOnceItExists) {
  platform::catchTerminationSignals();
  std::raise(SIGINT);  // before any window: held, not fatal
  QWidget window;
  window.show();
  platform::closeOnTerminationSignals(window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
}

TEST(AppStartup, TerminationSignalEndsAnOpenDialogAndThenClosesTheWindow) {
  QWidget window;
  window.show();
  platform::closeOnTerminationSignals(window);
  QDialog dialog(&window);
  // A zero timer fires only once an event loop runs, here the one inside exec(), so the signal
  // comes while the dialog is open.
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  QTimer::singleShot(10000, &dialog, &QDialog::accept);  // were the signal to leave it open
  // Rejected tells the signal's ending apart from that of the fallback timer, which accepts.
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(platform::terminationRequested());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
}

}  // namespace
