#pragma once
// Generated logs for the benchmarks: Log A has a record line every tenth line; about 30% of
// Log B is three-line runs copied from Log A at its record lines, the rest lines of its own.

#include <cstddef>
#include <string>

namespace bench_logs {

constexpr std::size_t kLines = 1'000'000;

struct LogPair {
  std::string a;  // file bytes, CR LF after every line
  std::string b;
};

const LogPair& generatedLogs();

}  // namespace bench_logs
