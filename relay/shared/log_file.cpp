/*
 * Writes the log to a file that must not exist yet and turns a failure into words for the user.
 * The save creates the file exclusively, writes the bytes in a loop, closes it, and removes it
 * again if writing or closing failed, so a failed save leaves no partial log under the chosen
 * name. The system's reason travels from errno through describe() to save_failure_text().
 */
#include "relay/shared/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relay {

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take fewer bytes than offered, for example 4096 of 10000; the loop then goes on
    // with the remaining 5904.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The system's words for `error`, in English whatever the locale, as the log's text is.
void describe(int error, std::string* reason) {
  if (reason == nullptr) return;
  const char* words = ::strerrordesc_np(error);
  *reason = words != nullptr ? words : "error " + std::to_string(error);
}

}  // namespace

SaveOutcome save_log_to_new_file(const std::string& path, std::string_view bytes,
                                 std::string* reason) {
  if (path.empty()) {
    describe(ENOENT, reason);
    return SaveOutcome::CannotCreate;
  }
  // O_EXCL: the file is made here or not at all, so an existing one is never touched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return SaveOutcome::AlreadyExists;
    describe(errno, reason);
    return SaveOutcome::CannotCreate;
  }
  const bool written = write_all(fd, bytes);
  // Kept now because close() may overwrite errno.
  const int write_error = errno;
  // A failed close counts as a failed save, since some file systems report a write error only
  // here.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return SaveOutcome::Saved;
  // When the writing went well, the failure came from close() and errno still holds its reason.
  describe(written ? errno : write_error, reason);
  ::unlink(path.c_str());
  return SaveOutcome::WriteFailed;
}

std::string save_failure_text(SaveOutcome outcome, std::string_view path, std::string_view reason) {
  const std::string name(path);
  std::string text;
  switch (outcome) {
    case SaveOutcome::Saved:
      return {};
    case SaveOutcome::AlreadyExists:
      return "The file " + name + " already exists and was not changed. Choose a new name.";
    case SaveOutcome::CannotCreate:
      text = "The file " + name + " cannot be created.";
      break;
    case SaveOutcome::WriteFailed:
      text = "The log could not be written to " + name + ".";
      break;
  }
  if (!reason.empty()) text.append("\n").append(reason);
  return text;
}

}  // namespace relay
