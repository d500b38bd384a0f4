/*
 * Checks the comparison of two logs, in which a record line of Log A and the two lines after it
 * are sought in Log B. Hand-written cases run through both algorithms by way of a parameterised
 * fixture; random and long logs then hold the indexed comparison to the plain scan or to a
 * reference worked out in the test. Logs go in as LineSource objects and the output lands in a
 * VectorResult, whose lines are compared whole. ComparisonRun carries the callbacks, the stop flag
 * and the counts, so a pump callback can stop a run from inside. The last tests attach a second
 * list for the records that Log B lacks.
 */
#include "record_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "forward_lines.h"
#include "line_store.h"
#include "plain_scan.h"

namespace logcompare {
namespace {

using Lines = std::vector<std::string>;

// A log held as a plain vector, the simplest source to check the others against. The views it
// hands out point into its own strings, so they last only as long as the object does.
class VectorLog : public LineSource {
 public:
  explicit VectorLog(Lines lines) : lines_(std::move(lines)) {}
  std::size_t LineCount() const override { return lines_.size(); }
  std::string_view LineAt(std::size_t index) const override {
    // Reading past the end must give an empty line, not fail: the triple of a record on the last
    // line asks for two lines that do not exist.
    return index < lines_.size() ? std::string_view(lines_[index]) : std::string_view();
  }

