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
    // While the worker is busy with the block before, this thread counts the parts of the full
    // block from the first on, each once the worker is past the same part of its own block, a
    // slice at a time so that the worker waits at most a slice once it is done.
    unsigned part = 0;
    std::size_t partDone = 0;
    while (part < SequenceTally::kParts) {
      changed_.wait(lock, [&] { return !busy_ || workerPastParts_ > part; });
      if (!busy_) break;
      lock.unlock();
      const std::size_t slice = std::min(kShareSlice, filled_ - partDone);
      tally_.addPart(part, std::span<const std::uint32_t>(filling_.data() + partDone, slice));
      lock.lock();
      partDone += slice;
      if (partDone == filled_) {
        ++part;
        partDone = 0;
      }
    }
    waitIdle(lock);
    filling_.swap(handed_);
    handedCount_ = filled_;
    handedPart_ = part;
    handedPartDone_ = partDone;
    workerPastParts_ = 0;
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
    workerPastParts_ = handedPart_;
    if (workerPastParts_ > 0) changed_.notify_all();
    for (unsigned part = handedPart_; part < SequenceTally::kParts; ++part) {
      lock.unlock();
      tally_.addPart(part, values.subspan(part == handedPart_ ? handedPartDone_ : 0));
      lock.lock();
      workerPastParts_ = part + 1;
      changed_.notify_all();
    }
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
