#include "sequence_analysis.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace randtest {

unsigned SequenceAnalysis::defaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 2 ? cores - 1 : 1;
}

SequenceAnalysis::SequenceAnalysis(unsigned workers, std::span<const TestEntry> tests)
    : workerCount_(std::max(workers, 1u)),
      tally_(tests),
      ring_(kBlockValues * kRingBlocks),
      taken_(tally_.parts()),
      counting_(tally_.parts()),
      unit_(tally_.parts()),
      sliceValues_(tally_.parts(), kSlice),
      copies_(workerCount_ + 1) {
  bool anySplit = false;
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    const std::uint64_t unit = tally_.test(part).unitValues();
    // A unit that blocks do not hold a whole number of times is counted in order.
    if (unit == 0 || kBlockValues % unit != 0 || !tally_.test(part).emptyCopy()) continue;
    unit_[part] = static_cast<std::size_t>(unit);
    sliceValues_[part] = std::max<std::size_t>(kSlice, unit_[part]);
    for (auto& copies : copies_) {
      copies.resize(tally_.parts());
      copies[part] = tally_.test(part).emptyCopy();
    }
    anySplit = true;
  }
  // Parts read in order keep one thread each busy; with the run's thread, one fewer worker.
  if (!anySplit) {
    workerCount_ = std::min<unsigned>(
        workerCount_, static_cast<unsigned>(std::max<std::size_t>(tally_.parts(), 2) - 1));
  }
  // A thread counts one slice at a time, so taking a slice never needs memory.
  for (auto& counting : counting_) counting.reserve(workerCount_ + 1);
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

void SequenceAnalysis::countSafely(BatteryTest& test, std::span<const std::uint32_t> values) {
  try {
    if (!values.empty()) test.add(values);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(mutex_);
    outOfMemory_ = true;
  }
}

void SequenceAnalysis::reportLackOfMemory() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!outOfMemory_) return;
  outOfMemory_ = false;
  throw std::bad_alloc();
}

std::uint64_t SequenceAnalysis::countedTo(std::size_t part) const {
  std::uint64_t counted = taken_[part];
  for (std::uint64_t begin : counting_[part]) counted = std::min(counted, begin);
  return counted;
}

// The block from `blockStart` on goes where the block kRingBlocks before it was, which every
// part must have counted.
bool SequenceAnalysis::blockFree(std::uint64_t blockStart) const {
  constexpr std::uint64_t kRing = std::uint64_t{kBlockValues} * kRingBlocks;
  if (blockStart < kRing) return true;
  const std::uint64_t mustHaveCounted = blockStart - kRing + kBlockValues;
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    if (countedTo(part) < mustHaveCounted) return false;
  }
  return true;
}

bool SequenceAnalysis::allCounted() const {
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    if (countedTo(part) < published_) return false;
  }
  return true;
}

std::optional<SequenceAnalysis::Slice> SequenceAnalysis::takeSlice() {
  std::optional<std::size_t> behind;
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    // A part read in order takes one slice at a time; one counted in units any number at once.
    const bool free = split(part) || counting_[part].empty();
    if (!free || taken_[part] >= published_) continue;
    if (!behind || taken_[part] < taken_[*behind]) behind = part;
  }
  if (!behind) return std::nullopt;
  const std::size_t part = *behind;
  const std::uint64_t begin = taken_[part];
  const std::uint64_t blockEnd = (begin / kBlockValues + 1) * kBlockValues;
  const Slice slice{part, begin, std::min({begin + sliceValues_[part], published_, blockEnd})};
  taken_[part] = slice.end;
  counting_[part].push_back(begin);
  // A thread that takes a slice wakes one more while slices are left, so that as many threads
  // count as there are slices to take, without waking all of them at every slice.
  for (std::size_t other = 0; other < tally_.parts(); ++other) {
    if ((split(other) || counting_[other].empty()) && taken_[other] < published_) {
      slicesChanged_.notify_one();
      break;
    }
  }
  return slice;
}

void SequenceAnalysis::countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice,
                                  unsigned thread) {
  lock.unlock();
  BatteryTest& counter = split(slice.part) ? *copies_[thread][slice.part] : tally_.test(slice.part);
  countSafely(counter,
              std::span<const std::uint32_t>(blockAt(slice.begin) + slice.begin % kBlockValues,
                                             static_cast<std::size_t>(slice.end - slice.begin)));
  lock.lock();
  std::vector<std::uint64_t>& counting = counting_[slice.part];
  counting.erase(std::find(counting.begin(), counting.end(), slice.begin));
  // The run's thread may be waiting for this slice. The part is free for its next slice, which
  // a worker takes itself unless another is further behind (then see takeSlice); the run's
  // thread may go back to its values instead, and leaves the part to a worker.
  sliceDone_.notify_one();
  if (thread == 0) slicesChanged_.notify_one();
}

// Until `done`, the run's thread counts what may be counted rather than wait.
template <class Done>
void SequenceAnalysis::countUntil(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (const std::optional<Slice> slice = takeSlice()) {
      countSlice(lock, *slice, 0);
    } else {
      sliceDone_.wait(lock);
    }
  }
}

void SequenceAnalysis::publish() {
  if (!workersStarted_) {
    workersStarted_ = true;
    // Where no more threads can be made (memory short, an address-space limit), the run goes on
    // with the workers there are: the run's thread takes every slice they leave.
    try {
      for (unsigned thread = 1; thread <= workerCount_; ++thread) {
        workers_.emplace_back([this, thread] { work(thread); });
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    published_ = written_;
    slicesChanged_.notify_all();
    countUntil(lock, [this] { return blockFree(written_); });
  }
  reportLackOfMemory();
}

void SequenceAnalysis::work(unsigned thread) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::optional<Slice> slice;
    slicesChanged_.wait(lock, [&] { return quit_ || (slice = takeSlice()).has_value(); });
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
  countUntil(lock, [this] { return allCounted(); });
  // The rest of the block being filled is counted here, in its place in the run; the block
  // goes on filling. Of a test that counts in units, only the whole units.
  for (std::size_t part = 0; part < tally_.parts(); ++part) {
    const std::uint64_t end = split(part) ? written_ / unit_[part] * unit_[part] : written_;
    if (taken_[part] >= end) continue;
    const std::uint64_t begin = taken_[part];
    // Taken first: a count that runs out of memory is not tried again, which would count its
    // first values twice.
    taken_[part] = end;
    lock.unlock();
    countSafely(tally_.test(part),
                std::span<const std::uint32_t>(blockAt(begin) + begin % kBlockValues,
                                               static_cast<std::size_t>(end - begin)));
    lock.lock();
  }
  mergeCopies();
  lock.unlock();
  reportLackOfMemory();
  return tally_;
}

void SequenceAnalysis::clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  countUntil(lock, [this] { return allCounted(); });
  written_ = 0;
  published_ = 0;
  std::fill(taken_.begin(), taken_.end(), std::uint64_t{0});
  outOfMemory_ = false;
  for (auto& copies : copies_) {
    for (std::size_t part = 0; part < tally_.parts(); ++part) {
      if (split(part)) copies[part]->clear();
    }
  }
  tally_.clear();
}

}  // namespace randtest
