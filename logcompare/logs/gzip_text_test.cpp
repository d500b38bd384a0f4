/*
 * Compresses texts in memory with zlib and checks what InflateGzip and LoadLogFile make of them.
 * One test runs a table of whole, joined, padded, cut and damaged inputs, and another bounds the
 * buffer reserved when stray bytes end the input. The last goes through a file on disk and
 * compares its lines with a LineStore built from the same plain text. The tests share helpers that
 * build their input, but no state.
 */
#include "gzip_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <zlib.h>

#include "log_file.h"

namespace logcompare {
namespace {

// `text` as one gzip member, as gzip writes it.
std::string Gzip(std::string_view text) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  // The bound is large enough for a single deflate call with Z_FINISH to reach Z_STREAM_END, so no
  // output loop is needed.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Drops the unused end of the buffer, whose zeros would otherwise count as padding after the
  // member.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string Lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "TEXT line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(LogcompareGzip, InflatesAsGzipDoes) {
  // About 3.5 MB of text, so a 5000-byte cut of its compressed form ends inside the data.
  const std::string big = Lines(200000);
  const std::string member = Gzip("TEXT a\nb\n");
  const struct {
    const char* name;
    std::string compressed;
    InflateOutcome outcome;
    std::string text;
  } cases[] = {
      {"one member", member, InflateOutcome::Inflated, "TEXT a\nb\n"},
      {"members one after another", member + Gzip("c\n"), InflateOutcome::Inflated,
       "TEXT a\nb\nc\n"},
      {"zeros after the end", member + std::string(8, '\0'), InflateOutcome::Inflated,
       "TEXT a\nb\n"},
      {"an empty member", Gzip(""), InflateOutcome::Inflated, ""},
      // The last member's trailer understates the whole: the text outgrows the first guess.
      {"a large member, then a small one", Gzip(big) + Gzip("end\n"), InflateOutcome::Inflated,
       big + "end\n"},
      {"cut short", Gzip(big).substr(0, 5000), InflateOutcome::CutShort, ""},
      {"a header alone", member.substr(0, 10), InflateOutcome::CutShort, ""},
      {"damaged data", member.substr(0, 10) + std::string(20, '\xFF'), InflateOutcome::Corrupt, ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(StartsLikeGzip(c.compressed)) << c.name;
    const InflatedText inflated = InflateGzip(c.compressed);
    EXPECT_EQ(inflated.outcome, c.outcome) << c.name;
    // The cut and damaged cases expect no text at all, not the part that could still be inflated.
    EXPECT_EQ(inflated.bytes.View(), c.text) << c.name;
  }
  EXPECT_FALSE(StartsLikeGzip("\x1F"));
  EXPECT_FALSE(StartsLikeGzip("TEXT"));
}

// The trailer's stated size is only trusted as far as the compressed bytes could make it:
// four stray bytes after the last member must not reserve gigabytes for a few lines.
TEST(LogcompareGzip, BytesAfterTheLastMemberDoNotSetTheSizeReserved) {
  // Read as a little-endian trailer size, these four bytes claim 4,294,967,280 bytes.
  const std::string compressed = Gzip("TEXT a\nb\n") + "\xF0\xFF\xFF\xFF";
  const InflatedText inflated = InflateGzip(compressed);
  ASSERT_EQ(inflated.outcome, InflateOutcome::Inflated);
  EXPECT_EQ(inflated.bytes.View(), "TEXT a\nb\n");
  // Deflate expands its input by at most about 1032 to 1, which gives the ceiling; 4096 is a fixed
  // allowance on top.
  EXPECT_LE(inflated.bytes.FreeCapacity(), compressed.size() * 1032 + 4096);
}

TEST(LogcompareGzip, ACompressedLogLoadsWithThePlainLogsLines) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("logcompare_gzip_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string text = Lines(50000) + "no break at the end";
  // Told by its bytes: the name says nothing.
  const std::string path = (folder / "syslog.2").string();
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(path, std::ios::binary) << Gzip(text);
  const LineStore expected = LineStore::FromBytes(text);
  for (const LoadMethod method : {LoadMethod::Read, LoadMethod::Map}) {
    const LoadedLog loaded = LoadLogFile(path, method);
    ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
    ASSERT_EQ(loaded.text.LineCount(), expected.LineCount());
    // Samples 51 of the 50001 lines; the last line, which has no break, is checked on its own
    // below.
    for (std::size_t i = 0; i < expected.LineCount(); i += 997) {
      ASSERT_EQ(loaded.text.LineAt(i), expected.LineAt(i)) << "line " << i;
    }
    EXPECT_EQ(loaded.text.LineAt(expected.LineCount() - 1), "no break at the end");
  }
  // The first 100 bytes keep the gzip header, so the file is still taken as compressed and fails
  // only while inflating.
  std::ofstream(path, std::ios::binary) << Gzip(text).substr(0, 100);
  const LoadedLog cut = LoadLogFile(path);
  EXPECT_EQ(cut.outcome, LoadOutcome::ReadFailed);
  EXPECT_EQ(cut.reason, "compressed data cut short");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace logcompare
