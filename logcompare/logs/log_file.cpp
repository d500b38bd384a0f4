#include "log_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gzip_text.h"

namespace logcompare {
namespace {

struct DescriptorCloser {
  int descriptor;
  ~DescriptorCloser() {
    if (descriptor != STDIN_FILENO) ::close(descriptor);
  }
};

LoadedBytes Failed(LoadOutcome outcome, int error) {
  return {outcome, {}, std::strerror(error), false};
}

LoadedBytes Loaded(ByteBlock bytes) {
  const bool binary = LooksBinary(bytes.View());
  return {LoadOutcome::Loaded, std::move(bytes), {}, binary};
}

// The loaded bytes, inflated when they are gzip data.
LoadedBytes TextOf(ByteBlock bytes) {
  if (!StartsLikeGzip(bytes.View())) return Loaded(std::move(bytes));
  InflatedText inflated = InflateGzip(bytes.View());
  switch (inflated.outcome) {
    case InflateOutcome::Inflated:
      break;
    case InflateOutcome::Corrupt:
      return {LoadOutcome::ReadFailed, {}, "invalid compressed data", false};
    case InflateOutcome::CutShort:
      return {LoadOutcome::ReadFailed, {}, "compressed data cut short", false};
  }
  bytes = ByteBlock();  // the compressed bytes are no longer needed
  return Loaded(std::move(inflated.bytes));
}

}  // namespace

bool LooksBinary(std::string_view bytes) {
  const std::string_view start = bytes.substr(0, kBinaryProbeBytes);
  return std::memchr(start.data(), '\0', start.size()) != nullptr;
}

LoadedLog LoadLogFile(const std::string& path, LoadMethod method) {
  LoadedBytes loaded = LoadLogBytes(path, method);
  if (loaded.outcome != LoadOutcome::Loaded) {
    return {loaded.outcome, {}, std::move(loaded.reason), false};
  }
  return {LoadOutcome::Loaded, LineStore::FromBlock(std::move(loaded.bytes)), {},
          loaded.looksBinary};
}

LoadedBytes LoadLogBytes(const std::string& path, LoadMethod method) {
  const bool standardInput = path == kStandardInputName;
  const int descriptor = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Failed(LoadOutcome::CannotOpen, errno);
  const DescriptorCloser closer{descriptor};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return Failed(LoadOutcome::ReadFailed, errno);
  // A folder opens on this system, but it is no file to load.
  if (S_ISDIR(status.st_mode)) return Failed(LoadOutcome::CannotOpen, EISDIR);

  // Reads `room` bytes at most into `into`; the count read, or nothing on an error.
  const auto readInto = [descriptor](char* into, std::size_t room) -> std::optional<std::size_t> {
    for (;;) {
      const ssize_t got = ::read(descriptor, into, room);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  };

  // Standard input may have been read from already: only its part from here on is the log.
  const bool fromStart = !standardInput || ::lseek(descriptor, 0, SEEK_CUR) == 0;
  if (S_ISREG(status.st_mode) && status.st_size > 0 && fromStart && method == LoadMethod::Map) {
    return TextOf(ByteBlock::MapFile(descriptor, static_cast<std::size_t>(status.st_size)));
  }
  if (S_ISREG(status.st_mode) && status.st_size > 0 && fromStart) {
    // The file as it is when opened: as many bytes as its size said then, read straight into
    // the block the text keeps.
    ByteBlock block = ByteBlock::WithCapacity(static_cast<std::size_t>(status.st_size));
    while (block.FreeCapacity() > 0) {
      const std::optional<std::size_t> got = readInto(block.FreeSpace(), block.FreeCapacity());
      if (!got) return Failed(LoadOutcome::ReadFailed, errno);
      if (*got == 0) break;
      block.Grow(*got);
    }
    return TextOf(std::move(block));
  }
  // Anything else (a pipe, a device, a file of the system that tells no size) is read to its end.
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const std::optional<std::size_t> got = readInto(chunk, sizeof chunk);
    if (!got) return Failed(LoadOutcome::ReadFailed, errno);
    if (*got == 0) break;
    bytes.append(chunk, *got);
  }
  return TextOf(ByteBlock(std::move(bytes)));
}

std::string LoadFailureText(LoadOutcome outcome, std::string_view path) {
  if (outcome == LoadOutcome::ReadFailed) return "Failed to Load Stream";
  return "Cannot open file " + std::string(path);
}

}  // namespace logcompare