 private:
  Lines lines_;
};

// Keeps the output as separate strings. It copies what it is given, so the lines can still be
// compared after the logs are gone.
class VectorResult : public ResultList {
 public:
  void Clear() override { lines.clear(); }
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  Lines lines;
};

std::string MatchLine(std::size_t n) {
  return std::string(kMatchCountPrefix) + std::to_string(n);
}
std::string RecordLine(std::size_t n) {
  return std::string(kRecordCountPrefix) + std::to_string(n);
}
// Builds the expected tail of a result page: the separator, then the match count, then the record
// count. The counts are passed in rather than derived from the blocks, so a test states them on
// its own.
Lines WithSummary(Lines blocks, std::size_t matches, std::size_t records) {
  blocks.push_back(std::string(kSeparatorLine));
  blocks.push_back(MatchLine(matches));
  blocks.push_back(RecordLine(records));
  return blocks;
}

TEST(LogcompareRecordLine, TrimsUpperCasesAndNeedsSixCharacters) {
  // Length is judged after trimming: "TEXT1" with three trailing blanks still has only five
  // characters and fails, while "TEXT12" just reaches six. The case with a leading zero byte needs
  // its explicit length of 7, since a string built from the bare literal would end at that first
  // byte.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"TEXT 1", true},       {"  text 1", true},  {"\tTEXT 1", true},
      {"TEXT12", true},       {"TeXt-x", true},    {"TEXT", false},
      {"TEXT1", false},       {"TEXT1   ", false}, {std::string("\0TEXT12", 7), true},
      {"TEX T1", false},      {" XTEXT 1", false}, {"", false},
      {"\xA0TEXT 1", false},   // a no-break space (160) is not trimmed
      {"TEXT\xE0\xE1", true},  // any bytes after the word
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(IsRecordLine(line), expected) << '"' << line << '"';
  }
}

// The sizes are byte counts. The first prefix has 10 single-byte letters and 14 ASCII characters,
// 24 in all; if the source were re-encoded as UTF-8, each of those letters would take two bytes
// and the check would fail.
TEST(LogcompareSummary, PrefixesAreTheExactWindows1251Bytes) {
  EXPECT_EQ(kMatchCountPrefix.size(), 24u);
  EXPECT_EQ(kRecordCountPrefix.size(), 18u);
  EXPECT_EQ(kMatchCountPrefix.substr(0, 10), "\xD1\xFA\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFF");
  EXPECT_EQ(kRecordCountPrefix.substr(0, 7), "\xCE\xF2\x20\xCE\xE1\xF9\xEE");
  EXPECT_EQ(kSeparatorLine, std::string(27, '-'));
}

// Every edge case runs through both the indexed comparison and the plain scan.
using CompareFunction = bool (*)(ComparisonRun&, const LineSource&, const LineSource&, ResultList&);

// The parameter is the comparison function itself, so a TEST_P body is written once and must hold
// for both algorithms.
class LogcompareMatching : public ::testing::TestWithParam<CompareFunction> {
 protected:
  bool Compare(ComparisonRun& run, const Lines& a, const Lines& b, VectorResult& result) {
    // A zero interval takes the pacing by time out of the tests, so that a stop set in a callback
    // does not depend on how fast the machine is.
    run.PumpInterval = std::chrono::nanoseconds::zero();
    // The two temporary logs live until the end of this full expression, which covers the whole
    // comparison.
    return GetParam()(run, VectorLog(a), VectorLog(b), result);
  }
  Lines Compare(const Lines& a, const Lines& b) {
    ComparisonRun run;
    VectorResult result;
    EXPECT_TRUE(Compare(run, a, b, result));
    return result.lines;
  }
};

// The first record of A stands at two places of B and gives two blocks. "text 02" finds only "TEXT
// 02" and gives none, as case counts when lines are compared. "TEXT 03" is the last line of both
// logs, so its two empty followers agree. That makes 3 matches from 3 records, with 15 block lines
// before the separator, and so the counts at indexes 16 and 17.
TEST_P(LogcompareMatching, WorkedExample) {
  const Lines a = {"start", "TEXT 01", "a", "b", "c", "text 02", "d", "e", "TEXT 03"};
  const Lines b = {"TEXT 01", "a", "b", "TEXT 02", "d", "e", "TEXT 01", "a", "b", "TEXT 03"};
  ComparisonRun run;
  VectorResult result;
  ASSERT_TRUE(Compare(run, a, b, result));
  EXPECT_EQ(result.lines, WithSummary({"TEXT 01", "a", "b", "c", "",  //
                                       "TEXT 01", "a", "b", "c", "",  //
                                       "TEXT 03", "", "", "", ""},
                                      3, 3));
  EXPECT_EQ(result.lines[16], "\xD1\xFA\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFF/Concurrence  3");
  EXPECT_EQ(result.lines[17], "\xCE\xF2 \xCE\xE1\xF9\xEE / Of ALL  3");
  EXPECT_EQ(run.MatchCount, 3u);
  EXPECT_EQ(run.RecordCount, 3u);
}

TEST_P(LogcompareMatching, LogsShorterThanSevenLinesChangeNothing) {
  const Lines six(6, "TEXT 01");
  const Lines seven(7, "TEXT 01");
  // One short log is enough to refuse the run, whichever side it is on.
  for (const auto& [a, b] : {std::pair{six, seven}, {seven, six}, {six, six}}) {
    ComparisonRun run;
    // The flag is raised beforehand to show that even a refused run lowers it, so that a stale
    // stop request cannot reach the next run.
    run.StopRequested = true;
    int events = 0;
    // One counter serves all three callbacks, so a call to any of them breaks the expected zero.
    run.RunStarted = run.RunFinished = run.PumpEvents = [&] { ++events; };
    VectorResult result;
    result.lines = {"old result"};
    EXPECT_FALSE(Compare(run, a, b, result));
    EXPECT_EQ(result.lines, Lines{"old result"});
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(run.StopRequested);
  }
  // Seven equal records: the first five hit the first five places; the last two, whose
  // following lines run past the end, hit only their own places.
  const Lines result = Compare(seven, seven);
  EXPECT_EQ(result.back(), RecordLine(7));
  // The first five records hit five places each, 25 in all, and the last two add one each: 25 + 1
  // + 1 = 27.
  EXPECT_EQ(result[result.size() - 2], MatchLine(27));
}

TEST_P(LogcompareMatching, MatchingCases) {
  // Seven lines, none of them a record line: they lift any log they are added to over the minimum
  // length without changing the record count.
  const Lines filler = {"x1", "x2", "x3", "x4", "x5", "x6", "x7"};
  const auto log = [&](Lines head) {
    head.insert(head.end(), filler.begin(), filler.end());
    return head;
  };
  struct Case {
    const char* name;
    Lines a;
    Lines b;
    Lines expected;
  };
  // Finding a record line ignores case and outer blanks, but comparing the triples does not. The
  // first cases therefore expect 0 matches and still 1 record. In the case with three places, the
  // fourth line of the blocks is "3", which comes from A; B has other lines there.
  const std::vector<Case> cases = {
      {"trailing blank differs", log({"TEXT a", "1", "2"}), log({"TEXT a ", "1", "2"}),
       WithSummary({}, 0, 1)},
      {"case differs", log({"text a", "1", "2"}), log({"TEXT a", "1", "2"}), WithSummary({}, 0, 1)},
      {"second line differs", log({"TEXT a", "1", "2"}), log({"TEXT a", "1x", "2"}),
       WithSummary({}, 0, 1)},
      {"third line differs", log({"TEXT a", "1", "2"}), log({"TEXT a", "1", "2x"}),
       WithSummary({}, 0, 1)},
      {"three places in B give three blocks", log({"TEXT a", "1", "2", "3"}),
       log({"TEXT a", "1", "2", "TEXT a", "1", "2", "q", "TEXT a", "1", "2"}),
       WithSummary({"TEXT a", "1", "2", "3", "", "TEXT a", "1", "2", "3", "",  //
                    "TEXT a", "1", "2", "3", ""},
                   3, 1)},
      {"the same record twice in A counts twice", log({"TEXT a", "1", "2", "TEXT a", "1", "2"}),
       log({"TEXT a", "1", "2"}),
       WithSummary({"TEXT a", "1", "2", "TEXT a", "", "TEXT a", "1", "2", "x1", ""}, 2, 2)},
      {"no record lines", filler, filler, WithSummary({}, 0, 0)},
      {"records need not be at the start of B",
       log({"TEXT a", "1", "2", "3"}),
       {"p", "q", "r", "s", "t", "u", "TEXT a", "1", "2"},
       WithSummary({"TEXT a", "1", "2", "3", ""}, 1, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.name;
}

TEST_P(LogcompareMatching, LinesPastTheEndReadEmpty) {
  // A record on A's next-to-last line: the line two below it reads empty, so it matches
  // where B has an empty line two below, and where B ends right after.
  const Lines a = {"a1", "a2", "a3", "a4", "a5", "TEXT end", "z"};
  const Lines b = {"b1", "b2", "b3", "b4", "TEXT end", "z", "", "TEXT end", "z"};
  EXPECT_EQ(Compare(a, b), WithSummary({"TEXT end", "z", "", "", "",  //
                                        "TEXT end", "z", "", "", ""},
                                       2, 1));
  // Here a real line "q" stands where A reads an empty one past its end, so the triples differ
  // although the first two lines agree.
  const Lines bWithout = {"b1", "b2", "b3", "b4", "b5", "TEXT end", "z", "q"};
  EXPECT_EQ(Compare(a, bWithout), WithSummary({}, 0, 1));
}

TEST_P(LogcompareMatching, EventsComeInOrderAroundTheRun) {
  ComparisonRun run;
  VectorResult result;
  result.lines = {"old"};
  Lines seen;
  // The callbacks record how many lines the result holds when they run, which pins their place in
  // the run: 1 is the old line not yet cleared, and 5 is the single block without the three
  // summary lines.
  run.RunStarted = [&] { seen.push_back("started with " + std::to_string(result.lines.size())); };
  run.RunFinished = [&] { seen.push_back("finished with " + std::to_string(result.lines.size())); };
  const Lines log = {"TEXT 01", "a", "b", "c", "d", "e", "f"};
  ASSERT_TRUE(Compare(run, log, log, result));
  // Started before the old result is cleared; finished before the summary is written.
  EXPECT_EQ(seen, (Lines{"started with 1", "finished with 5"}));
}

TEST_P(LogcompareMatching, AStopDuringTheFifthRecordKeepsItsCountAndBlocksSoFar) {
  Lines a;
  for (int r = 1; r <= 7; ++r) a.insert(a.end(), {"TEXT " + std::to_string(r), "n", "m"});
  Lines b = a;
  // Indexes 12 to 14 are record 5 and its two followers, since a record takes three lines: (5 - 1)
  // * 3 = 12.
  b.insert(b.end(), a.begin() + 12, a.begin() + 15);  // record 5 stands twice in B
  ComparisonRun run;
  run.PumpEvents = [&] {
    // Records 1 to 4 give one match each, so 5 and 5 is the state between the two hits of record
    // 5. The stop must take effect there, leaving the second block unwritten and the match count
    // at 5 rather than 6.
    if (run.RecordCount == 5 && run.MatchCount == 5) run.StopRequested = true;
  };
  VectorResult result;
  ASSERT_TRUE(Compare(run, a, b, result));
  Lines blocks;
  for (int r = 1; r <= 5; ++r) {
    // The fourth line of a block is the start of the next record, so the block of record 5 shows
    // "TEXT 6" although record 6 is never counted.
    const std::string next = r < 7 ? "TEXT " + std::to_string(r + 1) : "";
    blocks.insert(blocks.end(), {"TEXT " + std::to_string(r), "n", "m", next, ""});
  }
  EXPECT_EQ(result.lines, WithSummary(blocks, 5, 5));
}

// The index follows the order of the functions in the instantiation below; changing that order
// without changing this would swap the names in the test output.
std::string AlgorithmName(const ::testing::TestParamInfo<CompareFunction>& param) {
  return param.index == 0 ? "Indexed" : "PlainScan";
}

INSTANTIATE_TEST_SUITE_P(BothAlgorithms, LogcompareMatching,
                         ::testing::Values(&CompareLogs, &CompareLogsByPlainScan), AlgorithmName);

// Logs from a small alphabet, so that matches, near-matches, repeated records and records
// at the ends of both logs are frequent.
Lines RandomLog(std::mt19937& random) {
  // Six of the ten entries are record lines, among them pairs that differ only in case or an outer
  // blank. Those are record lines alike but must not match each other.
  static const Lines alphabet = {"TEXT 1", "TEXT 2", "text 1", "TEXT 1 ", " TEXT 2",
                                 "a",      "b",      "",       "TEXT",    "TEXT12"};
  // Lengths 5 and 6 are below the minimum of seven lines, so refused runs also turn up among the
  // random rounds.
  std::uniform_int_distribution<std::size_t> length(5, 24);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  Lines log(length(random));
  for (std::string& line : log) line = alphabet[pick(random)];
  return log;
}

std::string TextOf(const Lines& log, const std::string& lineBreak) {
  std::string text;
  for (const std::string& line : log) text += line + lineBreak;
  return text;
}

// What can be observed of a finished run. The defaulted comparison takes in all five fields, so
// two runs agree only if their return value, lines, counts and stop state do.
struct Outcome {
  bool ran;
  Lines lines;
  std::size_t matches;
  std::size_t records;
  bool stopped;
  bool operator==(const Outcome&) const = default;
};

// A run that stops at its `stopAt`-th pump (never when zero), and how many pumps it made.
Outcome RunStoppingAt(CompareFunction compare, const Lines& a, const Lines& b, std::size_t stopAt,
                      std::size_t* pumps = nullptr) {
  ComparisonRun run;
  run.PumpInterval = std::chrono::nanoseconds::zero();
  std::size_t count = 0;
  run.PumpEvents = [&] {
    // The count is raised before it is compared, so it starts at 1 and a stopAt of zero is never
    // met.
    if (++count == stopAt) run.StopRequested = true;
  };
  VectorResult result;
  const bool ran = compare(run, VectorLog(a), VectorLog(b), result);
  if (pumps != nullptr) *pumps = count;
  // Stopped must be set exactly when the chosen pump took place. With stopAt 9 and only 6 pumps
  // the request is never made, and the run must not report a stop.
  EXPECT_EQ(run.Stopped, stopAt > 0 && stopAt <= count);
  return {ran, result.lines, run.MatchCount, run.RecordCount, run.Stopped};
}

TEST(LogcompareEquivalence, IndexedRunsGiveThePlainScansResults) {
  // The fixed seed repeats the same logs on each run of a build, so the round number in a failure
  // message is enough to find the pair again.
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    const Lines a = RandomLog(random);
    const Lines b = RandomLog(random);
    ASSERT_EQ(RunStoppingAt(&CompareLogs, a, b, 0), RunStoppingAt(&CompareLogsByPlainScan, a, b, 0))
        << "round " << round;
  }
}

// A loaded log is looked up in its text rather than line by line: all kinds of breaks, and
// edited rows that no longer stand in the loaded text, must read the same as lines.
LineStore RandomLoadedLog(std::mt19937& random) {
  static const std::vector<std::string> breaks = {"\n", "\r", "\r\n"};
  std::uniform_int_distribution<std::size_t> pickBreak(0, breaks.size() - 1);
  std::string text;
  for (const std::string& line : RandomLog(random)) text += line + breaks[pickBreak(random)];
  // Only one byte goes. A text ending in "\r\n" still ends in a break, "\r", while one ending in
  // "\n" or "\r" loses its break.
  if (random() % 2 == 0) text.resize(text.size() - 1);  // with or without a break at the end
  LineStore log = LineStore::FromBytes(text);
  // Zero, one or two edits, so untouched logs are tried as well as edited ones.
  for (int edit = static_cast<int>(random() % 3); edit > 0; --edit) {
    const std::size_t row = random() % log.RowCount();
    const Lines replacement = RandomLog(random);
    log.ReplaceRows(row, random() % 2, {replacement.begin(), replacement.begin() + 1});
  }
  return log;
}

// Logs read front to back, as the batch run reads them, with every kind of break.
TEST(LogcompareEquivalence, LogsReadFrontToBackGiveThePlainScansResults) {
  std::mt19937 random(1216);
  const std::vector<std::string> breaks = {"\n", "\r", "\r\n"};
  const auto randomText = [&] {
    std::string text;
    // An empty line can follow a "\r" and end in "\n", which puts the bytes "\r\n" side by side.
    // The text may then read as fewer lines than were drawn, which is why the plain scan below
    // reads the same bytes and not the drawn lines.
    for (const std::string& line : RandomLog(random)) text += line + breaks[random() % 3];
    if (random() % 2 == 0) text.pop_back();
    return text;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string a = randomText();
    const std::string b = randomText();
    ComparisonRun forwardRun;
    VectorResult forward;
    const bool ranForward =
        CompareLogs(forwardRun, ForwardLines(ByteBlock(a)), ForwardLines(ByteBlock(b)), forward);
    ComparisonRun plainRun;
    VectorResult plain;
    const bool ranPlain = CompareLogsByPlainScan(plainRun, LineStore::FromBytes(a),
                                                 LineStore::FromBytes(b), plain);
    ASSERT_EQ(ranForward, ranPlain) << "round " << round;
    ASSERT_EQ(forward.lines, plain.lines) << "round " << round;
  }
}

TEST(LogcompareEquivalence, LoadedLogsGiveThePlainScansResults) {
  std::mt19937 random(151226);
  for (int round = 0; round < 3000; ++round) {
    const LineStore a = RandomLoadedLog(random);
    const LineStore b = RandomLoadedLog(random);
    ComparisonRun indexedRun;
    VectorResult indexed;
    const bool ranIndexed = CompareLogs(indexedRun, a, b, indexed);
    ComparisonRun plainRun;
    VectorResult plain;
    const bool ranPlain = CompareLogsByPlainScan(plainRun, a, b, plain);
    ASSERT_EQ(ranIndexed, ranPlain) << "round " << round;
    ASSERT_EQ(indexed.lines, plain.lines) << "round " << round;
  }
}

// Records are looked up many at a time ahead of the line being matched: runs of records
// longer than that, and gaps between records longer than the look ahead goes, must not
// shift or drop a count.
TEST(LogcompareEquivalence, LongLogsWithDenseRunsAndLongGapsGiveThePlainScansResults) {
  std::mt19937 random(1512);
  const auto longLog = [&random] {
    Lines log;
    for (int part = 0; part < 6; ++part) {
      const Lines dense = RandomLog(random);
      // Eight copies of 5 to 24 lines make a stretch of 40 to 192 lines with the same triples over
      // and over, so that one record has many places.
      for (int copy = 0; copy < 8; ++copy) log.insert(log.end(), dense.begin(), dense.end());
      // 5000 lines without a record exceed the 4096 that RecordLookahead classifies ahead at most;
      // the gap of 3 keeps dense stretches close together.
      log.insert(log.end(), random() % 2 == 0 ? 5000 : 3, "filler");
    }
    return log;
  };
  for (int round = 0; round < 4; ++round) {
    const Lines a = longLog();
    const Lines b = longLog();
    const Outcome plain = RunStoppingAt(&CompareLogsByPlainScan, a, b, 0);
    ASSERT_EQ(RunStoppingAt(&CompareLogs, a, b, 0), plain) << "round " << round;
    // The same logs read front to back, longer than the lines such a reader keeps at hand.
    ComparisonRun run;
    VectorResult result;
    // The two logs use different breaks on purpose: a break is not part of its line, so the result
    // must equal that of the plain vectors.
    ASSERT_TRUE(CompareLogs(run, ForwardLines(ByteBlock(TextOf(a, "\r\n"))),
                            ForwardLines(ByteBlock(TextOf(b, "\r"))), result));
    ASSERT_EQ(result.lines, plain.lines) << "round " << round;
  }
}

// Among hundreds of thousands of different triples, some share the part of their hash that
// the index keeps: the index must still tell them apart by their lines. Counted here with a
// map, as a plain scan of logs this long would take minutes.
TEST(LogcompareEquivalence, ManyDifferentRecordsAreToldApartByTheirLines) {
  constexpr int kRecords = 300000;
  Lines b;
  // 7 has no common factor with 300000, so the numbers run through all values once and no line of
  // B repeats. The largest product, 2099993, fits in an int.
  for (int r = 0; r < kRecords; ++r) b.push_back("TEXT " + std::to_string(r * 7 % kRecords));
  Lines a = b;
  std::reverse(a.begin(), a.end());  // only the triples at the ends are still in B
  // With every third line changed, any three neighbours in this part include a line that B does
  // not have, so none of these triples can match. The changed lines remain record lines and are
  // still counted.
  for (int r = 0; r < kRecords; r += 3) a[static_cast<std::size_t>(r)] += "x";
  // These lines keep the order they have in B and so bring the hits: the triples starting at 0 to
  // 997 are whole, which gives 998. The last two run past the end of A, where B has further lines.
  a.insert(a.end(), b.begin(), b.begin() + 1000);

  // The keys are the full lines, compared exactly, so no hash is involved in the expected count.
  std::map<Lines, std::size_t> triplesOfB;
  const auto triple = [](const Lines& log, std::size_t at) {
    Lines lines;
    for (std::size_t k = at; k < at + 3; ++k) lines.push_back(k < log.size() ? log[k] : "");
    return lines;
  };
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (IsRecordLine(b[j])) ++triplesOfB[triple(b, j)];
  }
  std::size_t expectedMatches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!IsRecordLine(a[i])) continue;
    const auto found = triplesOfB.find(triple(a, i));
    if (found != triplesOfB.end()) expectedMatches += found->second;
  }

