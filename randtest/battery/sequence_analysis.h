#pragma once
// The tests of successive values on every core: the run writes every value it counts into a
// block, and a full block goes to worker threads that add it to the tests' counters while the
// run fills the next one. Every value reaches every test, in the order of the run.
//
// The work is shared as the threads keep pace. Each test is a part of the tally
// (SequenceTally::addPart), and each part of a block is counted a slice at a time by whichever
// thread takes it. A test that reads across values has its slices taken in order, one at a
// time; a test that counts in units has slices of whole units, taken by any number of threads
// at once, each thread counting into its own empty copy of the test, added in when the counters
// are read. Blocks hold exactly kBlockValues values, a multiple of every unit, so a block and its
// slices start at whole units.
//
// The workers take the slices of their block from the last part back. When a block is full and
// the workers are still busy with the one before (a fast generator, or workers slowed by other
// work on their cores), the run's thread takes slices instead of waiting: those of the workers'
// block from the first part on, then those of the full block of each part the workers' block
// has done. Until the blocks change hands, the workers too take slices of the full block when
// their own are all taken. When the workers keep up (a slow generator), they count them all.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "sequence_tests.h"

namespace randtest {

class SequenceAnalysis {
 public:
  static constexpr std::size_t kBlockValues = std::size_t{1} << 18;
  // The values of a slice of a part, or a whole unit where the unit is larger.
  static constexpr std::size_t kSlice = 16384;

  // With at most `workers` threads beside the run's own (no more than the parts can keep busy);
  // by default one fewer than the cores there are, and at least one.
  explicit SequenceAnalysis(unsigned workers = defaultWorkers());
  ~SequenceAnalysis();
  SequenceAnalysis(const SequenceAnalysis&) = delete;
  SequenceAnalysis& operator=(const SequenceAnalysis&) = delete;

  static unsigned defaultWorkers();

  // Where the next values go: at least one place, at most to the end of the block.
  std::uint32_t* room() { return filling_.data() + filled_; }
  std::size_t roomSize() const { return filling_.size() - filled_; }
  // The next `count` values, at most `roomSize()`, have been written at `room()`.
  void commit(std::size_t count) {
    filled_ += count;
    if (filled_ == filling_.size()) handOver();
  }
  void add(std::span<const std::uint32_t> values);

  // Waits until every value written so far is in the counters, and returns them. A test that
  // counts in units counts the values of a unit once the unit is complete.
  const SequenceTally& settled();
  void clear();

 private:
  // A slice of a part, taken by one thread.
  struct Slice {
    std::size_t part;
    const std::uint32_t* block;  // the values of the workers' block or of the full block
    std::size_t begin, end;
  };
  // Of each part, in one block: how far it is counted or taken, and how many threads are
  // counting slices of it.
  struct Progress {
    std::size_t taken = 0;
    unsigned counting = 0;
  };
  void handOver();
  bool handedDone() const;
  void waitHandedDone(std::unique_lock<std::mutex>& lock);
  // The next slice this thread may take, if any: of the workers' block, for the run's thread
  // (`forRun`) from the first part and for a worker from the last; else, while the full block
  // is being handed over, of a part of it that may go on, in the same orders.
  std::optional<Slice> takeSlice(bool forRun);
  void countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice, unsigned thread);
  // Adds the copies of the tests that count in units into the tally.
  void mergeCopies();
  void work(unsigned thread);
  bool split(std::size_t part) const { return unit_[part] != 0; }

  unsigned workerCount_;
  SequenceTally tally_;  // before the figures of its parts
  std::vector<std::uint32_t> filling_;
  std::size_t filled_ = 0;
  std::vector<std::uint32_t> handed_;  // the workers' block
  std::size_t handedCount_ = 0;
  std::vector<Progress> handedProgress_;
  std::vector<Progress> fullProgress_;
  bool handingOver_ = false;  // the full block waits for the workers' block; nothing writes it
  bool quit_ = false;
  std::mutex mutex_;
  // The workers wait for slices to take; the run's thread for the workers' block to be done.
  std::condition_variable slicesChanged_;
  std::condition_variable sliceDone_;
  std::vector<std::thread> workers_;  // started with the first full block
  // Of each part: its unit where its test counts in units (else 0), and the slice's size.
  std::vector<std::size_t> unit_;
  std::vector<std::size_t> sliceValues_;
  // Of each thread (the run's first), an empty copy of each test that counts in units.
  std::vector<std::vector<std::unique_ptr<BatteryTest>>> copies_;
};

}  // namespace randtest
