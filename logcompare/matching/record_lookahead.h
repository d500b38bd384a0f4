#pragma once
// The record lines of Log A in order, with their hit counts in Log B's index, looked up ahead
// of the caller in batches, so that many waits for memory are under way at once. Looking
// ahead only reads.

#include <array>
#include <cstddef>

#include "line_source.h"
#include "record_index.h"

namespace logcompare {

class RecordLookahead {
 public:
  RecordLookahead(const LineSource& log, const RecordIndex& index) : log_(log), index_(index) {}

  // Whether line `i` is a record line, and if so its hit count in `hits`. Lines are asked in
  // increasing order, none skipped.
  bool IsRecord(std::size_t i, std::size_t& hits);

 private:
  // Lines classified ahead of the caller at most, so that a log with few records does not make
  // the caller wait long between two of its steps.
  static constexpr std::size_t kMaxLinesAhead = 4096;

  // Classifies the lines from `i` on and starts and locates a batch of lookups for the record
  // lines among them.
  void LookUpBatchFrom(std::size_t i);

  const LineSource& log_;
  const RecordIndex& index_;
  std::array<RecordIndex::Lookup, RecordIndex::kBatch> batch_{};
  std::size_t batched_ = 0;   // lookups in the batch
  std::size_t answered_ = 0;  // of those, answered
  std::size_t scanned_ = 0;   // lines before this one have been classified
};

}  // namespace logcompare
