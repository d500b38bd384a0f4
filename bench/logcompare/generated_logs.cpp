#include "generated_logs.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>

namespace bench_logs {
namespace {

std::uint64_t mixed(std::uint64_t n) {
  n += 0x9E3779B97F4A7C15ull;
  n = (n ^ (n >> 30)) * 0xBF58476D1CE4E5B9ull;
  n = (n ^ (n >> 27)) * 0x94D049BB133111EBull;
  return n ^ (n >> 31);
}

// Short lines, as in a busy server's log: ten million lines are about 400 MB in all.
std::string timeStamp(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", (n / 3600) % 24, (n / 60) % 60, n % 60);
  return text;
}

std::string lineOfA(std::size_t n) {
  char text[64];
  if (n % 10 == 0) {
    std::snprintf(text, sizeof text, "TEXT %zu %s", n / 10, timeStamp(n / 10).c_str());
  } else {
    const std::uint64_t draw = mixed(n);
    std::snprintf(text, sizeof text, "%s w%x %08x", timeStamp(n / 10).c_str(),
                  static_cast<unsigned>(draw % 16), static_cast<unsigned>(draw >> 32));
  }
  return text;
}

// A line of Log B's own, found nowhere in Log A.
std::string lineOfB(std::uint64_t draw, std::size_t n) {
  char text[64];
  std::snprintf(text, sizeof text, "b%zu %08x", n, static_cast<unsigned>(draw >> 32));
  return text;
}

}  // namespace

void writeLogs(std::size_t lines, std::ostream& a, std::ostream& b) {
  for (std::size_t n = 0; n < lines; ++n) a << lineOfA(n) << "\r\n";
  // A run is 3 lines and a line of B's own 1; runs chosen one time in eight give 30% of lines.
  std::mt19937_64 random(20261215);
  std::size_t written = 0;
  while (written < lines) {
    if (random() % 1000 < 125) {
      const std::size_t record = (random() % (lines / 10)) * 10;
      for (std::size_t k = 0; k < 3 && written < lines; ++k, ++written) {
        b << lineOfA(record + k) << "\r\n";
      }
    } else {
      b << lineOfB(random(), written) << "\r\n";
      ++written;
    }
  }
}

const LogPair& generatedLogs() {
  static const LogPair logs = [] {
    std::ostringstream a;
    std::ostringstream b;
    writeLogs(kLines, a, b);
    return LogPair{std::move(a).str(), std::move(b).str()};
  }();
  return logs;
}

}  // namespace bench_logs
