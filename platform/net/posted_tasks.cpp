/*
 * Tasks wait in one queue that a single queued Qt call drains batch by batch.
 */
#include "posted_tasks.h"

#include <QMetaObject>
#include <QTimer>

namespace platform {

void PostedTasks::post(EventLoop::Task task) {
  queue_.push_back(std::move(task));
  schedule();
}

void PostedTasks::postAfter(int milliseconds, EventLoop::Task task) {
  QTimer::singleShot(milliseconds, &context_, std::move(task));
}

void PostedTasks::release() {
  if (--held_ == 0 && !queue_.empty()) schedule();
}

void PostedTasks::schedule() {
  if (scheduled_ || held_ > 0) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        // Cleared first, or the schedule() that ends runQueued would see a call still pending and
        // leave newly posted tasks stranded.
        scheduled_ = false;
        runQueued();
      },
      Qt::QueuedConnection);
}

void PostedTasks::runQueued() {
  // The count is fixed beforehand: with 3 tasks queued, a fourth posted by the first waits. The
  // empty check covers a task that itself runs the queue.
  for (std::size_t count = queue_.size(); count > 0 && !queue_.empty(); --count) {
    EventLoop::Task task = std::move(queue_.front());
    queue_.pop_front();
    task();
  }
  if (!queue_.empty()) schedule();
}

}  // namespace platform