  const auto loaded = [](const Lines& log) { return LineStore::FromBytes(TextOf(log, "\n")); };
  const LineStore loadedA = loaded(a);
  const LineStore loadedB = loaded(b);
  const ForwardLines forwardA{ByteBlock(TextOf(a, "\n"))};
  const ForwardLines forwardB{ByteBlock(TextOf(b, "\n"))};
  const VectorLog vectorA(a);
  const VectorLog vectorB(b);
  // The same pair of logs in three forms, held by pointer because LineSource is only an interface.
  // The objects above must stay alive through the loop.
  const std::vector<std::pair<const LineSource*, const LineSource*>> forms = {
      {&vectorA, &vectorB}, {&loadedA, &loadedB}, {&forwardA, &forwardB}};
  for (const auto& [logA, logB] : forms) {
    ComparisonRun run;
    VectorResult result;
    ASSERT_TRUE(CompareLogs(run, *logA, *logB, result));
    EXPECT_EQ(run.MatchCount, expectedMatches);
    EXPECT_EQ(run.RecordCount, a.size());
  }
}

TEST(LogcompareEquivalence, EveryStopOfAnIndexedRunIsOneThePlainScanCanReach) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const Lines a = RandomLog(random);
    const Lines b = RandomLog(random);
    std::size_t plainPumps = 0;
    RunStoppingAt(&CompareLogsByPlainScan, a, b, 0, &plainPumps);
    // The two algorithms need not pump equally often, so stops are not compared one to one. The
    // outcomes of the plain scan at all its pumps form a set, and an indexed stop passes if it is
    // one of them.
    std::vector<Outcome> reachable;
    for (std::size_t stop = 1; stop <= plainPumps; ++stop) {
      reachable.push_back(RunStoppingAt(&CompareLogsByPlainScan, a, b, stop));
    }
    std::size_t indexedPumps = 0;
    RunStoppingAt(&CompareLogs, a, b, 0, &indexedPumps);
    // Logs too short to compare never pump, so both loops are skipped for them.
    for (std::size_t stop = 1; stop <= indexedPumps; ++stop) {
      const Outcome stopped = RunStoppingAt(&CompareLogs, a, b, stop);
      EXPECT_NE(std::find(reachable.begin(), reachable.end(), stopped), reachable.end())
          << "round " << round << ", stopped at pump " << stop;
    }
  }
}

