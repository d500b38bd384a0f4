#pragma once
// Reading a log file, byte for byte: a file, a pipe or standard input, plain or gzip.

#include <string>
#include <string_view>

#include "byte_block.h"
#include "line_source.h"
#include "line_store.h"

namespace logcompare {

enum class LoadOutcome { Loaded, CannotOpen, ReadFailed };

struct LoadedLog {
  LoadOutcome outcome = LoadOutcome::Loaded;
  LineStore text;      // the file's text split into rows; empty unless loaded
  std::string reason;  // why it failed, in words ("Permission denied"); empty when loaded
  bool looksBinary = false;  // LooksBinary of the loaded (inflated) bytes
};

// How a file's bytes come into memory: read into a block of their own, or mapped (for a run
// that ends soon after: see ByteBlock::MapFile).
enum class LoadMethod { Read, Map };

// The name that stands for standard input.
inline constexpr std::string_view kStandardInputName = "-";

// A log's bytes as loaded, inflated when they were gzip data.
struct LoadedBytes {
  LoadOutcome outcome = LoadOutcome::Loaded;
  ByteBlock bytes;     // empty unless loaded
  std::string reason;  // as in LoadedLog
  bool looksBinary = false;
};

// How much of a file's start is looked at to tell a binary file from a log.
inline constexpr std::size_t kBinaryProbeBytes = 64 * 1024;

// Whether the first kBinaryProbeBytes of `bytes` hold a NUL byte, which no text log holds:
// the file is binary, or a log damaged (a crash can leave a run of NULs in one).
bool LooksBinary(std::string_view bytes);

// Reads the whole file (standard input for "-"), inflating gzip data, which is told by its
// first bytes, not by the name; std::bad_alloc when it does not fit into memory.
LoadedBytes LoadLogBytes(const std::string& path, LoadMethod method = LoadMethod::Read);
// The same, split into rows.
LoadedLog LoadLogFile(const std::string& path, LoadMethod method = LoadMethod::Read);

// What the user is told when a load fails, without the closing full stop.
std::string LoadFailureText(LoadOutcome outcome, std::string_view path);

// What the user is told when memory runs out, without the closing full stop.
inline constexpr std::string_view kOutOfMemoryText = "Out of memory";

}  // namespace logcompare
