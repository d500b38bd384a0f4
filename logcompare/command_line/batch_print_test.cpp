/*
 * Runs PrintComparison on small logs in a temporary folder and checks what a caller sees: the exit
 * status, the page on the output descriptor and the text on the error stream. The two page tests
 * repeat the comparison in memory and save it with SaveLinesWithCrLf, so the expected bytes come
 * from the saving code and not from a literal. The table tests share one error stream among their
 * cases and must empty it before each. The last two tests swap the output file for /dev/full and a
 * pseudo-terminal, and skip themselves where these are not available.
 */
#include "batch_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "line_store.h"
#include "log_file.h"
#include "record_matching.h"
#include "result_file.h"

namespace logcompare {
namespace {

// The worked example: three hits, three record lines.
const char kLogA[] = "start\r\nTEXT 01\r\na\r\nb\r\nc\r\ntext 02\r\nd\r\ne\r\nTEXT 03\r\n";
// TEXT 01 stands here twice and TEXT 03 once, which makes the three hits. Log A's "text 02"
// differs from "TEXT 02" in case only, yet the missing page below expects it as the one record not
// found.
const char kLogB[] = "TEXT 01\r\na\r\nb\r\nTEXT 02\r\nd\r\ne\r\nTEXT 01\r\na\r\nb\r\nTEXT 03\r\n";

// Gives each test an empty error stream and a folder of its own, both gone after the test.
class LogcompareBatchPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("logcompare_batch_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // tmpfile opens for writing and reading, so Errors can read back what PrintComparison wrote.
    errors_ = std::tmpfile();
    ASSERT_NE(errors_, nullptr);
  }
  void TearDown() override {
    std::fclose(errors_);
    std::filesystem::remove_all(folder_);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // its path is returned. Binary mode keeps CR LF and NUL as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Errors() {
    // A stream must be flushed or repositioned between writing and reading. Afterwards the
    // position is at the end and the text is still there, so a second call returns it again.
    std::fflush(errors_);
    std::rewind(errors_);
    std::string text;
    for (int c; (c = std::fgetc(errors_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

  // Runs a print into a file; its exit status, and the file's bytes in `printed`.
  int Print(const std::string& pathA, const std::string& pathB, std::string& printed,
            const PrintOptions& options = {}) {
    const std::string outPath = (folder_ / "printed.txt").string();
    // O_TRUNC matters because the cases of one test share this file: a run that prints nothing
    // must leave it empty.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(out, 0);
    const int status = PrintComparison(pathA, pathB, out, errors_, options);
    ::close(out);
    printed = Read(outPath);
    return status;
  }

  std::filesystem::path folder_;
  std::FILE* errors_ = nullptr;
};

TEST_F(LogcompareBatchPrint, PrintsTheResultPageAsTheWindowSavesIt) {
  const std::string a = Write("a.log", kLogA);
  const std::string b = Write("b.log", kLogB);
  std::string printed;
  ASSERT_EQ(Print(a, b, printed), 0);
  EXPECT_EQ(Errors(), "");

  // The window's way: compare into a page, save the page.
  LineStore page;
  ComparisonRun run;
  ASSERT_TRUE(CompareLogs(run, LoadLogFile(a).text, LoadLogFile(b).text, page));
  const std::string saved = (folder_ / "saved.txt").string();
  ASSERT_EQ(SaveLinesWithCrLf(saved, page), SaveOutcome::Saved);
  EXPECT_EQ(printed, Read(saved));
  // Nine bytes are the seven of the record line and its CR LF.
  EXPECT_EQ(printed.substr(0, 9), "TEXT 01\r\n");
  EXPECT_NE(printed.find(std::string(kRecordCountPrefix) + "3\r\n"), std::string::npos);
}

TEST_F(LogcompareBatchPrint, PrintsTheMissingPageAsTheWindowSavesIt) {
  const std::string a = Write("a.log", kLogA);
  const std::string b = Write("b.log", kLogB);
  std::string printed;
  PrintOptions options;
  options.missing = true;
  ASSERT_EQ(Print(a, b, printed, options), 0);
  EXPECT_EQ(Errors(), "");

  // One run fills both pages: hits go to the result argument, records not found to run.Missing.
  // Only the second is saved and compared.
  LineStore found;
  LineStore missing;
  ComparisonRun run;
  run.Missing = &missing;
  ASSERT_TRUE(CompareLogs(run, LoadLogFile(a).text, LoadLogFile(b).text, found));
  const std::string saved = (folder_ / "saved.txt").string();
  ASSERT_EQ(SaveLinesWithCrLf(saved, missing), SaveOutcome::Saved);
  EXPECT_EQ(printed, Read(saved));
  EXPECT_EQ(printed.substr(0, 9), "text 02\r\n");
  // The leading CR LF pins the count to the start of a line.
  EXPECT_NE(printed.find("\r\nMissing  1\r\n"), std::string::npos);
}

// A NUL in the first 64 KiB tells a binary file; it is compared all the same unless refused.
TEST_F(LogcompareBatchPrint, ABinaryFileIsNamedOnStandardError) {
  const std::string a = Write("a.log", kLogA);
  const std::string b = Write("b.log", kLogB);
  // The sum starts from a std::string so that the NUL is appended as a character.
  const std::string nulEarly = Write("early.bin", std::string(kLogA) + '\0' + kLogB);
  // The NUL comes after all of kLogA and kBinaryProbeBytes more, just outside the probed part, so
  // this log is compared even when binary files are refused.
  const std::string nulLate =
      Write("late.log", std::string(kLogA) + std::string(kBinaryProbeBytes, 'x') + '\0');
  // The length 20 is passed because the literal contains NULs; without it the string would end
  // after three bytes.
  const std::string gzipOfText = Write("text.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03"
      "\x03\0\0\0\0\0\0\0\0\0", 20));
  const struct {
    std::string pathA, pathB;
    bool refuse;
    int status;
    std::string error;
    bool printed;
  } cases[] = {
      {nulEarly, b, false, 0, "logcompare: " + nulEarly + " looks binary (NUL bytes)\n", true},
      {a, nulEarly, false, 0, "logcompare: " + nulEarly + " looks binary (NUL bytes)\n", true},
      {a, nulEarly, true, 2,
       "logcompare: " + nulEarly + " looks binary (NUL bytes); not compared (--refuse-binary)\n",
       false},
      {nulLate, b, true, 0, "", true},
      {a, b, true, 0, "", true},
  };
  for (const auto& c : cases) {
    std::rewind(errors_);
    // Rewinding alone would leave the tail of a longer earlier message behind a shorter new one.
    // The rewind comes first because it also writes out what the stream still buffers.
    ASSERT_EQ(::ftruncate(::fileno(errors_), 0), 0);
    std::string printed;
    PrintOptions options;
    options.refuseBinary = c.refuse;
    EXPECT_EQ(Print(c.pathA, c.pathB, printed, options), c.status) << c.error;
    EXPECT_EQ(Errors(), c.error);
    EXPECT_EQ(!printed.empty(), c.printed) << c.error;
  }
  // A gzip file's own bytes hold NULs; what counts is what it inflates to (here nothing).
  std::string printed;
  // An empty log is below the seven-line minimum, so status 0 comes with the note about a short
  // log; only the word "binary" must be absent.
  EXPECT_EQ(Print(gzipOfText, b, printed), 0);
  EXPECT_EQ(Errors().find("binary"), std::string::npos);
}

TEST_F(LogcompareBatchPrint, WhatStopsARunIsOneLineOnStandardError) {
  const std::string a = Write("a.log", kLogA);
  // Six lines, one below the minimum; the newline at the end does not count as starting a seventh.
  const std::string six = Write("six.log", "TEXT 1\na\nb\nc\nd\ne\n");
  const std::string missing = (folder_ / "missing.log").string();
  const struct {
    std::string pathA, pathB;
    int status;
    std::string error;
  } cases[] = {
      // A short log is no failure, but the silence is explained.
      {a, six, 0, "logcompare: nothing to compare: " + six + " has fewer than 7 lines\n"},
      {six, a, 0, "logcompare: nothing to compare: " + six + " has fewer than 7 lines\n"},
      {missing, a, 2, "logcompare: cannot open " + missing + ": No such file or directory\n"},
      {a, missing, 2, "logcompare: cannot open " + missing + ": No such file or directory\n"},
      {a, folder_.string(), 2, "logcompare: cannot open " + folder_.string() + ": Is a directory\n"},
      // Opens, but reading fails.
      {a, "/proc/self/mem", 2, "logcompare: cannot read /proc/self/mem: Input/output error\n"},
      // A name that would steer a terminal is shown harmless.
      {Write("\x1b[2J.log", ""), a, 0,
       "logcompare: nothing to compare: " + folder_.string() + "/\\x1B[2J.log has fewer than 7 lines\n"},
  };
  for (const auto& c : cases) {
    std::rewind(errors_);
    ASSERT_EQ(::ftruncate(::fileno(errors_), 0), 0);
    // Starts non-empty so that the check for an empty page can only pass if Print replaced it.
    std::string printed = "x";
    EXPECT_EQ(Print(c.pathA, c.pathB, printed), c.status) << c.error;
    EXPECT_EQ(printed, "") << c.error;
    EXPECT_EQ(Errors(), c.error);
  }
}

TEST_F(LogcompareBatchPrint, AFailedWriteIsReported) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  // The page is far smaller than the output buffer, so the first write, and the failure, come in
  // the final Flush after the comparison.
  EXPECT_EQ(PrintComparison(Write("a.log", kLogA), Write("b.log", kLogB), full, errors_), 2);
  ::close(full);
  EXPECT_EQ(Errors(), "logcompare: cannot write the result: No space left on device\n");
}

TEST_F(LogcompareBatchPrint, ATerminalGetsNoControlCharacters) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pty";
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Raw mode stops the terminal from turning each LF into CR LF, which would spoil the comparison
  // of bytes.
  termios raw{};
  ASSERT_EQ(::tcgetattr(terminal, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &raw), 0);

  // The literal is split before "2J" because the 2 would otherwise be read as part of the hex
  // escape.
  const std::string record = "TEXT \x1b]0;title\x07 \xC2\x9B" "2J\tend";
  // Seven lines, the fewest that are compared; using the log as both A and B makes its record a
  // hit.
  const std::string a = Write("a.log", record + "\na\nb\nc\nd\ne\nf\n");
  EXPECT_EQ(PrintComparison(a, a, terminal, errors_), 0);
  ::close(terminal);
  std::string shown;
  char chunk[4096];
  // Nothing reads until the print is over, so the page has to fit into what the pseudo-terminal
  // holds. With the other end closed, read gives 0 or an error once drained, and either ends the
  // loop.
  for (ssize_t got; (got = ::read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, got);
  ::close(master);
  // Each control byte appears as its own \xHH, the tab included, and lines end in LF alone.
  const std::string expected = "TEXT \\x1B]0;title\\x07 \\xC2\\x9B2J\\x09end\na\n";
  EXPECT_EQ(shown.substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace logcompare
