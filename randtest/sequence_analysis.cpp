#include "sequence_analysis.h"

#include <algorithm>

namespace randtest {

SequenceAnalysis::SequenceAnalysis() : filling_(kBlockValues), handed_(kBlockValues) {}

SequenceAnalysis::~SequenceAnalysis() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SequenceAnalysis::add(std::span<const std::uint32_t> values) {
  while (!values.empty()) {
    const std::size_t part = std::min(values.size(), filling_.size() - filled_);
    std::copy_n(values.data(), part, room());
    values = values.subspan(part);
    commit(part);
  }
}

void SequenceAnalysis::waitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
}

void SequenceAnalysis::handOver() {
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    bool valuesCounted = false;
    if (busy_) {
      // The values go through the tests of whole values in order: this block's only once the
      // worker is past those of its own.
      changed_.wait(lock, [this] { return !busy_ || pastValueTests_; });
      if (busy_) {
        lock.unlock();
        tally_.addValueTests(std::span<const std::uint32_t>(filling_.data(), filled_));
        valuesCounted = true;
        lock.lock();
      }
    }
    waitIdle(lock);
    filling_.swap(handed_);
    handedCount_ = filled_;
    handedValuesCounted_ = valuesCounted;
    pastValueTests_ = false;
    busy_ = true;
  }
  filled_ = 0;
  changed_.notify_all();
}

void SequenceAnalysis::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_; });
    if (quit_) return;
    const std::span<const std::uint32_t> values(handed_.data(), handedCount_);
    if (!handedValuesCounted_) {
      lock.unlock();
      tally_.addValueTests(values);
      lock.lock();
    }
    pastValueTests_ = true;
    changed_.notify_all();
    lock.unlock();
    tally_.addWordTests(values);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

const SequenceTally& SequenceAnalysis::settled() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitIdle(lock);
  }
  tally_.add(std::span<const std::uint32_t>(filling_.data(), filled_));
  filled_ = 0;
  return tally_;
}

void SequenceAnalysis::clear() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitIdle(lock);
  }
  filled_ = 0;
  tally_.clear();
}

}  // namespace randtest
