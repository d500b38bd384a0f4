#pragma once
// An event loop around one io_uring: the work of a round (receives, sends, accepts, closes)
// goes to the kernel in one submission, and its results come back as completions that cost no
// system call to read. Qt's loop watches only the ring's descriptor, which is readable while
// completions wait. Posted tasks are those of PostedTasks; the tasks that a wake-up's
// completions posted run in the same wake-up, and what they asked of the kernel is submitted
// before the loop sleeps again.
//
// Requests carry a tag in the low three bits of their user data; the loop handles its own
// (TAG_IGNORED, TAG_WATCH) and hands every other completion to the completion handler.

#include <liburing.h>

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "posted_tasks.h"
#include "socket_event_loop.h"

namespace platform {

class UringEventLoop final : public PostingEventLoop {
 public:
  using CompletionHandler = std::function<void(const io_uring_cqe& completion)>;

  static constexpr std::uint64_t TAG_MASK = 7;
  static constexpr std::uint64_t TAG_IGNORED = 0;  // a completion nobody waits for
  static constexpr std::uint64_t TAG_WATCH = 7;    // the loop's own readiness watches

  // The loop, or null with the reason in `why` when this system gives no ring that can do what
  // the kit's sockets ask of it (an old kernel, or io_uring forbidden).
  static std::unique_ptr<UringEventLoop> create(std::string* why);
  ~UringEventLoop() override;
  UringEventLoop(const UringEventLoop&) = delete;
  UringEventLoop& operator=(const UringEventLoop&) = delete;

  // Readiness of other descriptors, through one-shot poll requests armed again while wanted.
  void setReadyHandler(ReadyHandler handler) override { readyHandler_ = std::move(handler); }
  bool watch(int fd, Readiness readiness, bool on) override;
  void forget(int fd) override;

  io_uring& ring() { return ring_; }
  // A free submission entry, cleared; the ring is submitted first when it has none. The entry
  // goes to the kernel before the loop sleeps again.
  io_uring_sqe* submission();
  void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
  // Hands every completion the kernel has posted so far to the handlers, without a system
  // call; the count handled.
  unsigned takeCompletions();
  // Sends what was asked of the kernel now.
  void submit();
  // The wake-ups so far, to see whether the loop is kept busy.
  std::uint64_t wakeUps() const { return wakeUps_; }

 private:
  UringEventLoop() = default;
  void dispatch();
  void submitSoon();
  void armWatch(int fd, Readiness readiness);
  void onWatchCompleted(std::uint64_t data);

  struct Watch {
    bool readable = false;
    bool writable = false;
    std::uint32_t readSerial = 0;  // tells a live poll request from a cancelled one
    std::uint32_t writeSerial = 0;
  };

  io_uring ring_{};
  bool ringReady_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  CompletionHandler completionHandler_;
  ReadyHandler readyHandler_;
  std::unordered_map<int, Watch> watches_;
  std::uint32_t nextSerial_ = 1;
  bool submitQueued_ = false;
  bool dispatching_ = false;
  bool taking_ = false;
  std::uint64_t wakeUps_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