TEST(LogcomparePacing, PumpsWithoutStoppingUnlessAsked) {
  // With the default pacing the pump still runs, so the caller's stop is seen.
  Lines a(20000, "TEXT 1");
  ComparisonRun run;
  std::size_t pumps = 0;
  run.PumpEvents = [&] {
    ++pumps;
    run.StopRequested = true;
  };
  VectorResult result;
  ASSERT_TRUE(CompareLogs(run, VectorLog(a), VectorLog(a), result));
  EXPECT_EQ(pumps, 1u);
  // The zero counts show that the stop came before any line of A was counted, though all 20000 are
  // record lines. A stopped run still returns true and writes its summary.
  EXPECT_EQ(result.lines, WithSummary({}, 0, 0));
}

}  // namespace
}  // namespace logcompare

namespace logcompare {
namespace {

// The missing records worked out on their own: every record line whose three lines stand at
// no place of Log B, in the order of Log A.
Lines MissingByDefinition(const Lines& a, const Lines& b) {
  const auto at = [](const Lines& log, std::size_t i) {
    return i < log.size() ? log[i] : std::string();
  };
  Lines blocks;
  std::size_t missing = 0;
  std::size_t records = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!IsRecordLine(a[i])) continue;
    ++records;
    bool found = false;
    // The search ends at the first place found, as a record is either missing or not, however
    // often it stands in B. It tries all places of B, not only record lines; equal first lines
    // make that the same thing.
    for (std::size_t j = 0; j < b.size() && !found; ++j) {
      found = at(a, i) == at(b, j) && at(a, i + 1) == at(b, j + 1) && at(a, i + 2) == at(b, j + 2);
    }
    if (found) continue;
    ++missing;
    // A missing record is listed like a found one: four lines of A and an empty line, with empty
    // lines where A has ended.
    for (std::size_t k = 0; k < 4; ++k) blocks.push_back(at(a, i + k));
    blocks.emplace_back();
  }
  blocks.push_back(std::string(kSeparatorLine));
  blocks.push_back(std::string(kMissingCountPrefix) + std::to_string(missing));
  blocks.push_back(RecordLine(records));
  return blocks;
}

