/*
 * Feeds bytes through pipes to the word reader and checks what reaches the tester's counts. Most
 * tests share a fixture whose tester is seeded with 1 and whose stop flag is passed to each run.
 * They cover byte order and leftover bytes, words cut between two reads, and runs ended by a count
 * or by the flag. The split-read test takes a generator's own run as its reference, so the same
 * words must give the same figures by either way in.
 */
#include "word_input.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "fake_tester_host.h"

namespace randtest {
namespace {

// A pipe whose writing end has written `bytes` and is closed, so that its reader sees the end.
class FilledPipe {
 public:
  // The whole write happens before anything reads, so `bytes` must fit in the pipe's buffer or the
  // constructor would block for good; the longest input here is 400 bytes.
  explicit FilledPipe(const std::string& bytes) {
    EXPECT_EQ(::pipe(ends_), 0);
    EXPECT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends_[1]);
  }
  ~FilledPipe() { ::close(ends_[0]); }
  int reader() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
};

struct RandtestWordInput : ::testing::Test {
  FakeTesterHost host;
  Tester tester{host, SideInputChoices{}};
  volatile std::sig_atomic_t stop = 0;
  RandtestWordInput() { tester.initTesterWithSeed(1); }
};

TEST_F(RandtestWordInput, CountsWholeLittleEndianWordsAndReportsAPartialOne) {
  struct Case {
    std::string bytes;
    std::uint64_t count;
    std::uint64_t zeros;
    std::uint32_t last;
    unsigned partial;
  };
  // In the third case ten bytes make two words, 0x80000001 and 0, and leave two bytes over: the
  // count is 2, the zero word gives the one in `zeros`, and the last value is 0.
  const Case cases[] = {
      {std::string(), 0, 0, 0, 0},  // an empty input
      {std::string("\x01\x00\x00\x80", 4), 1, 0, 0x80000001u, 0},
      {std::string("\x01\x00\x00\x80\x00\x00\x00\x00\xFF\xFF", 10), 2, 1, 0, 2},
      {std::string("\xAB", 1), 0, 0, 0, 1},
      {std::string("\x78\x56\x34\x12\x01\x02\x03", 7), 1, 0, 0x12345678u, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    tester.clearCounts();
    // The inputs of no bytes and of one byte complete no word and expect 0 here, so a value left
    // from the case before would fail them.
    tester.state().currentValue = 0;
    FilledPipe pipe(c.bytes);
    WordInput input(pipe.reader());
    const InputRunEnd end = runInput(tester, input, std::nullopt, stop);
    EXPECT_FALSE(end.stopped);
    EXPECT_FALSE(end.failed);
    EXPECT_EQ(end.partialBytes, c.partial);
    EXPECT_EQ(tester.state().valueCount, c.count);
    EXPECT_EQ(tester.state().repeatCount, c.zeros);
    EXPECT_EQ(tester.state().currentValue, c.last);
  }
  EXPECT_EQ(describePartialWord(3),
            "the input ended in the middle of a word: its last 3 bytes were not counted");
}

TEST_F(RandtestWordInput, WordsSplitAcrossReadsAreJoinedAndCountedAsARunCountsThem) {
  // The words that a run of Generator Main counts, written to the pipe in two pieces that cut
  // a word in two: the input's figures and tests come out as the run's own.
  const std::size_t kValues = 70000;
  std::vector<std::uint32_t> values(kValues);
  std::size_t stored = 0;
  tester.startRun(kGeneratorMain);
  ASSERT_EQ(tester.runCyclesInto(kGeneratorMain, values, stored), StepError::None);
  // Seeding again makes the counted run produce the same values that were just stored.
  tester.initTesterWithSeed(1);
  ASSERT_EQ(tester.runCyclesCounted(kGeneratorMain, kValues), StepError::None);
  const TesterState run = tester.state();
  const auto runTests = tester.sequenceTally().statistics();

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const auto* bytes = reinterpret_cast<const char*>(values.data());
  // 4003 bytes are 1000 whole words and three bytes of the next, which the reader has to keep
  // until its fourth byte comes.
  const std::size_t cut = 4 * 1000 + 3;
  ASSERT_EQ(::write(ends[1], bytes, cut), static_cast<ssize_t>(cut));
  tester.initTesterWithSeed(1);
  WordInput input(ends[0]);
  const WordInput::ReadResult first = input.readInto(tester, 100, SIZE_MAX);
  EXPECT_EQ(first.status, WordInput::Status::Counted);
  EXPECT_EQ(first.words, 1000u);
  EXPECT_EQ(input.partialBytes(), 3u);
  // Nothing more has come: the reader says so instead of waiting.
  EXPECT_EQ(input.readInto(tester, 0, SIZE_MAX).status, WordInput::Status::Waiting);
  // The remaining 275997 bytes are more than a pipe holds by default, so writing them on this
  // thread would block before the reading began. Closing the end afterwards is what lets the run
  // finish.
  std::thread writer([&] {
    const std::size_t rest = kValues * 4 - cut;
    EXPECT_EQ(::write(ends[1], bytes + cut, rest), static_cast<ssize_t>(rest));
    ::close(ends[1]);
  });
  const InputRunEnd end = runInput(tester, input, std::nullopt, stop);
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(end.partialBytes, 0u);
  EXPECT_EQ(tester.state().valueCount, run.valueCount);
  EXPECT_EQ(tester.state().bitCounts.counts(), run.bitCounts.counts());
  const auto inputTests = tester.sequenceTally().statistics();
  for (std::size_t test = 0; test < inputTests.size(); ++test) {
    // Exact equality is right even for computed statistics, since both sides come from the same
    // words in the same order.
    EXPECT_EQ(inputTests[test].statistic, runTests[test].statistic) << inputTests[test].key;
  }
}

TEST_F(RandtestWordInput, ACountOrAStopEndsTheRunEarly) {
  const std::string bytes(400, '\x11');
  {
    FilledPipe pipe(bytes);
    WordInput input(pipe.reader());
    const InputRunEnd end = runInput(tester, input, 30, stop);
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(tester.state().valueCount, 30u);
  }
  tester.clearCounts();
  FilledPipe pipe(bytes);
  WordInput input(pipe.reader());
  // Set before the run starts, so none of the 100 waiting words may be counted.
  stop = 1;
  EXPECT_TRUE(runInput(tester, input, std::nullopt, stop).stopped);
  EXPECT_EQ(tester.state().valueCount, 0u);
}

TEST(RandtestWordInputFile, AFileThatCannotBeOpenedSaysWhy) {
  std::string error;
  EXPECT_FALSE(openWordInput("/nonexistent/words.bin", error));
  EXPECT_EQ(error, "/nonexistent/words.bin: No such file or directory");
  EXPECT_FALSE(openWordInput("/tmp", error));
  EXPECT_EQ(error, "/tmp: Is a directory");
  const std::optional<int> standardInput = openWordInput("-", error);
  ASSERT_TRUE(standardInput);
  EXPECT_EQ(*standardInput, STDIN_FILENO);
}

}  // namespace
}  // namespace randtest
