#pragma once
// The event loop under the kit's socket layer. The layer needs only this much of it, so tests
// can drive the layer with a loop of their own; the programs use the Qt loop
// (socket_event_loop_qt.h).

#include <functional>

namespace platform {

enum class Readiness { Readable, Writable };

class EventLoop {
 public:
  using Task = std::function<void()>;
  using ReadyHandler = std::function<void(int fd, Readiness readiness)>;

  virtual ~EventLoop() = default;

  // Called from the loop, one call at a time, while a watched descriptor is ready.
  virtual void setReadyHandler(ReadyHandler handler) = 0;
  // Starts or stops watching `fd` for one kind of readiness (level-triggered). False when the
  // system refused to start the watch (its limit on watches, memory); nothing changed then.
  virtual bool watch(int fd, Readiness readiness, bool on) = 0;
  // Stops every watch on `fd` before the descriptor is closed.
  virtual void forget(int fd) = 0;
  // Runs `task` from the loop after everything already queued.
  virtual void post(Task task) = 0;
  // Runs `task` from the loop once `milliseconds` have passed.
  virtual void postAfter(int milliseconds, Task task) = 0;
};

}  // namespace platform
