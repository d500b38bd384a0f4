#pragma once
// One first-in first-out queue of tasks run from the Qt event loop: the socket layer's events
// and a program's own posted events alike. The queue is run from one queued call per batch
// rather than one per task: a busy server posts tens of thousands of tasks a second, and waking
// Qt's loop for each one costs more than the task.

#include <QObject>

#include "common/sliding_queue.h"

#include "socket_event_loop.h"

namespace platform {

class PostedTasks {
 public:
  void post(EventLoop::Task task);
  void postAfter(int milliseconds, EventLoop::Task task);
  // Runs the tasks queued so far, one at a time; those they post wait for the next batch, so
  // input, timers and readiness get their turn in between.
  void runQueued();

  // While held, posting does not wake Qt's loop: the holder runs the queue itself before it lets
  // go (an epoll wake-up runs what its readiness posted), which saves a wake-up per batch.
  void hold() { ++held_; }
  void release();

 private:
  void schedule();

  QObject context_;
  common::SlidingQueue<EventLoop::Task> queue_;  // allocates nothing once grown
  bool scheduled_ = false;
  int held_ = 0;
};

// An event loop whose posted tasks are those of PostedTasks; the loops differ in how they watch
// descriptors.
class PostingEventLoop : public EventLoop {
 public:
  void post(Task task) final { tasks_.post(std::move(task)); }
  void postAfter(int milliseconds, Task task) final {
    tasks_.postAfter(milliseconds, std::move(task));
  }

 protected:
  PostedTasks tasks_;
};

}  // namespace platform
