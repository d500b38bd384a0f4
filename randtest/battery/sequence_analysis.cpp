#include "sequence_analysis.h"

#include <algorithm>

namespace randtest {

unsigned SequenceAnalysis::defaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 2 ? cores - 1 : 1;
}

SequenceAnalysis::SequenceAnalysis(unsigned workers)
    : workerCount_(std::max(workers, 1u)),
      filling_(kBlockValues),
      handed_(kBlockValues),
      handedProgress_(tally_.parts()),
      fullProgress_(tally_.parts()),
      unit_(tally_.parts()),
      sliceValues_(tally_.parts(), kSlice),
      copies_(workerCount_ + 1) {
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    const std::uint64_t unit = tally_.test(part).unitValues();
    // A unit that blocks do not hold a whole number of times is counted in order.
    if (unit == 0 || kBlockValues % unit != 0) continue;
    unit_[part] = static_cast<std::size_t>(unit);
    sliceValues_[part] = std::max<std::size_t>(kSlice, unit_[part]);
    for (auto& copies : copies_) {
      copies.resize(tally_.parts());
      copies[part] = tally_.test(part).emptyCopy();
    }
    if (!copies_[0][part]) unit_[part] = 0;  // no copy to count a part in
    if (unit_[part] == 0) sliceValues_[part] = kSlice;
  }
  // Parts read in order keep one thread each busy; with the run's thread, one fewer worker.
  bool anySplit = false;
  for (std::size_t part = 0; part < tally_.parts(); ++part) anySplit = anySplit || split(part);
  if (!anySplit) {
    workerCount_ = std::min<unsigned>(
        workerCount_, static_cast<unsigned>(std::max<std::size_t>(tally_.parts(), 2) - 1));
  }
}

SequenceAnalysis::~SequenceAnalysis() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  slicesChanged_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SequenceAnalysis::add(std::span<const std::uint32_t> values) {
  while (!values.empty()) {
    const std::size_t part = std::min(values.size(), roomSize());
    std::copy_n(values.data(), part, room());
    values = values.subspan(part);
    commit(part);
  }
}

bool SequenceAnalysis::handedDone() const {
  for (const Progress& progress : handedProgress_) {
    if (progress.taken < handedCount_ || progress.counting != 0) return false;
  }
  return true;
}

void SequenceAnalysis::waitHandedDone(std::unique_lock<std::mutex>& lock) {
  sliceDone_.wait(lock, [this] { return handedDone(); });
}

std::optional<SequenceAnalysis::Slice> SequenceAnalysis::takeSlice(bool forRun) {
  auto take = [this](std::size_t part, bool ofFullBlock) {
    Progress& progress = (ofFullBlock ? fullProgress_ : handedProgress_)[part];
    const std::size_t count = ofFullBlock ? filled_ : handedCount_;
    const Slice slice{part, ofFullBlock ? filling_.data() : handed_.data(), progress.taken,
                      std::min(progress.taken + sliceValues_[part], count)};
    progress.taken = slice.end;
    ++progress.counting;
    return slice;
  };
  // A test read in order takes one slice at a time; one counted in units any number at once.
  auto free = [this](std::size_t part, const Progress& progress) {
    return split(part) || progress.counting == 0;
  };
  auto handedLeft = [&](std::size_t part) {
    const Progress& progress = handedProgress_[part];
    return free(part, progress) && progress.taken < handedCount_;
  };
  // A part of the full block read in order may start once the workers' block is done with it.
  auto fullLeft = [&](std::size_t part) {
    const Progress& handed = handedProgress_[part];
    const Progress& full = fullProgress_[part];
    const bool handedPartDone = handed.counting == 0 && handed.taken == handedCount_;
    return handingOver_ && (split(part) || handedPartDone) && free(part, full) &&
           full.taken < filled_;
  };
  // The run's thread goes from the first part on, the workers from the last back.
  const std::size_t parts = tally_.parts();
  auto nthPart = [forRun, parts](std::size_t n) { return forRun ? n : parts - 1 - n; };
  for (std::size_t n = 0; n < parts; ++n) {
    if (handedLeft(nthPart(n))) return take(nthPart(n), false);
  }
  for (std::size_t n = 0; n < parts; ++n) {
    if (fullLeft(nthPart(n))) return take(nthPart(n), true);
  }
  return std::nullopt;
}

void SequenceAnalysis::countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice,
                                  unsigned thread) {
  lock.unlock();
  BatteryTest& counter = split(slice.part) ? *copies_[thread][slice.part] : tally_.test(slice.part);
  counter.add(std::span<const std::uint32_t>(slice.block + slice.begin, slice.end - slice.begin));
  lock.lock();
  // The blocks may have changed hands meanwhile: the slice's block says which it is now.
  --(slice.block == handed_.data() ? handedProgress_ : fullProgress_)[slice.part].counting;
  // The part is free for its next slice; the run's thread may be waiting for the last one.
  slicesChanged_.notify_one();
  sliceDone_.notify_one();
}

void SequenceAnalysis::handOver() {
  if (workers_.empty()) {
    for (unsigned thread = 1; thread <= workerCount_; ++thread) {
      workers_.emplace_back([this, thread] { work(thread); });
    }
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    handingOver_ = true;
    slicesChanged_.notify_all();
    // Until the workers' block is done, count what may be counted rather than wait.
    while (!handedDone()) {
      if (const std::optional<Slice> slice = takeSlice(true)) {
        countSlice(lock, *slice, 0);
      } else {
        sliceDone_.wait(lock);
      }
    }
    // The full block becomes the workers', with what is counted of it and what is being
    // counted; the workers' block, all counted, is filled next.
    filling_.swap(handed_);
    handedCount_ = filled_;
    handedProgress_.swap(fullProgress_);
    std::fill(fullProgress_.begin(), fullProgress_.end(), Progress{});
    handingOver_ = false;
    filled_ = 0;
  }
  slicesChanged_.notify_all();
}

void SequenceAnalysis::work(unsigned thread) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::optional<Slice> slice;
    slicesChanged_.wait(lock, [&] { return quit_ || (slice = takeSlice(false)).has_value(); });
    if (quit_) return;
    countSlice(lock, *slice, thread);
  }
}

void SequenceAnalysis::mergeCopies() {
  for (auto& copies : copies_) {
    for (std::size_t part = 0; part < tally_.parts(); ++part) {
      if (!split(part)) continue;
      tally_.test(part).merge(*copies[part]);
      copies[part]->clear();
    }
  }
}

const SequenceTally& SequenceAnalysis::settled() {
  std::unique_lock<std::mutex> lock(mutex_);
  waitHandedDone(lock);
  // The rest of the block being filled is counted here, in its place in the run; the block
  // goes on filling. Of a test that counts in units, only the whole units.
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    Progress& progress = fullProgress_[part];
    const std::size_t end = split(part) ? filled_ / unit_[part] * unit_[part] : filled_;
    if (progress.taken >= end) continue;
    tally_.addPart(part, std::span<const std::uint32_t>(filling_.data() + progress.taken,
                                                        end - progress.taken));
    progress.taken = end;
  }
  mergeCopies();
  return tally_;
}

void SequenceAnalysis::clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  waitHandedDone(lock);
  filled_ = 0;
  std::fill(fullProgress_.begin(), fullProgress_.end(), Progress{});
  for (auto& copies : copies_) {
    for (std::size_t part = 0; part < tally_.parts(); ++part) {
      if (split(part)) copies[part]->clear();
    }
  }
  tally_.clear();
}

}  // namespace randtest
