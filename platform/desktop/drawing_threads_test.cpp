#include "drawing_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "address_space_limit.h"

namespace {

// Ends the test program if `work` does not return in time: a fill waiting for a pool thread
// that could not be made waits forever, and the report should say why.
class Watchdog {
 public:
  explicit Watchdog(const char* what)
      : thread_([this, what] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::seconds(60), [this] { return finished_; })) {
            std::fprintf(stderr, "%s: still waiting after 60 s\n", what);
            ::_exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

TEST(DrawingThreads, LargeFillsPaintWhenNoThreadCanBeMade) {
#ifdef KIT_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
#endif
  // The window tests' main prepared the pool as every tool's start-up does.
  ASSERT_EQ(QThreadPool::globalInstance()->expiryTimeout(), -1);
  QImage picture(1200, 1200, QImage::Format_ARGB32_Premultiplied);
  const Watchdog watchdog("a large fill under an address-space limit");
  {
    // Too little room for the stack of any new thread.
    const platform::AddressSpaceLimit limit(std::int64_t{1} << 20);
    for (const QColor colour : {QColor(Qt::red), QColor(0, 0, 255, 128)}) {
      QPainter painter(&picture);
      painter.fillRect(picture.rect(), colour);
    }
  }
  const QColor painted = picture.pixelColor(600, 600);
  EXPECT_GT(painted.red(), 100);
  EXPECT_GT(painted.blue(), 100);
}

}  // namespace
