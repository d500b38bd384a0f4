#pragma once
// The socket layer's event loop for a server with many connections: the watched descriptors sit
// in one epoll set, and Qt's loop watches only that set's descriptor. A wake-up costs what the
// ready descriptors cost, not what all watched ones do. Posted tasks are those of PostedTasks;
// the tasks that a wake-up's readiness posted run in the same wake-up.
//
// Descriptors whose peer has hung up are handled a few at a time, after the others: a crowd that
// leaves at once then costs the connections still talking a few rounds, not a turn behind every
// departure.

#include <QSocketNotifier>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "posted_tasks.h"
#include "socket_event_loop.h"

namespace platform {

class EpollEventLoop final : public PostingEventLoop {
 public:
  // Throws std::system_error when the system gives no epoll set.
  EpollEventLoop();
  ~EpollEventLoop() override;
  EpollEventLoop(const EpollEventLoop&) = delete;
  EpollEventLoop& operator=(const EpollEventLoop&) = delete;

  void setReadyHandler(ReadyHandler handler) override { handler_ = std::move(handler); }
  bool watch(int fd, Readiness readiness, bool on) override;
  void forget(int fd) override;

 private:
  void dispatchReady();
  bool wanted(int fd, std::uint32_t mask) const;
  std::uint32_t interestIn(int fd) const;
  // Hands up to a round's share of the hung-up descriptors to the handler, oldest first.
  void dispatchHangUps();

  int epoll_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  // By descriptor: its epoll event mask, 0 where nothing is watched. A table, not a map: it is
  // read for every ready descriptor, and descriptors are small numbers.
  std::vector<std::uint32_t> interest_;
  std::deque<int> hangUpOrder_;         // in the order they were seen; may hold stale entries
  std::unordered_set<int> hangUps_;     // hung up, readable, not yet handed to the handler
  ReadyHandler handler_;
};

// The epoll loop, or the Qt loop where the system gives no epoll set.
std::unique_ptr<EventLoop> makeServerEventLoop();

}  // namespace platform