TEST(LogcompareMissing, WorkedExampleListsTheRecordThatDidNotArrive) {
  const Lines a = {"start", "TEXT 01", "a", "b", "c", "text 02", "d", "e", "TEXT 03"};
  const Lines b = {"TEXT 01", "a", "b", "TEXT 02", "d", "e", "TEXT 01", "a", "b", "TEXT 03"};
  ComparisonRun run;
  VectorResult found;
  VectorResult missing;
  missing.lines = {"old list"};
  run.Missing = &missing;
  ASSERT_TRUE(CompareLogs(run, VectorLog(a), VectorLog(b), found));
  // "text 02" is the one missing record, as B has it only in capitals. The prefix is spelled out
  // here, so a change to the constant would show. The old line has to be gone.
  EXPECT_EQ(missing.lines, (Lines{"text 02", "d", "e", "TEXT 03", "", std::string(kSeparatorLine),
                                  "Missing  1", RecordLine(3)}));
  EXPECT_EQ(run.MissingCount, 1u);
  // The found page is the one a run without the list writes.
  EXPECT_EQ(found.lines, WithSummary({"TEXT 01", "a", "b", "c", "",  //
                                      "TEXT 01", "a", "b", "c", "",  //
                                      "TEXT 03", "", "", "", ""},
                                     3, 3));
}

