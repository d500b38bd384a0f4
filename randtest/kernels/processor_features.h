#pragma once
// What the processor offers beyond the baseline the kit is compiled for, asked once.

namespace randtest {

// Whether the loops compiled for AVX2 may run.
bool haveAvx2();

}  // namespace randtest
