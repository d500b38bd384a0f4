#include "uring_event_loop.h"

#include <poll.h>
#include <sys/utsname.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Room for the requests of a busy round; a fuller ring is submitted on the way.
constexpr unsigned SUBMISSION_ENTRIES = 4096;
// Completions may outnumber submissions (multishot receives and accepts): a deep completion
// ring keeps them out of the kernel's slower overflow list.
constexpr unsigned COMPLETION_ENTRIES = 32768;
constexpr int MAX_ROUNDS_PER_WAKE_UP = 8;
constexpr unsigned COMPLETIONS_PER_PEEK = 256;

// Multishot receives into a ring of provided buffers came with Linux 6.0.
bool kernelIsRecentEnough(std::string* why) {
  utsname name{};
  if (::uname(&name) != 0) return true;
  int major = 0;
  int minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return true;
  if (major > 6 || (major == 6 && minor >= 0)) return true;
  *why = std::string("kernel ") + name.release + " is older than 6.0";
  return false;
}

// The user data of a watch's poll request: descriptor, serial, readiness and the tag.
std::uint64_t watchData(int fd, std::uint32_t serial, Readiness readiness) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(fd)) << 32) |
         (static_cast<std::uint64_t>(serial & 0x0fffffffu) << 4) |
         (readiness == Readiness::Writable ? 8u : 0u) | UringEventLoop::TAG_WATCH;
}

}  // namespace

std::unique_ptr<UringEventLoop> UringEventLoop::create(std::string* why) {
  std::string reason;
  if (!kernelIsRecentEnough(&reason)) {
    if (why != nullptr) *why = reason;
    return nullptr;
  }
  std::unique_ptr<UringEventLoop> loop(new UringEventLoop());
  io_uring_params params{};
  // The kernel's share of the work (moving arrived bytes into buffers, say) waits for our next
  // call into it rather than interrupting us; a sleeping loop is still woken. (Deferring it
  // further, to the calls that ask for completions, would leave a loop asleep in poll unwoken.)
  params.flags = IORING_SETUP_CQSIZE | IORING_SETUP_SUBMIT_ALL | IORING_SETUP_COOP_TASKRUN |
                 IORING_SETUP_TASKRUN_FLAG | IORING_SETUP_SINGLE_ISSUER;
  params.cq_entries = COMPLETION_ENTRIES;
  const int result = io_uring_queue_init_params(SUBMISSION_ENTRIES, &loop->ring_, &params);
  if (result < 0) {
    if (why != nullptr) *why = std::string("io_uring_setup: ") + std::strerror(-result);
    return nullptr;
  }
  loop->ringReady_ = true;
  if ((params.features & IORING_FEAT_NODROP) == 0) {
    if (why != nullptr) *why = "the kernel's io_uring may drop completions";
    return nullptr;
  }
  loop->notifier_ = std::make_unique<QSocketNotifier>(loop->ring_.ring_fd, QSocketNotifier::Read);
  UringEventLoop* raw = loop.get();
  QObject::connect(loop->notifier_.get(), &QSocketNotifier::activated, loop->notifier_.get(),
                   [raw] { raw->dispatch(); });
  return loop;
}

UringEventLoop::~UringEventLoop() {
  notifier_.reset();
  if (ringReady_) io_uring_queue_exit(&ring_);
}

io_uring_sqe* UringEventLoop::submission() {
  io_uring_sqe* entry = io_uring_get_sqe(&ring_);
  // A full ring is handed to the kernel, which takes every entry (IORING_SETUP_SUBMIT_ALL); a
  // kernel that is short of memory for completions takes none until some have been read.
  for (int attempt = 0; entry == nullptr && attempt < 1000; ++attempt) {
    if (io_uring_submit(&ring_) < 0) takeCompletions();
    entry = io_uring_get_sqe(&ring_);
  }
  if (entry == nullptr) {
    std::fprintf(stderr, "io_uring takes no more requests\n");
    std::abort();
  }
  std::memset(entry, 0, sizeof *entry);
  submitSoon();
  return entry;
}

void UringEventLoop::submit() {
  submitQueued_ = false;
  io_uring_submit(&ring_);
}

