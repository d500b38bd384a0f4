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

bool SequenceAnalysis::handedDone() const {
  for (unsigned part = 0; part < SequenceTally::kParts; ++part) {
    if (handedTaken_[part] < handedCount_ || counting_[part]) return false;
  }
  return true;
}

void SequenceAnalysis::waitHandedDone(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return handedDone(); });
}

std::optional<SequenceAnalysis::Slice> SequenceAnalysis::takeSlice(bool forRun) {
  auto take = [this](unsigned part, bool ofFullBlock) {
    std::size_t& taken = ofFullBlock ? fullTaken_[part] : handedTaken_[part];
    const std::size_t count = ofFullBlock ? filled_ : handedCount_;
    const Slice slice{part, ofFullBlock, taken, std::min(taken + kSlice, count)};
    taken = slice.end;
    counting_[part] = true;
    return slice;
  };
  auto handedLeft = [this](unsigned part) {
    return !counting_[part] && handedTaken_[part] < handedCount_;
  };
  if (!forRun) {
    for (unsigned part = SequenceTally::kParts; part-- > 0;) {
      if (handedLeft(part)) return take(part, false);
    }
    return std::nullopt;
  }
  for (unsigned part = 0; part < SequenceTally::kParts; ++part) {
    if (handedLeft(part)) return take(part, false);
  }
  for (unsigned part = 0; part < SequenceTally::kParts; ++part) {
    const bool handedPartDone = !counting_[part] && handedTaken_[part] == handedCount_;
    if (handedPartDone && fullTaken_[part] < filled_) return take(part, true);
  }
  return std::nullopt;
}

void SequenceAnalysis::countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice) {
  const std::uint32_t* values = slice.ofFullBlock ? filling_.data() : handed_.data();
  lock.unlock();
  tally_.addPart(slice.part,
                 std::span<const std::uint32_t>(values + slice.begin, slice.end - slice.begin));
  lock.lock();
  counting_[slice.part] = false;
  changed_.notify_all();
}

void SequenceAnalysis::handOver() {
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Until the worker's block is done, count what may be counted rather than wait.
    while (!handedDone()) {
      if (const std::optional<Slice> slice = takeSlice(true)) {
        countSlice(lock, *slice);
      } else {
        changed_.wait(lock);
      }
    }
    filling_.swap(handed_);
    handedCount_ = filled_;
    handedTaken_ = fullTaken_;
    fullTaken_.fill(0);
  }
  filled_ = 0;
  changed_.notify_all();
}

void SequenceAnalysis::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::optional<Slice> slice;
    changed_.wait(lock, [&] { return quit_ || (slice = takeSlice(false)).has_value(); });
    if (quit_) return;
    countSlice(lock, *slice);
  }
}

const SequenceTally& SequenceAnalysis::settled() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitHandedDone(lock);
  }
  tally_.add(std::span<const std::uint32_t>(filling_.data(), filled_));
  filled_ = 0;
  return tally_;
}

void SequenceAnalysis::clear() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitHandedDone(lock);
  }
  filled_ = 0;
  tally_.clear();
}

}  // namespace randtest
