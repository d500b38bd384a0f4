/*
 * Runs readiness, posted tasks and delays on Qt's event loop. watch creates notifiers on demand,
 * which report to the one ready handler; post fills a queue that a pending call to run_queued
 * works through in batches. The callbacks use context_ as their receiver, so none run after its
 * destruction.
 */
#include "socket_event_loop_qt.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

namespace platform {

QtEventLoop::QtEventLoop() = default;
QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::setReadyHandler(ReadyHandler handler) {
  handler_ = std::move(handler);
}

void QtEventLoop::watch(int fd, Readiness readiness, bool on) {
  auto& pair = notifiers_[fd];
  auto& notifier = readiness == Readiness::Readable ? pair.readable : pair.writable;
  if (!notifier) {
    if (!on) return;
    const auto type =
        readiness == Readiness::Readable ? QSocketNotifier::Read : QSocketNotifier::Write;
    notifier = std::make_unique<QSocketNotifier>(fd, type);
    // handler_ is read when the signal fires, so a handler set later also serves existing
    // notifiers.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &context_, [this, fd, readiness] {
      if (handler_) handler_(fd, readiness);
    });
  }
  notifier->setEnabled(on);
}

void QtEventLoop::forget(int fd) {
  notifiers_.erase(fd);
}

void QtEventLoop::post(Task task) {
  queue_.push_back(std::move(task));
  if (run_posted_) return;
  run_posted_ = true;
  QMetaObject::invokeMethod(
      &context_, [this] { run_queued(); }, Qt::QueuedConnection);
}

void QtEventLoop::postAfter(int milliseconds, Task task) {
  QTimer::singleShot(milliseconds, &context_, std::move(task));
}

// Runs the tasks queued so far, one at a time; those they post wait for the next batch, so
// input, timers and readiness get their turn in between.
void QtEventLoop::run_queued() {
  // Cleared before any task runs, so a post made by a task schedules the next batch itself.
  run_posted_ = false;
  // The empty check matters when a task runs a nested event loop, where another run_queued may
  // already have taken the rest.
  for (std::size_t count = queue_.size(); count > 0 && !queue_.empty(); --count) {
    Task task = std::move(queue_.front());
    queue_.pop_front();
    task();
  }
  if (!queue_.empty() && !run_posted_) {
    run_posted_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { run_queued(); }, Qt::QueuedConnection);
  }
}

}  // namespace platform
