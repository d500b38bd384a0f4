// Finding a text on a page of ten million lines (Log A of the generated logs, about 220 MB),
// as the find bar does it: the whole page searched for a text it does not hold, so every row
// is looked at once. With and without case, ASCII and Cyrillic (which only rows beyond ASCII
// can hold). The find bar runs the same search in slices of FindBar::kRowsPerSlice rows.

#include <benchmark/benchmark.h>

#include <QString>
#include <sstream>

#include "generated_logs.h"
#include "line_store.h"
#include "row_search.h"

namespace {

constexpr std::size_t kLines = 10'000'000;

const logcompare::LineStore& page() {
  static const logcompare::LineStore store = [] {
    std::ostringstream a;
    std::ostringstream b;
    bench_logs::writeLogs(kLines, a, b);
    return logcompare::LineStore::FromBytes(std::move(a).str());
  }();
  return store;
}

void BM_FindThroughTheWholePage(benchmark::State& state, const QString& text, bool caseSensitive) {
  const logcompare::LineStore& rows = page();
  const logcompare::SearchPattern pattern =
      logcompare::SearchPattern::Make(text, logcompare::CodePage::Windows1251, caseSensitive);
  for (auto _ : state) {
    logcompare::RowSearch search(rows, pattern, {0, 0}, true);
    while (search.Step(200'000) == logcompare::RowSearch::Status::Searching) {
    }
    benchmark::DoNotOptimize(search.status());
  }
  state.counters["lines"] = static_cast<double>(rows.RowCount());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 220'000'000);
}

BENCHMARK_CAPTURE(BM_FindThroughTheWholePage, ascii_matching_case, QStringLiteral("TEXT 99x"), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindThroughTheWholePage, ascii_any_case, QStringLiteral("text 99x"), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindThroughTheWholePage, cyrillic_any_case,
                  QString::fromUtf16(u"\u0436\u0430\u0440"), false)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
