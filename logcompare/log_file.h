#pragma once
// Reading a log file and writing a result file, byte for byte.

#include <string>
#include <string_view>

#include "line_source.h"
#include "line_store.h"

namespace logcompare {

enum class LoadOutcome { Loaded, CannotOpen, ReadFailed };

struct LoadedLog {
  LoadOutcome outcome = LoadOutcome::Loaded;
  LineStore text;  // the file's text split into rows; empty unless loaded
};

// How a file's bytes come into memory: read into a block of their own, or mapped (for a run
// that ends soon after: see ByteBlock::MapFile).
enum class LoadMethod { Read, Map };

// Reads the whole file; std::bad_alloc when it does not fit into memory.
LoadedLog LoadLogFile(const std::string& path, LoadMethod method = LoadMethod::Read);

// What the user is told when a load fails, without the closing full stop.
std::string LoadFailureText(LoadOutcome outcome, std::string_view path);

// What the user is told when memory runs out, without the closing full stop.
inline constexpr std::string_view kOutOfMemoryText = "Out of memory";

enum class SaveOutcome { Saved, CannotCreate, WriteFailed };

// Writes every line of `lines` followed by CR LF, creating the file or replacing its content.
SaveOutcome SaveLinesWithCrLf(const std::string& path, const LineSource& lines);

}  // namespace logcompare
