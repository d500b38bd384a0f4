#pragma once
// Reading a log file and writing a result file, byte for byte.

#include <optional>
#include <string>

#include "line_source.h"
#include "line_store.h"

namespace logcompare {

// The file's text, split into rows; nothing when the file cannot be opened or read.
std::optional<LineStore> LoadLogFile(const std::string& path);

enum class SaveOutcome { Saved, CannotCreate, WriteFailed };

// Writes every line of `lines` followed by CR LF, creating the file or replacing its content.
SaveOutcome SaveLinesWithCrLf(const std::string& path, const LineSource& lines);

}  // namespace logcompare
