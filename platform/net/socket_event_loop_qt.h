#pragma once
// The socket layer's event loop on Qt's: readiness through one socket notifier per watched
// descriptor, and the posted tasks of PostedTasks. Each wake-up of Qt's loop looks at every
// descriptor, so this suits a program with a few sockets; a server uses the epoll loop.

#include <memory>
#include <unordered_map>

#include "posted_tasks.h"
#include "socket_event_loop.h"

class QSocketNotifier;

namespace platform {

class QtEventLoop final : public PostingEventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;

  void setReadyHandler(ReadyHandler handler) override;
  bool watch(int fd, Readiness readiness, bool on) override;
  void forget(int fd) override;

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
