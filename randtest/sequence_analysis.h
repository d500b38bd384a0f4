#pragma once
// The tests of successive values on a second thread: the run writes every value it counts into
// a block, and a full block goes to a worker thread that adds it to the tests' counters while
// the run fills the next one. Every value reaches the counters, in the order of the run.
//
// The work is shared as the two threads keep pace. The tests are in parts (SequenceTally::addPart)
// and each part of a block is counted a slice at a time, the slices of a part in order, by
// whichever thread takes them. The worker takes the slices of its block from the last part back.
// When a block is full and the worker is still busy with the one before (a fast generator, or a
// worker slowed by other work on its core), the run's thread takes slices instead of waiting:
// those of the worker's block from the first part on, then those of the full block of each part
// the worker's block has done. Until the blocks change hands, the worker too takes slices of the
// full block when its own are all taken, so neither waits for the other to finish a slice. When
// the worker keeps up (a slow generator), it counts them all.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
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
  // The values of a slice of a part.
  static constexpr std::size_t kSlice = 4096;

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
  // A slice of a part, taken by one thread.
  struct Slice {
    unsigned part;
    const std::uint32_t* block;  // the values of the worker's block or of the full block
    std::size_t begin, end;
  };
  void handOver();
  bool handedDone() const;
  void waitHandedDone(std::unique_lock<std::mutex>& lock);
  // The next slice this thread may take, if any: of the worker's block, for the run's thread
  // (`forRun`) from the first part and for the worker from the last; else, while the full block
  // is being handed over, of a part of it that the worker's block has done, in the same orders.
  std::optional<Slice> takeSlice(bool forRun);
  void countSlice(std::unique_lock<std::mutex>& lock, const Slice& slice);
  void work();

  std::vector<std::uint32_t> filling_;
  std::size_t filled_ = 0;
  std::vector<std::uint32_t> handed_;  // the worker's block
  std::size_t handedCount_ = 0;
  // Of each part: how far the worker's block and the full block are counted or taken, and
  // whether a thread is counting a slice of it in either block.
  std::array<std::size_t, SequenceTally::kParts> handedTaken_{};
  std::array<std::size_t, SequenceTally::kParts> fullTaken_{};
  std::array<bool, SequenceTally::kParts> handedCounting_{};
  std::array<bool, SequenceTally::kParts> fullCounting_{};
  bool handingOver_ = false;  // the full block waits for the worker's; nothing writes it
  bool quit_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;  // started with the first full block
  SequenceTally tally_;
};

}  // namespace randtest
