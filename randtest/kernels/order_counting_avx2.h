#pragma once
// The orders of eight blocks of five values at a time, for processors with AVX2 (ask
// `haveAvx2` first, processor_features.h). `blocks` is a multiple of 8.

#include <cstddef>
#include <cstdint>

namespace randtest {

void countOrdersAvx2(const std::uint32_t* values, std::size_t blocks, std::uint64_t* orders);

}  // namespace randtest
