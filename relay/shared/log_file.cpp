#include "relay/shared/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace relay {

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

SaveOutcome save_log_to_new_file(const std::string& path, std::string_view bytes) {
  if (path.empty()) return SaveOutcome::CannotCreate;
  // O_EXCL: the file is made here or not at all, so an existing one is never touched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? SaveOutcome::AlreadyExists : SaveOutcome::CannotCreate;
  const bool written = write_all(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (written && closed) return SaveOutcome::Saved;
  ::unlink(path.c_str());
  return SaveOutcome::WriteFailed;
}

std::string save_failure_text(SaveOutcome outcome, std::string_view path) {
  const std::string name(path);
  switch (outcome) {
    case SaveOutcome::Saved:
      return {};
    case SaveOutcome::AlreadyExists:
      return "The file " + name + " already exists and was not changed. Choose a new name.";
    case SaveOutcome::CannotCreate:
      return "The file " + name + " cannot be created.";
    case SaveOutcome::WriteFailed:
      return "The log could not be written to " + name + ".";
  }
  return {};
}

}  // namespace relay