TEST(LogcompareMissing, RandomLogsGiveTheListWorkedOutOnItsOwn) {
  std::mt19937 random(391219);
  for (int round = 0; round < 3000; ++round) {
    const Lines a = RandomLog(random);
    const Lines b = RandomLog(random);
    ComparisonRun run;
    VectorResult found;
    VectorResult missing;
    run.Missing = &missing;
    const bool ran = CompareLogs(run, VectorLog(a), VectorLog(b), found);
    if (!ran) {
      // A refused run must leave the second list untouched too.
      EXPECT_TRUE(missing.lines.empty());
      continue;
    }
    ASSERT_EQ(missing.lines, MissingByDefinition(a, b)) << "round " << round;
    // Asking for the missing records must not alter the main page, so it is compared with a run
    // that has no such list.
    EXPECT_EQ(found.lines, RunStoppingAt(&CompareLogs, a, b, 0).lines) << "round " << round;
  }
}

// Long logs, read as the batch run reads them, go through the look-ahead in many batches.
TEST(LogcompareMissing, LongLoadedLogsGiveTheListWorkedOutOnItsOwn) {
  std::mt19937 random(2026);
  Lines a;
  Lines b;
  for (int k = 0; k < 6000; ++k) {
    // About a third of the lines are records, drawn from 1500 numbers, so numbers recur within and
    // across the logs while the two lines after them vary.
    a.push_back(random() % 3 == 0 ? "TEXT " + std::to_string(random() % 1500) : "x");
    b.push_back(random() % 3 == 0 ? "TEXT " + std::to_string(random() % 1500) : "x");
  }
  ComparisonRun run;
  VectorResult found;
  VectorResult missing;
  run.Missing = &missing;
  ASSERT_TRUE(CompareLogs(run, ForwardLines(ByteBlock(TextOf(a, "\r\n"))),
                          ForwardLines(ByteBlock(TextOf(b, "\n"))), found));
  EXPECT_EQ(missing.lines, MissingByDefinition(a, b));
  // A block takes five lines and the summary three: two missing records would give 13 lines, and
  // (13 - 3) / 5 = 2.
  EXPECT_EQ(run.MissingCount, (missing.lines.size() - 3) / 5);
}

