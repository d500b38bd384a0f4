#pragma once
// Save As of the relay log: the log's bytes, exactly as held, into a file that did not exist
// before. An existing file is never overwritten; the caller is told why a save failed so the
// window can warn the user.

#include <string>
#include <string_view>

namespace relay {

enum class SaveOutcome {
  Saved,          // a new file holds the bytes
  AlreadyExists,  // the file exists and was left unchanged
  CannotCreate,   // no file could be made there (missing folder, no permission, ...)
  WriteFailed,    // the new file could not be written whole; it has been removed again
};

// Creates `path` as a new file and writes `bytes` into it (no header, no NUL). On a failure to
// create or to write, `reason`, when given, receives the system's words for it ("No space left
// on device").
SaveOutcome save_log_to_new_file(const std::string& path, std::string_view bytes,
                                 std::string* reason = nullptr);

// The warning text for a failed save, naming the file, with `reason` as a line of its own when
// there is one; empty for SaveOutcome::Saved.
std::string save_failure_text(SaveOutcome outcome, std::string_view path,
                              std::string_view reason = {});

// Caption of that warning.
inline constexpr std::string_view SAVE_FAILURE_CAPTION = "Save As";

}  // namespace relay
