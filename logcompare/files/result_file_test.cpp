/*
 * Checks SaveLinesWithCrLf on real files: what lands in the target, what stays there after a
 * failure, and which outcome comes back. The fixture makes a folder before a test and removes it
 * afterwards, and offers a small page with the bytes its save must give. Files are read back byte
 * for byte, and the folder's listing shows whether a save left something extra behind.
 */
#include "result_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line_store.h"

namespace logcompare {
namespace {

namespace fs = std::filesystem;

class LogcompareResultFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("logcompare_save_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // A test may have taken write permission from the folder, and without it remove_all could not
    // delete the entries inside.
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the folder, so that a test sees a temporary file left behind.
  std::string Listing() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder_)) names += entry.path().filename().string() + " ";
    return names;
  }

  // The length 9 is given because the literal holds a NUL byte, at which a plain C string would
  // end. The LF and the lone CR both become CR LF in saved_, and "last", which has no break here,
  // gets one too.
  const LineStore page_ = LineStore::FromBytes(std::string("TEXT \xD1\xFA\0\x98", 9) + "\nnext\rlast");
  const std::string saved_ = std::string("TEXT \xD1\xFA\0\x98", 9) + "\r\nnext\r\nlast\r\n";
  fs::path folder_;
};

TEST_F(LogcompareResultFile, ReplacesTheTargetKeepingItsPermissionsAndLinks) {
  // A new file, an existing one with permissions of its own, and one reached by a link.
  ASSERT_EQ(SaveLinesWithCrLf(PathOf("new.txt"), page_), SaveOutcome::Saved);
  EXPECT_EQ(ReadBytes(PathOf("new.txt")), saved_);

  WriteBytes(PathOf("old.txt"), "a much longer old content\r\n");
  fs::permissions(PathOf("old.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read);
  ASSERT_EQ(SaveLinesWithCrLf(PathOf("old.txt"), page_), SaveOutcome::Saved);
  EXPECT_EQ(ReadBytes(PathOf("old.txt")), saved_);
  EXPECT_EQ(fs::status(PathOf("old.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_symlink("old.txt", PathOf("link.txt"));
  ASSERT_EQ(SaveLinesWithCrLf(PathOf("link.txt"), LineStore::FromBytes("through the link")),
            SaveOutcome::Saved);
  EXPECT_TRUE(fs::is_symlink(PathOf("link.txt")));
  EXPECT_EQ(ReadBytes(PathOf("old.txt")), "through the link\r\n");
  // Directory order is unspecified, so the lengths of the listings are compared, not their text.
  EXPECT_EQ(Listing().size(), std::string("new.txt old.txt link.txt ").size());
}

TEST_F(LogcompareResultFile, AFailedWriteLeavesTheOldFileAsItWas) {
  const std::string old = "old content that must survive\r\n";
  WriteBytes(PathOf("kept.txt"), old);
  std::string big;
  for (int i = 0; i < 100000; ++i) big += "TEXT a line of the result page\n";

  // A file size limit, as a full disk or a quota, stops the write half-way.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error; the signal's default action
  // would end the process.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // Lowering just the soft limit lets the process raise it again without privileges. The page
  // needs 100000 * 32 = 3200000 bytes with its CR LF breaks, far above 65536.
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const SaveOutcome outcome = SaveLinesWithCrLf(PathOf("kept.txt"), LineStore::FromBytes(big));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(outcome, SaveOutcome::WriteFailed);
  EXPECT_EQ(ReadBytes(PathOf("kept.txt")), old);
  EXPECT_EQ(Listing(), "kept.txt ");  // no partial file left beside it
}

TEST_F(LogcompareResultFile, FailuresAreReported) {
  EXPECT_EQ(SaveLinesWithCrLf(PathOf("no/such/folder.txt"), page_), SaveOutcome::CannotCreate);
  EXPECT_EQ(SaveLinesWithCrLf(folder_.string(), page_), SaveOutcome::CannotCreate);
  // A name Qt would spell with other bytes is not created under that other name.
  EXPECT_EQ(SaveLinesWithCrLf(PathOf("\xEB\xEE\xE3.txt"), page_), SaveOutcome::CannotCreate);
  EXPECT_EQ(Listing(), "");
  // A device is written in place: it cannot be replaced, and has nothing to keep.
  if (fs::exists("/dev/full")) {
    // The 23 bytes of the page fit in QFile's buffer, so the device's error comes out at the
    // flush, not at the writes.
    EXPECT_EQ(SaveLinesWithCrLf("/dev/full", page_), SaveOutcome::WriteFailed);
  }
  EXPECT_EQ(SaveLinesWithCrLf("/dev/null", page_), SaveOutcome::Saved);
}

TEST_F(LogcompareResultFile, AFolderThatTakesNoNewFileIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  WriteBytes(PathOf("in_place.txt"), "old\r\n");
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(SaveLinesWithCrLf(PathOf("in_place.txt"), page_), SaveOutcome::Saved);
  EXPECT_EQ(ReadBytes(PathOf("in_place.txt")), saved_);
  // With no file of that name to write over, the fallback has nothing to open and cannot create
  // one either.
  EXPECT_EQ(SaveLinesWithCrLf(PathOf("other.txt"), page_), SaveOutcome::CannotCreate);
}

}  // namespace
}  // namespace logcompare
