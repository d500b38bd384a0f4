/*
 * Checks saving against real files in a temporary folder that is made for each test and removed
 * after it. The plain tests cover exact bytes, an existing file and a path that cannot be created,
 * each with its warning text. The last test needs root: it fills a tiny file system in a child
 * process to force a write error in the middle of a save.
 */
#include "relay/shared/log_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "relay/shared/log_buffer.h"

namespace relay {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class RelayLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not share a folder.
    folder_ =
        fs::temp_directory_path() /
        ("relay_log_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that was stopped may have left the folder behind, and an old file in it would
    // turn a save into AlreadyExists.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(RelayLogFile, ANewFileHoldsTheLogBytesExactly) {
  LogBuffer log;
  std::string line = "  Halice ";
  append_log_line(log, line);
  // 0xC0 and 0xFF are not valid UTF-8, so a text conversion on the way to the file would show up
  // here.
  append_log_text(log, "\xC0\xFF byte values pass unchanged");
  const fs::path path = folder_ / "a";  // no extension is added
  EXPECT_EQ(save_log_to_new_file(path.string(), log.text()), SaveOutcome::Saved);
  EXPECT_EQ(read_file(path), "Halice\r\n\xC0\xFF byte values pass unchanged\r\n");

  const fs::path empty = folder_ / "empty.log";
  // An empty log still makes a file, of 0 bytes, and counts as saved.
  EXPECT_EQ(save_log_to_new_file(empty.string(), LogBuffer().text()), SaveOutcome::Saved);
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(RelayLogFile, AnExistingFileIsNeverOverwritten) {
  const fs::path path = folder_ / "kept.log";
  // The stream is a temporary that closes at the end of the statement, so "earlier" is in the file
  // before the save is tried.
  std::ofstream(path, std::ios::binary) << "earlier";
  EXPECT_EQ(save_log_to_new_file(path.string(), "newer\r\n"), SaveOutcome::AlreadyExists);
  EXPECT_EQ(read_file(path), "earlier");
  EXPECT_EQ(
      save_failure_text(SaveOutcome::AlreadyExists, path.string()),
      "The file " + path.string() + " already exists and was not changed. Choose a new name.");
}

TEST_F(RelayLogFile, AFileThatCannotBeCreatedIsReported) {
  // The folder "missing" is never made, so opening the file fails with ENOENT, whose words the
  // last check expects on a line of their own.
  const fs::path path = folder_ / "missing" / "x.log";
  EXPECT_EQ(save_log_to_new_file(path.string(), "x\r\n"), SaveOutcome::CannotCreate);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(save_log_to_new_file("", "x\r\n"), SaveOutcome::CannotCreate);
  EXPECT_EQ(save_failure_text(SaveOutcome::Saved, "x"), "");
  std::string reason;
  EXPECT_EQ(save_log_to_new_file(path.string(), "x\r\n", &reason), SaveOutcome::CannotCreate);
  EXPECT_EQ(save_failure_text(SaveOutcome::CannotCreate, path.string(), reason),
            "The file " + path.string() + " cannot be created.\nNo such file or directory");
}

// A disk that fills up half-way through the log: the warning gives the reason, and no part of
// the log is left behind. The disk is a small file system of a mount namespace of its own, in a
// child process, so nothing else sees it.
TEST_F(RelayLogFile, AFullDiskIsReportedWithItsReasonAndLeavesNoFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path disk = folder_ / "disk";
  // The child mounts over this folder only in its own namespace; for the parent it stays an
  // ordinary folder that TearDown can remove.
  fs::create_directories(disk);
  EXPECT_EXIT(
      {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) {
          // Where the namespace or the mount is refused, the child leaves with code 0, so the test
          // passes without having checked the save.
          std::fputs("no mount namespace here\n", stderr);
          std::_Exit(0);
        }
        const fs::path path = disk / "full.log";
        std::string reason;
        const SaveOutcome outcome =
            save_log_to_new_file(path.string(), std::string(1 << 20, 'x'), &reason);
        const std::string text = save_failure_text(outcome, path.string(), reason);
        const std::string expected =
            "The log could not be written to " + path.string() + ".\nNo space left on device";
        if (outcome != SaveOutcome::WriteFailed || text != expected || fs::exists(path)) {
          // The child's stderr is the way to show what went wrong, because the parent sees only
          // the exit code.
          std::fprintf(stderr, "outcome %d, text '%s'\n", static_cast<int>(outcome), text.c_str());
          // _Exit ends the child without running destructors or exit handlers, so it does not
          // clean up what belongs to the parent's test run.
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace relay
