#pragma once
// The tests of successive values on every core: the run writes every value it counts into a
// ring of blocks, and each full block is counted by worker threads while the run fills the
// next ones. Every value reaches every test, in the order of the run.
//
// Each test is a part of the tally (SequenceTally::addPart) with its own place in the run's
// values, and a part is counted a slice at a time by whichever thread takes it: a test that reads
// across values has its slices taken in order, one at a time; a test that counts in units has
// slices of whole units, taken by any number of threads at once, each thread counting into its
// own empty copy of the test, added in when the counters are read. Blocks hold kBlockValues
// values, a multiple of every such unit, so a block and its slices start at whole units.
//
// The parts go at their own paces: a part slowed by a thread that the system holds back falls
// behind by up to the whole ring while the others go on. Each thread takes a slice of the part
// that is furthest behind; the run's thread, when the ring is full, takes slices instead of
// waiting. When the workers keep up (a slow generator), they count them all.
//
// Memory that runs out while a test counts (on any thread) costs that test the rest of its
// slice, and nothing else: the slice is done, no thread waits for it, and the next call of the
// run's thread that hands over or reads the values (commit at a block's end, add, settled)
// throws std::bad_alloc once the ring is in order again, so that the run can stop there.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "sequence_tests.h"
#include "test_list.h"

namespace randtest {

class SequenceAnalysis {
 public:
  static constexpr std::size_t kBlockValues = std::size_t{1} << 18;
  static constexpr std::size_t kRingBlocks = 8;
  // The values of a slice of a part, or a whole unit where the unit is larger: four to a block,
  // so that the threads spend little of their time taking slices, and a part read in order, one
  // thread at a time, is still passed on within a block.
  static constexpr std::size_t kSlice = 65536;

  // With `workers` threads beside the run's own (no more than the parts can keep busy); by
  // default one fewer than the cores there are, and at least one. The tests are those of
  // `tests`, in its order.
  explicit SequenceAnalysis(unsigned workers = defaultWorkers(),
                            std::span<const TestEntry> tests = batteryTests());
  ~SequenceAnalysis();
  SequenceAnalysis(const SequenceAnalysis&) = delete;
  SequenceAnalysis& operator=(const SequenceAnalysis&) = delete;

  static unsigned defaultWorkers();

  // Where the next values go: at least one place, at most to the end of the block.
  std::uint32_t* room() { return blockAt(written_) + written_ % kBlockValues; }
  std::size_t roomSize() const { return kBlockValues - written_ % kBlockValues; }
  // The next `count` values, at most `roomSize()`, have been written at `room()`.
  void commit(std::size_t count) {
    written_ += count;
    if (written_ % kBlockValues == 0) publish();
  }
  void add(std::span<const std::uint32_t> values);

  // Waits until every value written so far is in the counters, and returns them. A test that
  // counts in units counts the values of a unit once the unit is complete.
  const SequenceTally& settled();
  // Forgets every value, and a lack of memory not yet reported with them.
  void clear();

 private:
  // A slice of a part, taken by one thread: the values of the run from `begin` to `end`.
  struct Slice {
    std::size_t part;
    std::uint64_t begin, end;
  };
  std::uint32_t* blockAt(std::uint64_t position) {
    return ring_.data() + (position / kBlockValues % kRingBlocks) * kBlockValues;
  }
  // Makes the full block the workers', and waits, counting, until the block to fill next is
  // free.
  void publish();
  // How far every value of `part` is counted.
  std::uint64_t countedTo(std::size_t part) const;
  bool blockFree(std::uint64_t blockStart) const;
  bool allCounted() const;
  // The next slice this thread may take, if any, of the part furthest behind.
  std::optional<Slice> takeSlice();
  void countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice, unsigned thread);
  // Counts `values` into `test`; memory running out is noted for the run's thread.
  void countSafely(BatteryTest& test, std::span<const std::uint32_t> values);
  // Throws std::bad_alloc once for memory that ran out while counting.
  void reportLackOfMemory();
  template <class Done>
  void countUntil(std::unique_lock<std::mutex>& lock, Done done);
  // Adds the copies of the tests that count in units into the tally.
  void mergeCopies();
  void work(unsigned thread);
  bool split(std::size_t part) const { return unit_[part] != 0; }

  unsigned workerCount_;
  SequenceTally tally_;  // before the figures of its parts
  std::vector<std::uint32_t> ring_;
  std::uint64_t written_ = 0;    // the values of the run written so far
  std::uint64_t published_ = 0;  // the values the workers may count: whole blocks
  // Of each part: how far its values are taken, and the first values of its slices being
  // counted (at most one for a part read in order).
  std::vector<std::uint64_t> taken_;
  std::vector<std::vector<std::uint64_t>> counting_;
  bool quit_ = false;
  bool outOfMemory_ = false;  // a count failed for want of memory, not yet reported
  std::mutex mutex_;
  // The workers wait for slices to take; the run's thread for a block to be free.
  std::condition_variable slicesChanged_;
  std::condition_variable sliceDone_;
  std::vector<std::thread> workers_;  // started with the first full block
  bool workersStarted_ = false;       // as many as could be made, maybe none
  // Of each part: its unit where its test counts in units (else 0), and the slice's size.
  std::vector<std::size_t> unit_;
  std::vector<std::size_t> sliceValues_;
  // Of each thread (the run's first), an empty copy of each test that counts in units.
  std::vector<std::vector<std::unique_ptr<BatteryTest>>> copies_;
};

}  // namespace randtest
