#include "bit_counter_avx2.h"

#include <immintrin.h>

// Everything in this file may use AVX2 and is only called where the processor has it. Nothing
// here comes from a header after this line, so no shared inline function is compiled for AVX2.
#pragma GCC push_options
#pragma GCC target("avx2")

namespace randtest {
namespace {

// Adds a, b and c bit by bit: `high` gets the carries, `low` the sums.
void carrySave(__m256i& high, __m256i& low, __m256i a, __m256i b, __m256i c) {
  const __m256i u = _mm256_xor_si256(a, b);
  high = _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(u, c));
  low = _mm256_xor_si256(u, c);
}

template <bool changes>
__m256i wordsAt(const std::uint32_t* words) {
  const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
  if (!changes) return loaded;
  return _mm256_xor_si256(loaded, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words - 1)));
}

struct Digits {
  __m256i ones, twos, fours, eights, sixteens, thirtyTwos;
};

// Adds the eight vectors at `words` to the ones, twos and fours, and returns the eights they
// carry.
template <bool changes>
__m256i addEight(Digits& d, const std::uint32_t* words) {
  __m256i twosA, twosB, foursA, foursB, carried;
  carrySave(twosA, d.ones, d.ones, wordsAt<changes>(words), wordsAt<changes>(words + 8));
  carrySave(twosB, d.ones, d.ones, wordsAt<changes>(words + 16), wordsAt<changes>(words + 24));
  carrySave(foursA, d.twos, d.twos, twosA, twosB);
  carrySave(twosA, d.ones, d.ones, wordsAt<changes>(words + 32), wordsAt<changes>(words + 40));
  carrySave(twosB, d.ones, d.ones, wordsAt<changes>(words + 48), wordsAt<changes>(words + 56));
  carrySave(foursB, d.twos, d.twos, twosA, twosB);
  carrySave(carried, d.fours, d.fours, foursA, foursB);
  return carried;
}

// Adds the 128 words at `words` to the digits up to the eights, and returns the sixteens carried.
template <bool changes>
__m256i addSixteens(Digits& d, const std::uint32_t* words) {
  const __m256i eightsA = addEight<changes>(d, words);
  const __m256i eightsB = addEight<changes>(d, words + 64);
  __m256i carried;
  carrySave(carried, d.eights, d.eights, eightsA, eightsB);
  return carried;
}

// 512 words at a time, so that only one word in 64 reaches the byte lanes.
template <bool changes>
void addBlocks(const std::uint32_t* words, std::size_t count, LaneDigits& digits,
               std::uint32_t* sixtyFours) {
  auto at = [&digits](int place) { return reinterpret_cast<__m256i*>(digits[place]); };
  Digits d{_mm256_loadu_si256(at(0)), _mm256_loadu_si256(at(1)), _mm256_loadu_si256(at(2)),
           _mm256_loadu_si256(at(3)), _mm256_loadu_si256(at(4)), _mm256_loadu_si256(at(5))};
  for (std::size_t block = 0; block < count; block += 512, sixtyFours += 8) {
    __m256i thirtyTwosA, thirtyTwosB, carried;
    carrySave(thirtyTwosA, d.sixteens, d.sixteens, addSixteens<changes>(d, words + block),
              addSixteens<changes>(d, words + block + 128));
    carrySave(thirtyTwosB, d.sixteens, d.sixteens, addSixteens<changes>(d, words + block + 256),
              addSixteens<changes>(d, words + block + 384));
    carrySave(carried, d.thirtyTwos, d.thirtyTwos, thirtyTwosA, thirtyTwosB);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sixtyFours), carried);
  }
  _mm256_storeu_si256(at(0), d.ones);
  _mm256_storeu_si256(at(1), d.twos);
  _mm256_storeu_si256(at(2), d.fours);
  _mm256_storeu_si256(at(3), d.eights);
  _mm256_storeu_si256(at(4), d.sixteens);
  _mm256_storeu_si256(at(5), d.thirtyTwos);
}

}  // namespace

void addBitsAvx2(const std::uint32_t* words, std::size_t count, bool changes, LaneDigits& digits,
                 std::uint32_t* sixtyFours) {
  if (changes) {
    addBlocks<true>(words, count, digits, sixtyFours);
  } else {
    addBlocks<false>(words, count, digits, sixtyFours);
  }
}

}  // namespace randtest

#pragma GCC pop_options
