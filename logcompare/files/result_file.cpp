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

// `outcome`, with the file's words for what went wrong in `reason` when it is a failure.
SaveOutcome Told(SaveOutcome outcome, const QFileDevice& file, std::string* reason) {
  if (outcome != SaveOutcome::Saved && reason != nullptr) {
    *reason = file.errorString().toStdString();
  }
  return outcome;
}

SaveOutcome WriteInPlace(const std::string& path, const LineSource& lines, std::string* reason) {
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) return Told(SaveOutcome::CannotCreate, file, reason);
  const bool written = WriteLines(file, lines) && file.flush();
  if (!written) return Told(SaveOutcome::WriteFailed, file, reason);
  file.close();
  return Told(file.error() == QFileDevice::NoError ? SaveOutcome::Saved : SaveOutcome::WriteFailed,
              file, reason);
}

}  // namespace

SaveOutcome SaveLinesWithCrLf(const std::string& path, const LineSource& lines,
                              std::string* reason) {
  // Qt's files take text names: a name it would spell with other bytes names another file.
  if (QFile::encodeName(FileNameFromBytes(path)).toStdString() != path) {
    if (reason != nullptr) *reason = "The name is not valid UTF-8";
    return SaveOutcome::CannotCreate;
  }
  if (NamesNoFile(path)) return WriteInPlace(path, lines, reason);
  QSaveFile file(QFile::decodeName(path.c_str()));
  // A folder that takes no new file (a read-only folder holding a writable file) leaves only
  // the old way: writing over the file itself.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return Told(SaveOutcome::CannotCreate, file, reason);
  if (!WriteLines(file, lines)) {
    const SaveOutcome failed = Told(SaveOutcome::WriteFailed, file, reason);
    file.cancelWriting();
    return failed;
  }
  // Flushes, and renames the new file over the target only when everything reached it.
  return Told(file.commit() ? SaveOutcome::Saved : SaveOutcome::WriteFailed, file, reason);
}

}  // namespace logcompare
