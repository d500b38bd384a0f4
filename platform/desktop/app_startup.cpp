#include "app_startup.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "terminal_text.h"

namespace platform {
namespace {

int signalPipe[2] = {-1, -1};
bool terminating = false;
QPointer<QWidget> windowToClose;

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

// What a tool does when the display it was given cannot be reached: a window tool ends, the
// server runs without a window.
enum class DisplayFailure { End, RunWithoutWindow };
DisplayFailure onDisplayFailure = DisplayFailure::End;

constexpr const char* kFallbackGuard = "KIT_DISPLAY_FALLBACK";

// The display the platform tried: Wayland's where that was asked for or is the only one.
QString triedDisplay() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  const bool wayland = platform.startsWith(QLatin1String("wayland")) ||
                       (!isSet("DISPLAY") && isSet("WAYLAND_DISPLAY"));
  return qEnvironmentVariable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
}

// The command line the program was started with, less any platform Qt was asked for.
std::vector<std::string> startArgumentsWithoutPlatform() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    if (name.rfind("--", 0) == 0) name.erase(0, 1);
    if (name == "-platform" && i > 0) {
      ++i;  // and its value
      continue;
    }
    if (name.rfind("-platform=", 0) == 0 && i > 0) continue;
    kept.push_back(arguments[i]);
  }
  return kept;
}

// Starts the program again on the offscreen platform; returns only if that fails.
void restartWithoutWindow() {
  if (isSet(kFallbackGuard)) return;  // the offscreen platform failed as well
  std::vector<std::string> arguments = startArgumentsWithoutPlatform();
  if (arguments.empty()) return;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv(kFallbackGuard, "1", 1);
  ::execv("/proc/self/exe", pointers.data());
}

// Qt ends the program with a paragraph about reinstalling it when the display it was given
// cannot be reached; the user is told what happened in one line instead.
[[noreturn]] void reportUnreachableDisplay() {
  const QString name = QCoreApplication::applicationName();
  const QString display = triedDisplay();
  const bool fallBack = onDisplayFailure == DisplayFailure::RunWithoutWindow;
  QString message =
      name + QStringLiteral(": cannot connect to the display '") + display + QLatin1Char('\'');
  message += fallBack ? QStringLiteral("; running without a window.\n") : QStringLiteral("\n");
  std::fputs(terminalMessageText(message).c_str(), stderr);
  std::fflush(stderr);
  if (fallBack) restartWithoutWindow();
  std::_Exit(EXIT_FAILURE);
}

bool isDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    return message.startsWith(QLatin1String(
        "This application failed to start because no Qt platform plugin could be initialized"));
  }
  const QLatin1String category(context.category != nullptr ? context.category : "");
  return (category == QLatin1String("qt.qpa.xcb") &&
          message.startsWith(QLatin1String("could not connect to display"))) ||
         (category == QLatin1String("qt.qpa.plugin") &&
          message.startsWith(QLatin1String("Could not load the Qt platform plugin")));
}

// The offscreen platform warns about window features it lacks (size hints, raising a window,
// grabbing the keyboard for a menu) and about a missing runtime folder; on a tool run without a
// display those lines are noise, not news. A display that cannot be reached is said in one line.
void dropOffscreenNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if ((message.startsWith(QLatin1String("This plugin does not support ")) ||
       message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) &&
      onOffscreenPlatform()) {
    return;
  }
  if (isDisplayLoss(type, context, message)) {
    if (type == QtFatalMsg) reportUnreachableDisplay();
    return;  // the line that follows says it
  }
  if (previousMessageHandler != nullptr) previousMessageHandler(type, context, message);
}

// Ends whatever waits for the user: every open dialog and box, then the window.
void endForTermination() {
  terminating = true;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible()) dialog->reject();
  }
  if (windowToClose) windowToClose->close();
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
  onDisplayFailure = DisplayFailure::RunWithoutWindow;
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

void watchTerminationSignals() {
  catchTerminationSignals();
  static bool watching = false;
  if (watching || signalPipe[0] < 0 || qApp == nullptr) return;
  watching = true;
  // A signal caught before this point is still in the pipe and is acted on at once.
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    endForTermination();
  });
}

bool terminationRequested() {
  return terminating;
}

void closeOnTerminationSignals(QWidget& window) {
  windowToClose = &window;
  watchTerminationSignals();
  if (terminating) QTimer::singleShot(0, &window, [&window] { window.close(); });
}

void ignoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
