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
    if (handedTaken_[part] < handedCount_ || handedCounting_[part]) return false;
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
    const Slice slice{part, ofFullBlock ? filling_.data() : handed_.data(), taken,
                      std::min(taken + kSlice, count)};
    taken = slice.end;
    (ofFullBlock ? fullCounting_ : handedCounting_)[part] = true;
    return slice;
  };
  auto handedLeft = [this](unsigned part) {
    return !handedCounting_[part] && handedTaken_[part] < handedCount_;
  };
  // A part of the full block may start once the worker's block is done with it.
  auto fullLeft = [this](unsigned part) {
    const bool handedPartDone = !handedCounting_[part] && handedTaken_[part] == handedCount_;
    return handingOver_ && handedPartDone && !fullCounting_[part] && fullTaken_[part] < filled_;
  };
  // The run's thread goes from the first part on, the worker from the last back.
  auto nthPart = [forRun](unsigned n) { return forRun ? n : SequenceTally::kParts - 1 - n; };
  for (unsigned n = 0; n < SequenceTally::kParts; ++n) {
    if (handedLeft(nthPart(n))) return take(nthPart(n), false);
  }
  for (unsigned n = 0; n < SequenceTally::kParts; ++n) {
    if (fullLeft(nthPart(n))) return take(nthPart(n), true);
  }
  return std::nullopt;
}

void SequenceAnalysis::countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice) {
  lock.unlock();
  tally_.addPart(slice.part, std::span<const std::uint32_t>(slice.block + slice.begin,
                                                            slice.end - slice.begin));
  lock.lock();
  // The blocks may have changed hands meanwhile: the slice's block says which it is now.
  (slice.block == handed_.data() ? handedCounting_ : fullCounting_)[slice.part] = false;
  changed_.notify_all();
}

void SequenceAnalysis::handOver() {
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    handingOver_ = true;
    changed_.notify_all();
    // Until the worker's block is done, count what may be counted rather than wait.
    while (!handedDone()) {
      if (const std::optional<Slice> slice = takeSlice(true)) {
        countSlice(lock, *slice);
      } else {
        changed_.wait(lock);
      }
    }
    // The full block becomes the worker's, with what is counted of it and what is being
    // counted; the worker's block, all counted, is filled next.
    filling_.swap(handed_);
    handedCount_ = filled_;
    handedTaken_ = fullTaken_;
    handedCounting_ = fullCounting_;
    fullTaken_.fill(0);
    fullCounting_.fill(false);
    handingOver_ = false;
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
