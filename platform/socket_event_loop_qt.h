#pragma once
// The socket layer's event loop on Qt's: readiness through socket notifiers, and one first-in
// first-out queue of tasks for socket events and a program's own posted events alike. The queue
// is run from one queued call per batch rather than one per task: a busy server posts tens of
// thousands of tasks a second, and waking Qt's loop for each one costs more than the task.

#include <QObject>
#include <deque>
#include <memory>
#include <unordered_map>

#include "socket_event_loop.h"

class QSocketNotifier;

namespace platform {

class QtEventLoop final : public EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;

  void setReadyHandler(ReadyHandler handler) override;
  void watch(int fd, Readiness readiness, bool on) override;
  void forget(int fd) override;
  void post(Task task) override;
  void postAfter(int milliseconds, Task task) override;

 private:
  struct Notifiers {
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
  };

  void run_queued();

  QObject context_;
  std::deque<Task> queue_;
  bool run_posted_ = false;
  ReadyHandler handler_;
  std::unordered_map<int, Notifiers> notifiers_;
};

}  // namespace platform
