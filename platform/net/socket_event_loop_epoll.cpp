#include "socket_event_loop_epoll.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "socket_event_loop_qt.h"

namespace platform {

namespace {

// Ready descriptors taken per wake-up; more wait for the next one, after Qt's own events.
constexpr int MAX_EVENTS_PER_WAKE_UP = 256;
constexpr int MAX_ROUNDS_PER_WAKE_UP = 8;
// Hung-up descriptors handed on per round, after the round's other ready descriptors. The rest
// stay ready, so the set reports them again; each report costs next to nothing.
constexpr int HANG_UPS_PER_ROUND = 64;

std::uint32_t maskFor(Readiness readiness) {
  return readiness == Readiness::Readable ? EPOLLIN | EPOLLRDHUP : EPOLLOUT;
}

}  // namespace

EpollEventLoop::EpollEventLoop() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  if (epoll_ < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  notifier_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { dispatchReady(); });
}

EpollEventLoop::~EpollEventLoop() {
  notifier_.reset();
  ::close(epoll_);
}

bool EpollEventLoop::watch(int fd, Readiness readiness, bool on) {
  if (fd < 0) return false;
  const std::uint32_t before = interestIn(fd);
  const std::uint32_t after = on ? before | maskFor(readiness) : before & ~maskFor(readiness);
  if (after == before) return true;
  epoll_event event{};
  event.events = after;
  event.data.fd = fd;
  if (after == 0) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    interest_[static_cast<std::size_t>(fd)] = 0;
    return true;
  }
  // The interest is kept only once the system holds it (an add fails at the user's limit on
  // watches, or for lack of memory), so a failed add is not taken for a watch.
  if (::epoll_ctl(epoll_, before == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) != 0) {
    return false;
  }
  if (static_cast<std::size_t>(fd) >= interest_.size()) {
    interest_.resize(static_cast<std::size_t>(fd) + 1, 0);
  }
  interest_[static_cast<std::size_t>(fd)] = after;
  return true;
}

// The descriptor is closed next, and closing takes it out of the set by itself: the socket
// layer's descriptors are never duplicated nor inherited (close-on-exec), so this is their last
// reference. Skipping the call matters when thousands of connections close at once.
void EpollEventLoop::forget(int fd) {
  if (fd >= 0 && static_cast<std::size_t>(fd) < interest_.size()) {
    interest_[static_cast<std::size_t>(fd)] = 0;
  }
  hangUps_.erase(fd);
}

bool EpollEventLoop::wanted(int fd, std::uint32_t mask) const {
  return (interestIn(fd) & mask) != 0;
}

std::uint32_t EpollEventLoop::interestIn(int fd) const {
  const auto index = static_cast<std::size_t>(fd);
  return fd >= 0 && index < interest_.size() ? interest_[index] : 0;
}

void EpollEventLoop::dispatchHangUps() {
  for (int handed = 0; handed < HANG_UPS_PER_ROUND && !hangUpOrder_.empty();) {
    const int fd = hangUpOrder_.front();
    hangUpOrder_.pop_front();
    if (hangUps_.erase(fd) == 0) continue;  // forgotten meanwhile, or handed on already
    ++handed;
    if (handler_ && wanted(fd, EPOLLIN)) handler_(fd, Readiness::Readable);
  }
}

// A hang-up or an error counts as both readable and writable, as poll reports them: the handler
// then finds out what happened from the socket itself.
//
// While descriptors keep turning ready, a few rounds run here before Qt's loop gets its turn: a
// busy server then pays Qt's own wake-up once for several rounds of work.
void EpollEventLoop::dispatchReady() {
  std::array<epoll_event, MAX_EVENTS_PER_WAKE_UP> events;
  tasks_.hold();
  for (int round = 0; round < MAX_ROUNDS_PER_WAKE_UP; ++round) {
    const int count = ::epoll_wait(epoll_, events.data(), MAX_EVENTS_PER_WAKE_UP, 0);
    if (count <= 0 && hangUps_.empty()) break;
    for (int i = 0; i < count && handler_; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      const std::uint32_t ready = events[static_cast<std::size_t>(i)].events;
      const std::uint32_t trouble = ready & (EPOLLHUP | EPOLLERR);
      // An earlier handler of this round may have stopped a watch: ask again before each call.
      if (((ready & EPOLLIN) || trouble) && wanted(fd, EPOLLIN)) {
        if ((ready & EPOLLRDHUP) || trouble) {
          if (hangUps_.insert(fd).second) hangUpOrder_.push_back(fd);
        } else {
          handler_(fd, Readiness::Readable);
        }
      }
      if (((ready & EPOLLOUT) || trouble) && wanted(fd, EPOLLOUT)) {
        handler_(fd, Readiness::Writable);
      }
    }
    dispatchHangUps();
    // The events the readiness posted, then what those posted in turn (a server's send pass
    // after its reads): each round does a whole turn of work.
    tasks_.runQueued();
    tasks_.runQueued();
  }
  tasks_.release();
}

std::unique_ptr<EventLoop> makeServerEventLoop() {
  try {
    return std::make_unique<EpollEventLoop>();
  } catch (const std::system_error&) {
    return std::make_unique<QtEventLoop>();
  }
}

}  // namespace platform
