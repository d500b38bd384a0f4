#include "generated_logs.h"

#include <cstdio>
#include <random>
#include <vector>

namespace bench_logs {
namespace {

std::string timeStamp(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-15 %02zu:%02zu:%02zu.%03zu", (n / 3600000) % 24,
                (n / 60000) % 60, (n / 1000) % 60, n % 1000);
  return text;
}

std::string dataLine(std::mt19937_64& random, std::size_t n) {
  char text[96];
  std::snprintf(text, sizeof text, "%s worker-%u data line %zu value=0x%08x", timeStamp(n).c_str(),
                static_cast<unsigned>(random() % 16), n, static_cast<unsigned>(random()));
  return text;
}

LogPair generate() {
  std::mt19937_64 random(20261215);
  std::vector<std::string> a;
  a.reserve(kLines);
  for (std::size_t n = 0; n < kLines; ++n) {
    if (n % 10 == 0) {
      a.push_back("TEXT " + std::to_string(n / 10) + " " + timeStamp(n) + " record");
    } else {
      a.push_back(dataLine(random, n));
    }
  }
  // A run is 3 lines and a line of B's own 1; runs chosen one time in eight give 30% of lines.
  std::vector<std::string> b;
  b.reserve(kLines + 3);
  while (b.size() < kLines) {
    if (random() % 1000 < 125) {
      const std::size_t record = (random() % (kLines / 10)) * 10;
      for (std::size_t k = 0; k < 3; ++k) b.push_back(a[record + k]);
    } else {
      b.push_back(dataLine(random, b.size() + kLines));
    }
  }
  b.resize(kLines);
  LogPair logs;
  for (const std::string& line : a) logs.a += line + "\r\n";
  for (const std::string& line : b) logs.b += line + "\r\n";
  return logs;
}

}  // namespace

const LogPair& generatedLogs() {
  static const LogPair logs = generate();
  return logs;
}

}  // namespace bench_logs
