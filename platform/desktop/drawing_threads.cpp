#include "drawing_threads.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace platform {
namespace {

// The fills are short loops; a small stack keeps the idle threads' share of an address-space
// limit small.
constexpr unsigned kDrawingThreadStack = 512 * 1024;
constexpr int kStartWaitMs = 10000;

struct StartUp {
  QSemaphore started;
  QSemaphore released;
};

}  // namespace

int prepareDrawingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool == nullptr) return 0;
  pool->setStackSize(kDrawingThreadStack);
  pool->setExpiryTimeout(-1);  // a thread, once made, waits for work instead of ending
  const int wanted = pool->maxThreadCount();
  // Each task holds its thread until all have started, so every task gets a thread of its own.
  // A task whose thread could not be made never runs: the state is shared with it, not borrowed.
  const auto startUp = std::make_shared<StartUp>();
  for (int i = 0; i < wanted; ++i) {
    pool->start([startUp] {
      startUp->started.release();
      startUp->released.acquire();
    });
  }
  int started = 0;
  const QDeadlineTimer deadline(kStartWaitMs);
  while (started < wanted &&
         startUp->started.tryAcquire(1, static_cast<int>(deadline.remainingTime()))) {
    ++started;
  }
  startUp->released.release(started);
  // A thread that could not be made still counts as busy in the pool, so the pool never tries
  // to make one more than those it has: tasks beyond them queue for the threads that exist.
  return started;
}

}  // namespace platform
