#pragma once
// Finding line breaks (CR LF, a lone CR, a lone LF) many bytes at a time, which is what makes
// reading a log cost about as much as the memory it takes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace logcompare {

// A mask of the CR and LF bytes among the 64 from `bytes` on: bit k for bytes[k]. Inline, as
// it is called for every 64 bytes of a log.
inline std::uint64_t BreakMask(const char* bytes) {
  std::uint64_t mask = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)))
            << (16 * part);
  }
#else
  for (int k = 0; k < 64; ++k) {
    if (bytes[k] == '\r' || bytes[k] == '\n') mask |= std::uint64_t{1} << k;
  }
#endif
  return mask;
}

// How many lines `text` holds, counted as LineStore splits it.
std::size_t CountLines(std::string_view text);

}  // namespace logcompare
