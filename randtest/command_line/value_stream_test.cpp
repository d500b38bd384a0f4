#include "value_stream.h"

#include <gtest/gtest.h>
#include <vector>

#include "fake_tester_host.h"

namespace randtest {
namespace {

// Keeps what it is given; takes no more after `limit` bytes, as a reader that went away.
class RecordingSink : public ByteSink {
 public:
  Result write(const std::uint8_t* bytes, std::size_t size) override {
    ++writes;
    if (received.size() + size > limit) return endResult;
    received.insert(received.end(), bytes, bytes + size);
    return Result::Written;
  }
  std::vector<std::uint8_t> received;
  std::size_t limit = SIZE_MAX;
  Result endResult = Result::ReaderGone;
  int writes = 0;
};

std::vector<std::uint32_t> wordsOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    words.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                    std::uint32_t{bytes[i + 3]} << 24);
  }
  return words;
}

// The values a run started from the window counts, one per cycle, seen between the pumps.
std::vector<std::uint32_t> valuesOfARun(Tester& tester, int index, std::size_t count) {
  struct CollectingPump : RunPump {
    Tester& tester;
    std::size_t count;
    std::vector<std::uint32_t> values;
    int pumps = 0;
    CollectingPump(Tester& t, std::size_t n) : tester(t), count(n) {}
    void pump() override {
      if (pumps++ > 0) values.push_back(tester.state().currentValue);
      tester.state().running = values.size() + 1 < count;
    }
  } pump(tester, count);
  tester.state().running = true;
  tester.runGenerator(index, pump);
  pump.values.push_back(tester.state().currentValue);
  return pump.values;
}

struct RandtestValueStream : ::testing::Test {
  FakeTesterHost host;
  Tester tester{host, SideInputChoices{0x02, 0x00C41234}};
  RecordingSink sink;

  RandtestValueStream() {
    host.ticks = 1234;  // added at the start of runs of Generators 1 and 3
    tester.initTesterWithSeed(0xC0FFEE);
  }
};

TEST_F(RandtestValueStream, WritesWhatARunCountsLeastSignificantByteFirst) {
  // More than one block, and not a whole number of blocks.
  const std::size_t count = kStreamBlock + 3;
  for (int index = kGeneratorMain; index <= kGenerator4; ++index) {
    SCOPED_TRACE(index);
    // Two programs started afresh with the same seed: one streams, one runs as the window does.
    Tester streaming(host, SideInputChoices{0x02, 0x00C41234});
    streaming.initTesterWithSeed(0xC0FFEE);
    Tester run(host, SideInputChoices{0x02, 0x00C41234});
    run.initTesterWithSeed(0xC0FFEE);
    sink.received.clear();

    const StreamResult result = writeValueStream(streaming, index, count, sink);
    EXPECT_EQ(result.end, StreamEnd::CountReached);
    ASSERT_EQ(sink.received.size(), 4 * count);
    EXPECT_EQ(wordsOf(sink.received), valuesOfARun(run, index, count));
    const std::uint32_t first = wordsOf(sink.received)[0];
    EXPECT_EQ(sink.received[0], first & 0xFFu);
    EXPECT_EQ(sink.received[3], first >> 24);
    EXPECT_EQ(streaming.state().valueCount, count);
  }
}

TEST_F(RandtestValueStream, TheSameSeedGivesTheSameStream) {
  writeValueStream(tester, kGeneratorMain, 100, sink);
  const std::vector<std::uint8_t> first = sink.received;
  sink.received.clear();
  tester.initTesterWithSeed(0xC0FFEE);
  writeValueStream(tester, kGeneratorMain, 100, sink);
  EXPECT_EQ(sink.received, first);

  sink.received.clear();
  tester.initTesterWithSeed(0xC0FFEF);
  writeValueStream(tester, kGeneratorMain, 100, sink);
  EXPECT_NE(sink.received, first);
}

TEST_F(RandtestValueStream, EndsWhenTheSinkTakesNoMore) {
  struct Case {
    ByteSink::Result refusal;
    StreamEnd end;
  };
  const Case cases[] = {{ByteSink::Result::ReaderGone, StreamEnd::ReaderGone},
                        {ByteSink::Result::Failed, StreamEnd::WriteFailed}};
  for (const Case& c : cases) {
    sink = RecordingSink{};
    sink.limit = 3 * 4 * kStreamBlock;
    sink.endResult = c.refusal;
    // Without a count the stream runs until the sink refuses the fourth block.
    EXPECT_EQ(writeValueStream(tester, kGenerator3, std::nullopt, sink).end, c.end);
    EXPECT_EQ(sink.writes, 4);
    EXPECT_EQ(sink.received.size(), 3 * 4 * kStreamBlock);
  }
}

TEST_F(RandtestValueStream, ACountOfNothingWritesNothing) {
  EXPECT_EQ(writeValueStream(tester, kGeneratorMain, 0, sink).end, StreamEnd::CountReached);
  EXPECT_TRUE(sink.received.empty());
}

TEST_F(RandtestValueStream, AFailedGenerator1StepEndsTheStreamWithItsError) {
  // From 0 the first step divides by zero (no tick count is added: the host's counter is 0).
  host.ticks = 0;
  tester.state().currentValue = 0;
  const StreamResult result = writeValueStream(tester, kGenerator1, 10, sink);
  EXPECT_EQ(result.end, StreamEnd::StepFailed);
  EXPECT_EQ(result.stepError, StepError::DivisionByZero);
  EXPECT_TRUE(sink.received.empty());
}

}  // namespace
}  // namespace randtest
