#include "processor_features.h"

namespace randtest {

bool haveAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();  // this may run before the library has done it
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have;
}

}  // namespace randtest