// Entries asked for outside a wake-up (a timer, a program's own call) go out from the next
// posted task rather than one system call each.
void UringEventLoop::submitSoon() {
  if (dispatching_ || submitQueued_) return;
  submitQueued_ = true;
  std::weak_ptr<int> alive = alive_;
  tasks_.post([this, alive] {
    if (!alive.expired() && submitQueued_) submit();
  });
}

unsigned UringEventLoop::takeCompletions() {
  if (taking_) return 0;  // a handler asking again: the outer call goes on
  taking_ = true;
  unsigned total = 0;
  std::array<io_uring_cqe*, COMPLETIONS_PER_PEEK> batch;
  for (;;) {
    const unsigned count = io_uring_peek_batch_cqe(&ring_, batch.data(), COMPLETIONS_PER_PEEK);
    if (count == 0) break;
    for (unsigned i = 0; i < count; ++i) {
      const io_uring_cqe completion = *batch[i];
      io_uring_cq_advance(&ring_, 1);  // the handler may take further completions itself
      const std::uint64_t tag = completion.user_data & TAG_MASK;
      if (tag == TAG_WATCH) {
        onWatchCompleted(completion.user_data);
      } else if (tag != TAG_IGNORED && completionHandler_) {
        completionHandler_(completion);
      }
    }
    total += count;
  }
  taking_ = false;
  return total;
}

// While completions keep coming, a few rounds run here before Qt's loop gets its turn; each
// round hands the kernel what the previous one asked in one call.
void UringEventLoop::dispatch() {
  ++wakeUps_;
  dispatching_ = true;
  tasks_.hold();
  for (int round = 0; round < MAX_ROUNDS_PER_WAKE_UP; ++round) {
    if (takeCompletions() == 0) break;
    tasks_.runQueued();
    tasks_.runQueued();
    submit();
  }
  submit();
  dispatching_ = false;
  tasks_.release();
}

// The poll requests are the kernel's to refuse only as their completion: a refused one ends the
// watch like a descriptor that is ready, and its handler finds out from the descriptor itself.
bool UringEventLoop::watch(int fd, Readiness readiness, bool on) {
  Watch& watch = watches_[fd];
  bool& wanted = readiness == Readiness::Readable ? watch.readable : watch.writable;
  std::uint32_t& serial = readiness == Readiness::Readable ? watch.readSerial : watch.writeSerial;
  if (wanted == on) return true;
  wanted = on;
  if (on) {
    serial = nextSerial_++;
    armWatch(fd, readiness);
    return true;
  }
  io_uring_sqe* entry = submission();
  io_uring_prep_poll_remove(entry, watchData(fd, serial, readiness));
  io_uring_sqe_set_data64(entry, TAG_IGNORED);
  serial = 0;
  if (!watch.readable && !watch.writable) watches_.erase(fd);
  return true;
}

void UringEventLoop::forget(int fd) {
  if (watches_.count(fd) == 0) return;
  watch(fd, Readiness::Readable, false);
  watch(fd, Readiness::Writable, false);
}

void UringEventLoop::armWatch(int fd, Readiness readiness) {
  const Watch& watch = watches_[fd];
  const std::uint32_t serial =
      readiness == Readiness::Readable ? watch.readSerial : watch.writeSerial;
  io_uring_sqe* entry = submission();
  io_uring_prep_poll_add(entry, fd, readiness == Readiness::Readable ? POLLIN : POLLOUT);
  io_uring_sqe_set_data64(entry, watchData(fd, serial, readiness));
}

// A watch stays level-triggered: after its handler, a poll is armed again while still wanted,
// and fires at once if the descriptor is still ready.
void UringEventLoop::onWatchCompleted(std::uint64_t data) {
  const int fd = static_cast<int>(data >> 32);
  const std::uint32_t serial = static_cast<std::uint32_t>(data >> 4) & 0x0fffffffu;
  const Readiness readiness = (data & 8u) != 0 ? Readiness::Writable : Readiness::Readable;
  auto live = [&] {
    const auto found = watches_.find(fd);
    if (found == watches_.end()) return false;
    const Watch& watch = found->second;
    return readiness == Readiness::Readable
               ? watch.readable && (watch.readSerial & 0x0fffffffu) == serial
               : watch.writable && (watch.writeSerial & 0x0fffffffu) == serial;
  };
  if (!live()) return;
  if (readyHandler_) readyHandler_(fd, readiness);
  if (live()) armWatch(fd, readiness);
}

}  // namespace platform
