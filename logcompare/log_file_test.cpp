/*
 * Loads real files with LoadLogFile and compares the rows, or the bytes SaveLinesWithCrLf writes
 * back, with what is expected. The fixture makes a folder before each test and removes it
 * afterwards, so no test sees another's files. The loads use the default method, which reads and
 * does not map. The last test turns to system files for failures that an ordinary file does not
 * readily give.
 */
#include "log_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace logcompare {
namespace {

class LogcompareLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("logcompare_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test loads it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
};

TEST_F(LogcompareLogFile, SavedLinesReadBackByteForByte) {
  // The length 9 is given because the text holds a NUL, where a plain literal would end.
  const std::string original = std::string("TEXT \xD1\xFA\0\x98", 9) + "\r\nnext\rlast\n";
  WriteBytes(PathOf("in.log"), original);
  const LoadedLog loaded = LoadLogFile(PathOf("in.log"));
  ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
  ASSERT_EQ(loaded.text.LineCount(), 3u);

  ASSERT_EQ(SaveLinesWithCrLf(PathOf("out.txt"), loaded.text), SaveOutcome::Saved);
  EXPECT_EQ(ReadBytes(PathOf("out.txt")),
            std::string("TEXT \xD1\xFA\0\x98", 9) + "\r\nnext\r\nlast\r\n");
}

TEST_F(LogcompareLogFile, LargeFilesSplitLikeTheirBytes) {
  // Several megabytes, so the file is read into a block of its own, with every kind of
  // line break and lines that straddle the block's pages.
  std::string bytes;
  const char* const breaks[] = {"\r\n", "\r", "\n", "\n\r"};
  for (int i = 0; bytes.size() < (5u << 20); ++i) {
    // Row lengths run from 0 to 96. At i = 193 a lone CR is followed by an empty row and LF, which
    // together read as one CR LF, so the rows cannot be counted by i.
    bytes += std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    bytes += breaks[i % 4];
  }
  bytes += "no break at the end";
  WriteBytes(PathOf("large.log"), bytes);
  const LoadedLog loaded = LoadLogFile(PathOf("large.log"));
  ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
  const LineStore expected = LineStore::FromBytes(bytes);
  // Equal counts come first, so that the loop asks both sides only for rows they have.
  ASSERT_EQ(loaded.text.LineCount(), expected.LineCount());
  for (std::size_t i = 0; i < expected.LineCount(); ++i) {
    ASSERT_EQ(loaded.text.LineAt(i), expected.LineAt(i)) << "line " << i;
  }
  EXPECT_EQ(loaded.text.LineAt(expected.LineCount() - 1), "no break at the end");
}

TEST_F(LogcompareLogFile, SavingReplacesAnExistingFile) {
  WriteBytes(PathOf("out.txt"), "a much longer old content\r\n");
  ASSERT_EQ(SaveLinesWithCrLf(PathOf("out.txt"), LineStore::FromBytes("new")), SaveOutcome::Saved);
  // Five bytes and no more: a file not cut on opening would still show the old tail.
  EXPECT_EQ(ReadBytes(PathOf("out.txt")), "new\r\n");
}

TEST_F(LogcompareLogFile, FailuresAreReportedNotHidden) {
  EXPECT_EQ(LoadLogFile(PathOf("missing.log")).outcome, LoadOutcome::CannotOpen);
  EXPECT_EQ(LoadLogFile(folder_.string()).outcome, LoadOutcome::CannotOpen);  // no log
  EXPECT_EQ(LoadLogFile("/proc/self/mem").outcome, LoadOutcome::ReadFailed);  // opens, no read
  // A file of the system that tells no size is read to its end all the same.
  EXPECT_GT(LoadLogFile("/proc/self/status").text.LineCount(), 5u);

  const LineStore lines = LineStore::FromBytes("a\nb\n");
  EXPECT_EQ(SaveLinesWithCrLf(PathOf("no/such/folder.txt"), lines), SaveOutcome::CannotCreate);
  if (std::filesystem::exists("/dev/full")) {
    // These few bytes fit into the stream's buffer, so the full device is noticed only when the
    // file is closed.
    EXPECT_EQ(SaveLinesWithCrLf("/dev/full", lines), SaveOutcome::WriteFailed);
  }
}

}  // namespace
}  // namespace logcompare
