// Two logs from arbitrary bytes, each loaded the way a file is (gzip told by its first bytes,
// every kind of line break), compared as loaded and read front to back as the batch run reads
// them, then again with one of them edited as the window edits a page. Loading must take any
// bytes without a fault, and the indexed comparison, which reads a loaded log's text
// directly, must give exactly what the plain scan gives line by line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "forward_lines.h"
#include "gzip_text.h"
#include "line_store.h"
#include "plain_scan.h"
#include "record_matching.h"

namespace {

using logcompare::LineStore;

class Lines : public logcompare::ResultList {
 public:
  void Clear() override { lines.clear(); }
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The log's text: the bytes, or what they inflate to; empty when they do not inflate.
std::string Load(std::string_view bytes) {
  if (!logcompare::StartsLikeGzip(bytes)) return std::string(bytes);
  logcompare::InflatedText text = logcompare::InflateGzip(bytes);
  if (text.outcome != logcompare::InflateOutcome::Inflated) return {};
  return std::string(text.bytes.View());
}

// Aborts unless the indexed comparison of the two logs gives what the plain scan of `plainA`
// and `plainB` gives.
void ExpectPlainScansResult(const logcompare::LineSource& logA, const logcompare::LineSource& logB,
                            const LineStore& plainA, const LineStore& plainB) {
  logcompare::ComparisonRun indexedRun;
  Lines indexed;
  const bool ranIndexed = logcompare::CompareLogs(indexedRun, logA, logB, indexed);
  logcompare::ComparisonRun plainRun;
  Lines plain;
  const bool ranPlain = logcompare::CompareLogsByPlainScan(plainRun, plainA, plainB, plain);
  if (ranIndexed != ranPlain || indexed.lines != plain.lines) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte tells where Log A ends, the second which row of Log B is edited (none: 0).
  const std::string_view logs = input.substr(2);
  const std::size_t cut = static_cast<unsigned char>(input[0]) * logs.size() / 256;
  const std::string textA = Load(logs.substr(0, cut));
  const std::string textB = Load(logs.substr(cut));
  const LineStore logA = LineStore::FromBytes(textA);
  LineStore logB = LineStore::FromBytes(textB);
  ExpectPlainScansResult(logcompare::ForwardLines(logcompare::ByteBlock(textA)),
                         logcompare::ForwardLines(logcompare::ByteBlock(textB)), logA, logB);
  if (const auto row = static_cast<unsigned char>(input[1]); row > 0 && row <= logB.RowCount()) {
    logB.ReplaceRows(row - 1U, row % 2, {"TEXT edited"});
  }
  ExpectPlainScansResult(logA, logB, logA, logB);
  return 0;
}
