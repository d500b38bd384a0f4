/*
 * Each descriptor gets up to two Qt notifiers, created on first watch and afterwards only switched
 * on or off, which call the current handler.
 */
#include "socket_event_loop_qt.h"

#include <QSocketNotifier>

namespace platform {

QtEventLoop::QtEventLoop() = default;
QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::setReadyHandler(ReadyHandler handler) {
  handler_ = std::move(handler);
}

bool QtEventLoop::watch(int fd, Readiness readiness, bool on) {
  auto& pair = notifiers_[fd];
  auto& notifier = readiness == Readiness::Readable ? pair.readable : pair.writable;
  if (!notifier) {
    // Stopping a watch that never started succeeds without creating a notifier.
    if (!on) return true;
    const auto type =
        readiness == Readiness::Readable ? QSocketNotifier::Read : QSocketNotifier::Write;
    notifier = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &context_, [this, fd, readiness] {
      // Looked up per activation, so replacing or emptying the handler also affects existing
      // notifiers.
      if (handler_) handler_(fd, readiness);
    });
  }
  notifier->setEnabled(on);
  return notifier->isValid();
}

void QtEventLoop::forget(int fd) {
  // Destroys both notifiers, so a reused descriptor number starts with new ones.
  notifiers_.erase(fd);
}

}  // namespace platform
