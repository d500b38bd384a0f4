#include "relay/shared/echo_writer.h"

#include <gtest/gtest.h>

#include <optional>

#include "relay/shared/fake_echo_output.h"

namespace relay {
namespace {

// Stands in for the terminal conversion: marks every byte it was given, so a test sees which
// bytes went through it.
void bracketBytes(std::string& out, std::string_view bytes) {
  out.push_back('[');
  out.append(bytes);
  out.push_back(']');
}

std::string numbered(int index) {
  return "line " + std::to_string(index);
}

// The same line as the output gets it.
std::string shown(int index) {
  std::string line = "[line ";
  line.append(std::to_string(index)).append("]\n");
  return line;
}

class EchoWriterTest : public ::testing::Test {
 protected:
  EchoWriter& make(std::size_t max_pending = EchoWriter::DEFAULT_MAX_PENDING) {
    writer.emplace(std::make_unique<FakeEchoOutput>(reader), bracketBytes, max_pending);
    return *writer;
  }

  EchoReader reader;
  std::optional<EchoWriter> writer;  // destroyed before the reader it writes to
};

TEST_F(EchoWriterTest, QueuedLinesGoOutInOneWriteEachEndedByOneLineFeed) {
  EchoWriter& echo = make();
  echo.append_line("Accepted client connection\r\n");
  echo.append_line("two\r\nlines\r\n");  // only the closing CR LF ends the line
  echo.append_line("\r\n");
  EXPECT_EQ(reader.writes, 0);  // nothing is written line by line
  echo.flush();
  EXPECT_EQ(reader.received, "[Accepted client connection]\n[two\r\nlines]\n[]\n");
  EXPECT_EQ(reader.writes, 1);
  echo.flush();
  EXPECT_EQ(reader.writes, 1);  // nothing queued, nothing written
}

TEST_F(EchoWriterTest, ABusyLogIsWrittenInLargePiecesWithoutFlushing) {
  EchoWriter& echo = make();
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    echo.append_line(numbered(i) + "\r\n");
    expected += shown(i);
  }
  EXPECT_GT(reader.received.size(), 0u);
  EXPECT_LE(reader.writes, static_cast<int>(expected.size() / EchoWriter::WRITE_PIECE) + 1);
  echo.flush();
  EXPECT_EQ(reader.received, expected);
}

TEST_F(EchoWriterTest, PartialWritesGoOnWhereTheyStopped) {
  EchoWriter& echo = make();
  reader.piece = 7;
  reader.room = 30;
  std::string expected;
  for (int i = 0; i < 10; ++i) {
    echo.append_line(numbered(i) + "\r\n");
    expected += shown(i);
  }
  echo.flush();
  EXPECT_EQ(reader.received, expected.substr(0, 30));
  ASSERT_TRUE(reader.resume);  // waits for the output instead of retrying
  const int writes = reader.writes;
  echo.flush();
  EXPECT_EQ(reader.writes, writes);  // no write while it waits
  reader.take(45);
  EXPECT_EQ(reader.received, expected.substr(0, 75));
  reader.take(EchoReader::UNLIMITED);
  EXPECT_EQ(reader.received, expected);
  EXPECT_EQ(echo.pending_bytes(), 0u);
  EXPECT_EQ(echo.lines_dropped(), 0u);
}

TEST_F(EchoWriterTest, AReaderThatFallsBehindLosesWholeLinesAndIsToldHowMany) {
  constexpr std::size_t BOUND = 1000;
  EchoWriter& echo = make(BOUND);
  reader.room = 0;  // takes nothing
  const int total = 100000;
  for (int i = 0; i < total; ++i) {
    echo.append_line(numbered(i) + "\r\n");
    echo.flush();
    ASSERT_LE(echo.pending_bytes(), BOUND);
  }
  EXPECT_EQ(reader.received, "");
  std::string kept;
  int kept_lines = 0;
  while (kept.size() + (shown(kept_lines)).size() <= BOUND) {
    kept += shown(kept_lines++);
  }
  EXPECT_EQ(echo.pending_bytes(), kept.size());
  EXPECT_EQ(echo.lines_dropped(), static_cast<std::uint64_t>(total - kept_lines));

  // The reader takes a little: the gap stays where it began, later lines still go.
  reader.take(10);
  echo.append_line("still behind\r\n");
  EXPECT_EQ(echo.lines_dropped(), static_cast<std::uint64_t>(total - kept_lines + 1));

  // Once everything queued is out, one line tells the count, then lines flow again.
  reader.take(EchoReader::UNLIMITED);
  EXPECT_EQ(reader.received,
            kept + "Standard output fell behind: " + std::to_string(total - kept_lines + 1) +
                " log lines not written\n");
  echo.append_line("caught up\r\n");
  echo.flush();
  EXPECT_TRUE(reader.received.ends_with("not written\n[caught up]\n"));
  EXPECT_EQ(echo.pending_bytes(), 0u);
}

TEST_F(EchoWriterTest, ALineLongerThanTheBoundGoesOutWhenNothingElseWaits) {
  EchoWriter& echo = make(10);
  echo.append_line("a line far longer than ten bytes\r\n");
  echo.flush();
  EXPECT_EQ(reader.received, "[a line far longer than ten bytes]\n");
  EXPECT_EQ(echo.lines_dropped(), 0u);
}

TEST_F(EchoWriterTest, AClosedOutputEndsTheEchoQuietly) {
  EchoWriter& echo = make();
  echo.append_line("first\r\n");
  echo.flush();
  reader.gone = true;
  echo.append_line("second\r\n");
  echo.flush();
  EXPECT_TRUE(echo.closed());
  EXPECT_EQ(echo.pending_bytes(), 0u);
  const int writes = reader.writes;
  for (int i = 0; i < 100000; ++i) echo.append_line("more\r\n");
  echo.flush();
  EXPECT_EQ(reader.writes, writes);  // nothing more is tried, nothing is kept
  EXPECT_EQ(echo.pending_bytes(), 0u);
  EXPECT_EQ(reader.received, "[first]\n");
}

TEST_F(EchoWriterTest, AtTheEndWhatTheOutputTakesGoesOutAndTheRestIsLeft) {
  EchoWriter& echo = make();
  reader.room = 12;
  echo.append_line("first\r\n");
  echo.append_line("second\r\n");
  writer.reset();  // must not wait for the reader
  EXPECT_EQ(reader.received, "[first]\n[sec");
}

}  // namespace
}  // namespace relay
