#include "line_breaks.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace logcompare {
namespace {

// How many line breaks `text` holds: every CR and every LF, less the LFs that follow a CR.
std::size_t CountBreaks(std::string_view text) {
  const char* const bytes = text.data();
  std::size_t breaks = 0;
  std::size_t at = 0;
#ifdef __SSE2__
  // Per byte lane, +1 for a break byte and -1 more for a CR whose next byte is a LF; the
  // lanes are summed before they can overflow.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (at + 17 <= text.size()) {
    __m128i lanes = zero;
    for (int step = 0; step < 255 && at + 17 <= text.size(); ++step, at += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
      const __m128i crs = _mm_cmpeq_epi8(chunk, cr);
      const __m128i breakBytes = _mm_or_si128(crs, _mm_cmpeq_epi8(chunk, lf));
      const __m128i crLfs = _mm_and_si128(crs, _mm_cmpeq_epi8(after, lf));
      lanes = _mm_add_epi8(_mm_sub_epi8(lanes, breakBytes), crLfs);
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    breaks += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
              static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; at < text.size(); ++at) {
    if (bytes[at] == '\n') ++breaks;
    if (bytes[at] == '\r' && !(at + 1 < text.size() && bytes[at + 1] == '\n')) ++breaks;
  }
  return breaks;
}

}  // namespace

std::size_t CountLines(std::string_view text) {
  // The text after the last break is a line unless it is empty.
  const bool endsWithBreak = text.empty() || text.back() == '\r' || text.back() == '\n';
  return CountBreaks(text) + (endsWithBreak ? 0 : 1);
}

}  // namespace logcompare
