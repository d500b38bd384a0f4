// Framing of received bytes into records, and the split of a message record's body.

#include "relay/client/record_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace relay::client {
namespace {

using ::testing::ElementsAreArray;
using namespace std::string_literals;

struct FramingCase {
  std::string name;
  std::vector<std::string> chunks;
  std::vector<std::string> records;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

class RelayClientRecordFraming : public ::testing::TestWithParam<FramingCase> {};

// The reader is drained after each chunk, as a receiving loop would do, so a record must come out
// once its NUL is in and not before.
TEST_P(RelayClientRecordFraming, YieldsTheRecordsWholeAndInOrder) {
  const FramingCase& c = GetParam();
  RecordReader reader;
  std::vector<std::string> records;
  for (const std::string& chunk : c.chunks) {
    reader.add(chunk);
    while (std::optional<std::string> next = reader.next()) records.push_back(*next);
  }
  EXPECT_THAT(records, ElementsAreArray(c.records));
}

// The `s` suffix keeps the NULs inside the literals; a plain literal turned into a string would
// end at the first one. In CutInsideThePadding, "Ta" is closed by the first chunk, and the NULs
// opening the second are skipped without yielding an empty record.
const FramingCase kFraming[] = {
    {"OneRecord", {"KPlease login.\0\0\0\0\0"s}, {"KPlease login."}},
    {"TwoInOneChunk", {"Ialice bob\0\0\0\0Cok\0\0\0\0"s}, {"Ialice bob", "Cok"}},
    {"CutInsideTheBody", {"Lwel"s, "come\0\0"s}, {"Lwelcome"}},
    {"CutInsideThePadding", {"Ta\0"s, "\0\0\0Eb\0\0"s}, {"Ta", "Eb"}},
    {"UnclosedRecordWaits", {"Cnot yet"s}, {}},
    {"OnlyPadding", {"\0\0\0"s, "\0"s}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, RelayClientRecordFraming, ::testing::ValuesIn(kFraming),
                         [](const auto& row) { return row.param.name; });

TEST(RelayClientRecordReader, UnclosedRecordIsHandedOutAtTheBound) {
  RecordReader reader;
  const std::string chunk(1024, 'x');
  std::size_t added = 0;
  std::optional<std::string> record;
  // 64 chunks of 1024 bytes make exactly the bound of 65536, so the record comes out at the 64th.
  // The limit on `added` ends the loop even if no record ever does.
  while (!record && added <= RecordReader::MAX_RECORD_BYTES) {
    reader.add(chunk);
    added += chunk.size();
    record = reader.next();
  }
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->size(), RecordReader::MAX_RECORD_BYTES);
  EXPECT_TRUE(reader.empty());
}

TEST(RelayClientRecordReader, HowTheBytesAreCutIntoReceivesChangesNeitherRecordsNorStarts) {
  std::string stream;
  std::vector<std::string> expected;
  std::vector<std::uint64_t> expected_starts;
  // Lengths run from 2 to 1486 bytes, so some records are longer than the largest chunk of 1024
  // and must span receives. The padding varies from 1 to 4 NULs.
  for (int i = 0; i < 40; ++i) {
    std::string record(static_cast<std::size_t>(i * 53 % 1500 + 2),
                       static_cast<char>('a' + i % 26));
    record.front() = 'D';
    expected.push_back(record);
    // Taken before the record is appended, so it is the offset of its first byte.
    expected_starts.push_back(stream.size());
    stream += record;
    stream.append(static_cast<std::size_t>(1 + i % 4), '\0');
  }
  // A fixed seed makes each run cut alike, while carrying it on from round to round gives the
  // rounds different cuts.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    RecordReader reader;
    std::vector<std::string> records;
    std::vector<std::uint64_t> starts;
    for (std::size_t at = 0; at < stream.size();) {
      seed = seed * 134775813u + 1u;
      // 1 to 1024 bytes, but no more than the stream still holds.
      const std::size_t size = std::min<std::size_t>(1 + seed % 1024, stream.size() - at);
      reader.add(std::string_view(stream).substr(at, size));
      at += size;
      while (std::optional<std::string> next = reader.next()) {
        records.push_back(*next);
        starts.push_back(reader.last_start());
      }
    }
    EXPECT_EQ(records, expected);
    EXPECT_EQ(starts, expected_starts);
    EXPECT_TRUE(reader.empty());
  }
}

TEST(RelayClientRecordReader, ClearDropsAPartRecord) {
  RecordReader reader;
  reader.add("Lhalf");
  // Without this the two parts would be read as one record, "LhalfKfresh".
  reader.clear();
  reader.add("Kfresh\0"s);
  EXPECT_EQ(reader.next(), "Kfresh");
  // Positions count every byte received, the dropped ones too.
  EXPECT_EQ(reader.last_start(), 5u);
}

struct SplitCase {
  std::string body;
  MessageParts parts;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << '"' << c.body << '"';
}

class RelayClientMessageSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RelayClientMessageSplit, SenderIsTheNameBeforeTheFirstSpaceOfTheNameField) {
  EXPECT_EQ(split_message_record(GetParam().body), GetParam().parts);
}

// The two long names mark the edge of the name field: after 15 letters the space is the 16th byte
// and still splits, after 16 it comes too late and the whole body is text. An empty name and an
// empty text are both allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, RelayClientMessageSplit,
    ::testing::Values(SplitCase{"alice hello world", {"alice", "hello world"}},
                      SplitCase{"al x", {"al", "x"}},
                      SplitCase{"abcdefghijklmno text", {"abcdefghijklmno", "text"}},
                      SplitCase{" hi", {"", "hi"}}, SplitCase{"bob ", {"bob", ""}},
                      SplitCase{"abcdefghijklmnop text", {"", "abcdefghijklmnop text"}},
                      SplitCase{"nospace", {"", "nospace"}}));

}  // namespace
}  // namespace relay::client
