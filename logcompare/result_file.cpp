#include "result_file.h"

#include <QFile>
#include <QSaveFile>
#include <string_view>

#include <sys/stat.h>

#include "file_name.h"

namespace logcompare {

namespace {

bool WriteLines(QIODevice& file, const LineSource& lines) {
  const std::size_t count = lines.LineCount();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = lines.LineAt(i);
    const auto size = static_cast<qint64>(line.size());
    if (file.write(line.data(), size) != size || file.write("\r\n", 2) != 2) return false;
  }
  return true;
}

// Whether `path` names something other than a file (a device, a pipe), which has no old
// content to keep and cannot be replaced by a new file.
bool NamesNoFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

SaveOutcome WriteInPlace(const std::string& path, const LineSource& lines) {
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) return SaveOutcome::CannotCreate;
  const bool written = WriteLines(file, lines) && file.flush();
  file.close();
  return written && file.error() == QFileDevice::NoError ? SaveOutcome::Saved
                                                        : SaveOutcome::WriteFailed;
}

}  // namespace

SaveOutcome SaveLinesWithCrLf(const std::string& path, const LineSource& lines) {
  // Qt's files take text names: a name it would spell with other bytes names another file.
  if (QFile::encodeName(FileNameFromBytes(path)).toStdString() != path) return SaveOutcome::CannotCreate;
  if (NamesNoFile(path)) return WriteInPlace(path, lines);
  QSaveFile file(QFile::decodeName(path.c_str()));
  // A folder that takes no new file (a read-only folder holding a writable file) leaves only
  // the old way: writing over the file itself.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return SaveOutcome::CannotCreate;
  if (!WriteLines(file, lines)) {
    file.cancelWriting();
    return SaveOutcome::WriteFailed;
  }
  // Flushes, and renames the new file over the target only when everything reached it.
  return file.commit() ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}

}  // namespace logcompare
