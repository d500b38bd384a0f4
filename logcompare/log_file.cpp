#include "log_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logcompare {
namespace {

struct DescriptorCloser {
  int descriptor;
  ~DescriptorCloser() { ::close(descriptor); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

LoadedLog LoadLogFile(const std::string& path, LoadMethod method) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {LoadOutcome::CannotOpen, {}};
  const DescriptorCloser closer{descriptor};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return {LoadOutcome::ReadFailed, {}};
  // A folder opens on this system, but it is no file to load.
  if (S_ISDIR(status.st_mode)) return {LoadOutcome::CannotOpen, {}};

  // Reads `room` bytes at most into `into`; the count read, or nothing on an error.
  const auto readInto = [descriptor](char* into, std::size_t room) -> std::optional<std::size_t> {
    for (;;) {
      const ssize_t got = ::read(descriptor, into, room);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  };

  if (S_ISREG(status.st_mode) && status.st_size > 0 && method == LoadMethod::Map) {
    return {LoadOutcome::Loaded, LineStore::FromBlock(ByteBlock::MapFile(
                                     descriptor, static_cast<std::size_t>(status.st_size)))};
  }
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    // The file as it is when opened: as many bytes as its size said then, read straight into
    // the block the text keeps.
    ByteBlock block = ByteBlock::WithCapacity(static_cast<std::size_t>(status.st_size));
    while (block.FreeCapacity() > 0) {
      const std::optional<std::size_t> got = readInto(block.FreeSpace(), block.FreeCapacity());
      if (!got) return {LoadOutcome::ReadFailed, {}};
      if (*got == 0) break;
      block.Grow(*got);
    }
    return {LoadOutcome::Loaded, LineStore::FromBlock(std::move(block))};
  }
  // Anything else (a pipe, a device, a file of the system that tells no size) is read to its end.
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const std::optional<std::size_t> got = readInto(chunk, sizeof chunk);
    if (!got) return {LoadOutcome::ReadFailed, {}};
    if (*got == 0) break;
    bytes.append(chunk, *got);
  }
  return {LoadOutcome::Loaded, LineStore::FromBytes(std::move(bytes))};
}

std::string LoadFailureText(LoadOutcome outcome, std::string_view path) {
  if (outcome == LoadOutcome::ReadFailed) return "Failed to Load Stream";
  return "Cannot open file " + std::string(path);
}

SaveOutcome SaveLinesWithCrLf(const std::string& path, const LineSource& lines) {
  std::FILE* raw = std::fopen(path.c_str(), "wb");
  if (raw == nullptr) return SaveOutcome::CannotCreate;
  FileHandle file(raw);
  bool written = true;
  const std::size_t count = lines.LineCount();
  for (std::size_t i = 0; i < count && written; ++i) {
    const std::string_view line = lines.LineAt(i);
    written = std::fwrite(line.data(), 1, line.size(), raw) == line.size() &&
              std::fwrite("\r\n", 1, 2, raw) == 2;
  }
  // Closing flushes the last buffer, whose failure (a full disk) counts as well.
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}

}  // namespace logcompare
