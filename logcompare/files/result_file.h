#pragma once
// Writing the result page to a file without ever losing the file it replaces.

#include <string>

#include "line_source.h"

namespace logcompare {

enum class SaveOutcome { Saved, CannotCreate, WriteFailed };

// Writes every line of `lines` followed by CR LF to `path` (bytes, as open() takes them). The
// lines go to a new file beside the target, which replaces the target only once all of it is
// written and flushed, keeping the target's permissions; a symbolic link is followed to the
// file it names. Only where the folder takes no new file, or the target is a device or a pipe,
// is the target written in place. On any other failure an existing target keeps its old
// content. A name that is not UTF-8 cannot be created (Qt's files take text names). On a
// failure, `reason`, when given, receives the system's words for it (UTF-8).
SaveOutcome SaveLinesWithCrLf(const std::string& path, const LineSource& lines,
                              std::string* reason = nullptr);

}  // namespace logcompare
