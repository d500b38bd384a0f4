#include "log_file.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace logcompare {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<LineStore> LoadLogFile(const std::string& path) {
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  // The size known in advance saves regrowing the buffer; it is only a hint.
  struct stat status {};
  if (::fstat(::fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  char chunk[1 << 16];
  // Reads until the end rather than trusting the size, so pipes and growing files work too;
  // a folder opens on some systems but fails here.
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return LineStore::FromBytes(std::move(bytes));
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
