#include "word_counting_avx2.h"

#include <immintrin.h>

// Everything in this file may use AVX2 and is only called where the processor has it. Nothing
// here comes from a header after this line, so no shared inline function is compiled for AVX2.
#pragma GCC push_options
#pragma GCC target("avx2")

namespace randtest {
namespace {

constexpr std::size_t kChunk = 512;  // the words worked out before they are added

// The triple of the top or bottom four bits of the values at p - 2, p - 1 and p.
__m256i highTriples(const std::uint32_t* p) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2));
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(c, 28), 8),
                                         _mm256_slli_epi32(_mm256_srli_epi32(b, 28), 4)),
                         _mm256_srli_epi32(a, 28));
}

__m256i lowTriples(const std::uint32_t* p) {
  const __m256i nibble = _mm256_set1_epi32(15);
  const __m256i a =
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), nibble);
  const __m256i b =
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)), nibble);
  const __m256i c =
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2)), nibble);
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(c, 8), _mm256_slli_epi32(b, 4)), a);
}

// The ones classes of the lowest bytes of sixteen values, in order, one to each 16-bit lane:
// each byte's ones counted a nibble at a time from a table, and the count's class from another.
__m256i onesClasses(const std::uint32_t* p) {
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  const __m256i first =
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lowByte);
  const __m256i second =
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), lowByte);
  // Packing goes by halves of the vectors: the middle quarters change places back.
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
  const __m256i ones = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                        0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i classOfCount = _mm256_setr_epi8(0, 0, 0, 1, 2, 3, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0,  //
                                                0, 0, 0, 1, 2, 3, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi16(0x0F);
  const __m256i low = _mm256_and_si256(bytes, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
  const __m256i count =
      _mm256_add_epi8(_mm256_shuffle_epi8(ones, low), _mm256_shuffle_epi8(ones, high));
  return _mm256_shuffle_epi8(classOfCount, count);  // the upper byte of each lane stays 0
}

}  // namespace

namespace {

// Works out the words of each chunk of eight-value vectors with `words`, then adds them.
template <class Words>
void countTriples(const std::uint32_t* values, std::size_t count, std::uint16_t* cells,
                  Words words) {
  alignas(32) std::uint32_t chunkWords[kChunk];
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t chunk = count - done < kChunk ? count - done : kChunk;
    for (std::size_t i = 0; i < chunk; i += 8) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(chunkWords + i), words(values + done + i));
    }
    // Unrolled, or the loop's own counting and branch cost as much as the adding.
#pragma GCC unroll 8
    for (std::size_t i = 0; i < chunk; ++i) ++cells[chunkWords[i]];
  }
}

}  // namespace

void countHighTriplesAvx2(const std::uint32_t* values, std::size_t count, std::uint16_t* cells) {
  countTriples(values, count, cells, highTriples);
}

void countLowTriplesAvx2(const std::uint32_t* values, std::size_t count, std::uint16_t* cells) {
  countTriples(values, count, cells, lowTriples);
}

void countOnesAvx2(const std::uint32_t* values, std::size_t count, std::uint16_t* cells) {
  if (count == 0) return;
  alignas(32) std::uint16_t words[kChunk];
  // The classes of the chunk's values after those of the four values before it.
  alignas(32) std::uint16_t classes[4 + kChunk];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(classes), onesClasses(values - 4));
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t chunk = count - done < kChunk ? count - done : kChunk;
    const std::uint32_t* chunkValues = values + done;
    for (std::size_t i = 0; i < chunk; i += 16) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(classes + 4 + i),
                          onesClasses(chunkValues + i));
    }
    for (std::size_t i = 0; i < chunk; i += 16) {
      __m256i word = _mm256_setzero_si256();
      for (unsigned letter = 0; letter < 5; ++letter) {
        const __m256i next =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(classes + i + letter));
        word = _mm256_or_si256(_mm256_slli_epi16(word, 3), next);
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(words + i), word);
    }
#pragma GCC unroll 8  // as in countTriples
    for (std::size_t i = 0; i < chunk; ++i) ++cells[words[i]];
    for (unsigned k = 0; k < 4; ++k) classes[k] = classes[chunk + k];
  }
}

}  // namespace randtest

#pragma GCC pop_options
