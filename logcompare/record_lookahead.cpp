#include "record_lookahead.h"

#include <algorithm>

#include "record_matching.h"

namespace logcompare {

void RecordLookahead::ScanFrom(std::size_t i) {
  const std::size_t end = std::min(log_.LineCount(), std::max(scanned_, i) + kMaxLinesAhead);
  while (scanned_ < end && started_ - finished_ < kUnderWay) {
    const std::size_t line = scanned_++;
    if (!IsRecordLine(log_.LineAt(line))) continue;
    At(started_++) = index_.Start(log_, line);
    if (started_ - advanced_ > kStartedOnly) index_.Advance(At(advanced_++));
  }
}

bool RecordLookahead::IsRecord(std::size_t i, std::size_t& hits) {
  // Lines before scanned_ are classified, and the records among them from i on are under way.
  if (scanned_ <= i || started_ - finished_ < kUnderWay / 2) ScanFrom(i);
  if (finished_ == started_ || At(finished_).at != i) return false;
  if (advanced_ == finished_) index_.Advance(At(advanced_++));
  hits = index_.Finish(log_, At(finished_++));
  return true;
}

}  // namespace logcompare
