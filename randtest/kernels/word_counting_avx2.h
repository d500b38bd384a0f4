#pragma once
// The words of eight or sixteen values at a time, for processors with AVX2 (ask `haveAvx2`
// first, processor_features.h). Each value's word takes letters from the values before it,
// which must be readable: values[-2] and values[-1] for triples, values[-4] to values[-1] for
// the ones. `count` is a multiple of 8 for triples and of 16 for the ones.

#include <cstddef>
#include <cstdint>

namespace randtest {

void countHighTriplesAvx2(const std::uint32_t* values, std::size_t count, std::uint16_t* cells);
void countLowTriplesAvx2(const std::uint32_t* values, std::size_t count, std::uint16_t* cells);
void countOnesAvx2(const std::uint32_t* values, std::size_t count, std::uint16_t* cells);

}  // namespace randtest
