#pragma once
// Finding line breaks (CR LF, a lone CR, a lone LF) many bytes at a time, which is what makes
// reading a log cost about as much as the memory it takes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logcompare {

// A mask of the CR and LF bytes among the 64 from `bytes` on: bit k for bytes[k].
std::uint64_t BreakMask(const char* bytes);

// How many lines `text` holds, counted as LineStore splits it.
std::size_t CountLines(std::string_view text);

}  // namespace logcompare
