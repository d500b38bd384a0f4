#pragma once
// Start-up shared by the five tools.

#include <QString>

class QWidget;

namespace platform {

// Call before the QApplication exists: where no display exists (no DISPLAY and no
// WAYLAND_DISPLAY, and no platform chosen by the user), or the display given cannot be reached,
// the tool runs on Qt's offscreen platform instead of failing to start (the second says so on
// standard error). The offscreen platform's warnings about what it lacks
// are dropped from here on, whoever chose that platform.
void chooseDisplayPlatform();

// Call before the QApplication exists, in a tool that is nothing but a window: where no display
// exists and no platform was chosen (QT_QPA_PLATFORM or "-platform" in `argv`), an invisible
// window would run with nobody to close it, so the tool says so on standard error, with `hint`
// as a line of its own when not empty, and ends with exit code 1; a display that is named but
// cannot be reached ends it with exit code 1 too, after one line that names that display. The
// offscreen platform, when chosen on purpose, runs without its warnings as above.
void requireDisplay(int argc, char** argv, const QString& hint = {});

// Call first thing in main(): from here on SIGINT and SIGTERM are held for the window instead of
// killing the tool half-way through its start-up.
void catchTerminationSignals();

// SIGINT and SIGTERM close `window` from the event loop, as the user closing it would, so
// the tool shuts down in order. The handler only writes to a pipe; the work happens later.
// Whatever waits for the user then, a dialog or a message box, is ended first.
void closeOnTerminationSignals(QWidget& window);

// Once the QApplication exists: from here on SIGINT and SIGTERM end every open dialog and box
// (rejected, as Escape would) and then close the window named to closeOnTerminationSignals, if
// any; message boxes shown after that do not wait. Called by the message boxes themselves, so a
// box shown before the window exists is ended too.
void watchTerminationSignals();

// Whether SIGINT or SIGTERM has been acted on.
bool terminationRequested();

// A reader that goes away (a closed pipe on standard output) ends what is written to it, reported
// as a failed write, instead of killing the program with SIGPIPE.
void ignoreBrokenPipes();

}  // namespace platform
