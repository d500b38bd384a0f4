#pragma once
// Logs compressed with gzip, as rotated logs mostly are, told by their first bytes.

#include <string_view>

#include "byte_block.h"

namespace logcompare {

// Whether `bytes` begin as a gzip stream does.
bool StartsLikeGzip(std::string_view bytes);

enum class InflateOutcome { Inflated, Corrupt, CutShort };

struct InflatedText {
  InflateOutcome outcome = InflateOutcome::Inflated;
  ByteBlock bytes;  // the whole text; empty unless inflated
};

// The text of every gzip member in `compressed`, one after another, as gzip -d gives it;
// bytes after the last member that do not start another are ignored, as gzip -d ignores
// them. std::bad_alloc when the text does not fit into memory.
InflatedText InflateGzip(std::string_view compressed);

}  // namespace logcompare
