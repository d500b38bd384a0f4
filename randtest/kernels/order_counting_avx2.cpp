#include "order_counting_avx2.h"

#include <immintrin.h>

// Everything in this file may use AVX2 and is only called where the processor has it. Nothing
// here comes from a header after this line, so no shared inline function is compiled for AVX2.
#pragma GCC push_options
#pragma GCC target("avx2")

namespace randtest {
namespace {

// Eight blocks of five are forty values in five vectors. Value j of block k is at 5k + j, in
// vector (5k + j) / 8, lane (5k + j) % 8; as k runs over the eight blocks those lanes are all
// different (5 and 8 have no common factor), so value j of every block is gathered by blending
// the five vectors lane by lane and then moving each lane to its block.
constexpr int blockOfLane(int j, int lane) {
  return 5 * (lane - j + 8) % 8;  // 5 is its own inverse modulo 8
}
constexpr int blendMask(int j, int vector) {
  int mask = 0;
  for (int lane = 0; lane < 8; ++lane) {
    if ((5 * blockOfLane(j, lane) + j) / 8 == vector) mask |= 1 << lane;
  }
  return mask;
}

// Value j of each of the eight blocks, its top bit flipped so that signed comparisons order
// the values as unsigned ones.
template <int j>
__m256i valueOfEachBlock(const __m256i (&vectors)[5]) {
  constexpr int mask1 = blendMask(j, 1), mask2 = blendMask(j, 2), mask3 = blendMask(j, 3),
                mask4 = blendMask(j, 4);
  __m256i lanes = vectors[0];
  lanes = _mm256_blend_epi32(lanes, vectors[1], mask1);
  lanes = _mm256_blend_epi32(lanes, vectors[2], mask2);
  lanes = _mm256_blend_epi32(lanes, vectors[3], mask3);
  lanes = _mm256_blend_epi32(lanes, vectors[4], mask4);
  const __m256i fromLane =
      _mm256_setr_epi32(j % 8, (5 + j) % 8, (10 + j) % 8, (15 + j) % 8, (20 + j) % 8, (25 + j) % 8,
                        (30 + j) % 8, (35 + j) % 8);
  return _mm256_xor_si256(_mm256_permutevar8x32_epi32(lanes, fromLane),
                          _mm256_set1_epi32(static_cast<int>(0x80000000u)));
}

// The rank of the order of each block, as orderIndexOf works it out.
__m256i orderIndexes(const std::uint32_t* values) {
  __m256i vectors[5];
  for (int i = 0; i < 5; ++i) {
    vectors[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 8 * i));
  }
  const __m256i v0 = valueOfEachBlock<0>(vectors), v1 = valueOfEachBlock<1>(vectors),
                v2 = valueOfEachBlock<2>(vectors), v3 = valueOfEachBlock<3>(vectors),
                v4 = valueOfEachBlock<4>(vectors);
  // Each comparison is -1 where the later value is smaller, so the sums are the counts negated.
  const __m256i c0 =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(v0, v1), _mm256_cmpgt_epi32(v0, v2)),
                       _mm256_add_epi32(_mm256_cmpgt_epi32(v0, v3), _mm256_cmpgt_epi32(v0, v4)));
  const __m256i c1 =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(v1, v2), _mm256_cmpgt_epi32(v1, v3)),
                       _mm256_cmpgt_epi32(v1, v4));
  const __m256i c2 = _mm256_add_epi32(_mm256_cmpgt_epi32(v2, v3), _mm256_cmpgt_epi32(v2, v4));
  const __m256i c3 = _mm256_cmpgt_epi32(v3, v4);
  const __m256i times4 = _mm256_add_epi32(_mm256_slli_epi32(c0, 2), c1);
  const __m256i times3 =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(times4, 1), times4), c2);
  const __m256i times2 = _mm256_add_epi32(_mm256_slli_epi32(times3, 1), c3);
  return _mm256_sub_epi32(_mm256_setzero_si256(), times2);
}

}  // namespace

void countOrdersAvx2(const std::uint32_t* values, std::size_t blocks, std::uint64_t* orders) {
  alignas(32) std::uint32_t indexes[8];
  for (std::size_t block = 0; block < blocks; block += 8) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(indexes), orderIndexes(values + block * 5));
    for (std::uint32_t index : indexes) ++orders[index];
  }
}

}  // namespace randtest

#pragma GCC pop_options
