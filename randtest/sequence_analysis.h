#pragma once
// The tests of successive values on a second thread: the run writes every value it counts into
// a block, and a full block goes to a worker thread that adds it to the tests' counters while
// the run fills the next one. Every value reaches the counters, in the order of the run.
//
// The work is shared as the two threads keep pace: when a block is full and the worker is still
// busy with the one before (a fast generator), the run's thread counts the first parts of the
// tests (SequenceTally::addPart) of the full block itself instead of waiting, and the worker the
// rest; when the worker is idle (a slow generator), it counts all of them.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "sequence_tests.h"

namespace randtest {

class SequenceAnalysis {
 public:
  // A block goes to the worker when fewer than this many places are left in it, so `room`
  // always offers at least this many.
  static constexpr std::size_t kMinRoom = 4096;
  static constexpr std::size_t kBlockValues = std::size_t{1} << 16;
  // The run's thread counts parts of a block for the worker this many values at a time.
  static constexpr std::size_t kShareSlice = 4096;

  SequenceAnalysis();
  ~SequenceAnalysis();
  SequenceAnalysis(const SequenceAnalysis&) = delete;
  SequenceAnalysis& operator=(const SequenceAnalysis&) = delete;

  // Where the next values go: at least kMinRoom places.
  std::uint32_t* room() { return filling_.data() + filled_; }
  std::size_t roomSize() const { return filling_.size() - filled_; }
  // The next `count` values have been written at `room()`.
  void commit(std::size_t count) {
    filled_ += count;
    if (filling_.size() - filled_ < kMinRoom) handOver();
  }
  void add(std::span<const std::uint32_t> values);

  // Waits until every value written so far is in the counters, and returns them.
  const SequenceTally& settled();
  void clear();

 private:
  void handOver();
  void waitIdle(std::unique_lock<std::mutex>& lock);
  void work();

  std::vector<std::uint32_t> filling_;
  std::size_t filled_ = 0;
  std::vector<std::uint32_t> handed_;  // the worker's block
  std::size_t handedCount_ = 0;
  // What the run's thread counted of the worker's block: the parts before this one, and of this
  // one the first values.
  unsigned handedPart_ = 0;
  std::size_t handedPartDone_ = 0;
  bool busy_ = false;
  unsigned workerPastParts_ = 0;  // the parts of its block the worker has counted
  bool quit_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;  // started with the first full block
  SequenceTally tally_;
};

}  // namespace randtest
