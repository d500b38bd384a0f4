#pragma once
// The record lines of Log A in order, with their hit counts in Log B's index, looked up ahead
// of the caller: each lookup is started some records before its line is reached and advanced
// halfway, so that many waits for memory are under way at once. Looking ahead only reads.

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
  // Lookups under way, and how many of them have been advanced at least.
  static constexpr std::size_t kUnderWay = 32;
  static constexpr std::size_t kStartedOnly = kUnderWay / 2;
  // Lines classified ahead of the caller at most, so that a log with few records does not make
  // the caller wait long between two of its steps.
  static constexpr std::size_t kMaxLinesAhead = 4096;

  // Starts lookups for the record lines after those scanned, until enough are under way.
  void ScanFrom(std::size_t i);
  RecordIndex::Lookup& At(std::size_t n) { return lookups_[n % kUnderWay]; }

  const LineSource& log_;
  const RecordIndex& index_;
  std::array<RecordIndex::Lookup, kUnderWay> lookups_{};
  std::size_t started_ = 0;   // lookups started so far
  std::size_t advanced_ = 0;  // of those, advanced
  std::size_t finished_ = 0;  // of those, finished and answered
  std::size_t scanned_ = 0;   // lines before this one have been classified
};

}  // namespace logcompare
