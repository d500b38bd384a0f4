#pragma once
// Generated logs for the benchmarks: Log A has a record line every tenth line; about 30% of
// Log B is three-line runs copied from Log A at its record lines, the rest lines of its own.
// Every line of A follows from its number alone, so logs of any length are written line by
// line without holding them.

#include <cstddef>
#include <ostream>
#include <string>

namespace bench_logs {

constexpr std::size_t kLines = 1'000'000;

struct LogPair {
  std::string a;  // file bytes, CR LF after every line
  std::string b;
};

// The two logs of kLines lines each, made once.
const LogPair& generatedLogs();

// Writes two logs of `lines` lines each.
void writeLogs(std::size_t lines, std::ostream& a, std::ostream& b);

}  // namespace bench_logs
