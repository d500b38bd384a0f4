#pragma once
// The socket layer's event loop on Qt's: readiness through socket notifiers, tasks as queued
// calls, so socket events and a program's own posted events share one first-in first-out queue.

#include <QObject>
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

 private:
  struct Notifiers {
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
  };

  QObject context_;
  ReadyHandler handler_;
  std::unordered_map<int, Notifiers> notifiers_;
};

}  // namespace platform