TEST(LogcompareMissing, AStoppedRunEndsTheListWithTheCountsSoFar) {
  const Lines a = {"TEXT 1", "TEXT 2", "TEXT 3", "TEXT 4", "a", "b", "c"};
  const Lines b = {"x", "x", "x", "x", "x", "x", "x"};
  ComparisonRun run;
  run.PumpInterval = std::chrono::nanoseconds::zero();
  std::size_t pumps = 0;
  // The flag is assigned at each pump, not only raised: it turns true at the third, and a fourth
  // would lower it again.
  run.PumpEvents = [&] { run.StopRequested = ++pumps == 3; };
  VectorResult found;
  VectorResult missing;
  run.Missing = &missing;
  ASSERT_TRUE(CompareLogs(run, VectorLog(a), VectorLog(b), found));
  // Checked first with an assertion that ends the test, as size() - 2 below would wrap around on
  // an empty list.
  ASSERT_GE(missing.lines.size(), 3u);
  EXPECT_EQ(missing.lines[missing.lines.size() - 2],
            std::string(kMissingCountPrefix) + std::to_string(run.MissingCount));
  EXPECT_EQ(missing.lines.back(), RecordLine(run.RecordCount));
  // B has no record line, so each record counted is also missing. Staying below 4 shows that the
  // stop came before all records of A were counted.
  EXPECT_EQ(run.MissingCount, run.RecordCount);
  EXPECT_LT(run.RecordCount, 4u);
}

}  // namespace
}  // namespace logcompare
