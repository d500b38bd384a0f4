// The machine's own cost of a random read in memory of a given size: the yardstick for how a
// comparison's lookups (into the index, then into Log B's text) grow from ten-million-line logs
// to hundred-million-line ones. Reads are independent, as the comparison's batched lookups are,
// in memory placed as the comparison places its large arrays.
//
//   bench_random_reads MB [MB ...]   (e.g. 33 268 200 2000: the index and Log B at 10M and 100M)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "large_memory.h"

int main(int argc, char** argv) {
  constexpr std::size_t kReads = 20'000'000;
  for (int arg = 1; arg < argc; ++arg) {
    const std::size_t bytes = std::strtoull(argv[arg], nullptr, 10) << 20;
    if (bytes == 0) continue;
    auto* memory = static_cast<unsigned char*>(logcompare::AllocateLarge(bytes));
    std::memset(memory, 1, bytes);
    std::uint64_t state = 88172645463325252ull;  // xorshift: cheap, and no pattern a prefetcher sees
    std::uint64_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t read = 0; read < kReads; ++read) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      sum += memory[state % bytes];
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu MB: %.1f ns per random read (%llu)\n", bytes >> 20,
                seconds * 1e9 / kReads, static_cast<unsigned long long>(sum % 2));
    logcompare::FreeLarge(memory);
  }
  return 0;
}
