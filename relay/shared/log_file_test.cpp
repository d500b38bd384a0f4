#include "relay/shared/log_file.h"

#include <gtest/gtest.h>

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
    folder_ =
        fs::temp_directory_path() /
        ("relay_log_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  append_log_text(log, "\xC0\xFF byte values pass unchanged");
  const fs::path path = folder_ / "a";  // no extension is added
  EXPECT_EQ(save_log_to_new_file(path.string(), log.text()), SaveOutcome::Saved);
  EXPECT_EQ(read_file(path), "Halice\r\n\xC0\xFF byte values pass unchanged\r\n");

  const fs::path empty = folder_ / "empty.log";
  EXPECT_EQ(save_log_to_new_file(empty.string(), LogBuffer().text()), SaveOutcome::Saved);
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(RelayLogFile, AnExistingFileIsNeverOverwritten) {
  const fs::path path = folder_ / "kept.log";
  std::ofstream(path, std::ios::binary) << "earlier";
  EXPECT_EQ(save_log_to_new_file(path.string(), "newer\r\n"), SaveOutcome::AlreadyExists);
  EXPECT_EQ(read_file(path), "earlier");
  EXPECT_EQ(
      save_failure_text(SaveOutcome::AlreadyExists, path.string()),
      "The file " + path.string() + " already exists and was not changed. Choose a new name.");
}

TEST_F(RelayLogFile, AFileThatCannotBeCreatedIsReported) {
  const fs::path path = folder_ / "missing" / "x.log";
  EXPECT_EQ(save_log_to_new_file(path.string(), "x\r\n"), SaveOutcome::CannotCreate);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(save_log_to_new_file("", "x\r\n"), SaveOutcome::CannotCreate);
  EXPECT_EQ(save_failure_text(SaveOutcome::Saved, "x"), "");
}

}  // namespace
}  // namespace relay
