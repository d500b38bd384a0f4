#include "record_lookahead.h"

#include <algorithm>
#include <span>

#include "record_matching.h"

namespace logcompare {

void RecordLookahead::LookUpBatchFrom(std::size_t i) {
  batched_ = answered_ = 0;
  scanned_ = std::max(scanned_, i);
  const std::size_t end = std::min(log_.LineCount(), scanned_ + kMaxLinesAhead);
  while (scanned_ < end && batched_ < batch_.size()) {
    const std::size_t line = scanned_++;
    if (IsRecordLine(log_.LineAt(line))) batch_[batched_++] = index_.Start(log_, line);
  }
  index_.Locate(std::span(batch_.data(), batched_));
}

bool RecordLookahead::IsRecord(std::size_t i, std::size_t& hits) {
  // Lines before scanned_ are classified, and the batch holds the records among them that
  // are not answered yet.
  if (answered_ == batched_ && i >= scanned_) LookUpBatchFrom(i);
  if (answered_ == batched_ || batch_[answered_].at != i) return false;
  hits = index_.Finish(log_, batch_[answered_++]);
  return true;
}

}  // namespace logcompare
