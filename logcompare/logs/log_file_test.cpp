#include "log_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace logcompare {
namespace {

class LogcompareLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("logcompare_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::filesystem::path folder_;
};

TEST_F(LogcompareLogFile, LoadsEveryByteAsItStands) {
  const std::string original = std::string("TEXT \xD1\xFA\0\x98", 9) + "\r\nnext\rlast\n";
  WriteBytes(PathOf("in.log"), original);
  const LoadedLog loaded = LoadLogFile(PathOf("in.log"));
  ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
  ASSERT_EQ(loaded.text.LineCount(), 3u);
  EXPECT_EQ(loaded.text.LineAt(0), std::string("TEXT \xD1\xFA\0\x98", 9));
  EXPECT_EQ(loaded.text.LineAt(2), "last");
}

TEST_F(LogcompareLogFile, LargeFilesSplitLikeTheirBytes) {
  // Several megabytes, so the file is read into a block of its own, with every kind of
  // line break and lines that straddle the block's pages.
  std::string bytes;
  const char* const breaks[] = {"\r\n", "\r", "\n", "\n\r"};
  for (int i = 0; bytes.size() < (5u << 20); ++i) {
    bytes += std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    bytes += breaks[i % 4];
  }
  bytes += "no break at the end";
  WriteBytes(PathOf("large.log"), bytes);
  const LoadedLog loaded = LoadLogFile(PathOf("large.log"));
  ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
  const LineStore expected = LineStore::FromBytes(bytes);
  ASSERT_EQ(loaded.text.LineCount(), expected.LineCount());
  for (std::size_t i = 0; i < expected.LineCount(); ++i) {
    ASSERT_EQ(loaded.text.LineAt(i), expected.LineAt(i)) << "line " << i;
  }
  EXPECT_EQ(loaded.text.LineAt(expected.LineCount() - 1), "no break at the end");
}

TEST_F(LogcompareLogFile, DashReadsStandardInputWhereverItStands) {
  // Standard input as a pipe, and as a file that has been read from already: the log is
  // what is left of it.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const std::string piped = "from\na pipe\n";
  ASSERT_EQ(::write(pipeEnds[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
  ::close(pipeEnds[1]);
  WriteBytes(PathOf("in.log"), "skipped\nfrom\na file\n");
  const int file = ::open(PathOf("in.log").c_str(), O_RDONLY);
  ASSERT_EQ(::lseek(file, 8, SEEK_SET), 8);

  const int savedInput = ::dup(STDIN_FILENO);
  for (const int input : {pipeEnds[0], file}) {
    ASSERT_EQ(::dup2(input, STDIN_FILENO), STDIN_FILENO);
    ::close(input);
    const LoadedLog loaded = LoadLogFile("-", LoadMethod::Map);
    ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
    ASSERT_EQ(loaded.text.LineCount(), 2u);
    EXPECT_EQ(loaded.text.LineAt(0), "from");
  }
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
}

TEST_F(LogcompareLogFile, FailuresAreReportedNotHidden) {
  const struct {
    std::string path;
    LoadOutcome outcome;
    std::string reason;
  } cases[] = {
      {PathOf("missing.log"), LoadOutcome::CannotOpen, "No such file or directory"},
      {folder_.string(), LoadOutcome::CannotOpen, "Is a directory"},  // opens, but is no log
      {"/proc/self/mem", LoadOutcome::ReadFailed, "Input/output error"},  // opens, no read
  };
  for (const auto& c : cases) {
    const LoadedLog loaded = LoadLogFile(c.path);
    EXPECT_EQ(loaded.outcome, c.outcome) << c.path;
    EXPECT_EQ(loaded.reason, c.reason) << c.path;
  }
  // A file of the system that tells no size is read to its end all the same.
  EXPECT_GT(LoadLogFile("/proc/self/status").text.LineCount(), 5u);
}

}  // namespace
}  // namespace logcompare
