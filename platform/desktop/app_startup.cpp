#include "app_startup.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal_text.h"

namespace platform {
namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

QtMessageHandler previousMessageHandler = nullptr;

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The platform in use, or, before it is loaded, the one asked for in the environment. A
// "-platform" on the command line shows only once the platform is loaded, which comes before
// its warnings.
bool onOffscreenPlatform() {
  const QString loaded = QGuiApplication::platformName();
  if (!loaded.isEmpty()) return loaded == QLatin1String("offscreen");
  return qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen"));
}

// The offscreen platform warns about window features it lacks (size hints, raising a window,
// grabbing the keyboard for a menu) and about a missing runtime folder; on a tool run without a
// display those lines are noise, not news.
void dropOffscreenNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if ((message.startsWith(QLatin1String("This plugin does not support ")) ||
       message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) &&
      onOffscreenPlatform()) {
    return;
  }
  if (previousMessageHandler != nullptr) previousMessageHandler(type, context, message);
}

void filterOffscreenNoise() {
  // However the offscreen platform comes to be chosen, by the environment, by "-platform
  // offscreen" or by the fallback below, its noise is dropped.
  static bool filtering = false;
  if (!filtering) previousMessageHandler = qInstallMessageHandler(dropOffscreenNoise);
  filtering = true;
}

bool displayOrPlatformChosen() {
  return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// Qt takes "-platform NAME" (also with two dashes, or as "-platform=NAME") off the command line.
bool platformArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--") == 0) break;
    if (argument[0] == '-' && argument[1] == '-') ++argument;
    if (std::strcmp(argument, "-platform") == 0 && i + 1 < argc) return true;
    if (std::strncmp(argument, "-platform=", 10) == 0) return true;
  }
  return false;
}

}  // namespace

void chooseDisplayPlatform() {
  filterOffscreenNoise();
  if (displayOrPlatformChosen()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void requireDisplay(int argc, char** argv, const QString& hint) {
  filterOffscreenNoise();
  if (displayOrPlatformChosen() || platformArgument(argc, argv)) return;
  QString message = QCoreApplication::applicationName() +
                    QStringLiteral(": No display is available (neither DISPLAY nor "
                                   "WAYLAND_DISPLAY is set).\n");
  if (!hint.isEmpty()) message += hint + QLatin1Char('\n');
  std::fputs(terminalMessageText(message).c_str(), stderr);
  std::exit(EXIT_FAILURE);
}

void catchTerminationSignals() {
  if (signalPipe[0] >= 0) return;
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void closeOnTerminationSignals(QWidget& window) {
  catchTerminationSignals();
  if (signalPipe[0] < 0) return;
  // A signal caught before this point is still in the pipe and closes the window at once.
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    window.close();
  });
}

void ignoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
