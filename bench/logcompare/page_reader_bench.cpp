// What a screen reader asks of a log page of ten million lines: the character count and a line
// near the end, with the offsets summed already, and again after an edit it has not asked about
// yet: a character typed at the top (the sums after it move) or near the end, or a row split and
// joined again at the top (every sum after it is stale). Every seventh line is Cyrillic UTF-8, so
// characters and bytes differ.

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <cstdio>
#include <string>

#include "line_store.h"
#include "line_text_view.h"

namespace {

constexpr std::size_t kPageLines = 10'000'000;

LineTextView& page() {
  static LineTextView* view = [] {
    std::string bytes;
    bytes.reserve(kPageLines * 36);
    char line[64];
    for (std::size_t n = 0; n < kPageLines; ++n) {
      const int length =
          n % 7 == 0
              ? std::snprintf(line, sizeof line,
                              "%02zu:%02zu \xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C %zu\n",
                              (n / 60) % 60, n % 60, n)
              : std::snprintf(line, sizeof line, "%02zu:%02zu w%zx record %zu\n", (n / 60) % 60,
                              n % 60, n % 16, n);
      bytes.append(line, static_cast<std::size_t>(length));
    }
    auto* made = new LineTextView;
    made->setText(logcompare::LineStore::FromBytes(std::move(bytes)));
    return made;
  }();
  return *view;
}

QAccessibleTextInterface* reader() {
  return QAccessible::queryAccessibleInterface(&page())->textInterface();
}

// An edit the reader has not asked about: a character typed and taken back at `row`, or there
// a row split and joined again.
void editAt(std::size_t row, bool split) {
  page().setCaret({row, 0});
  page().insertText(split ? QStringLiteral("\n") : QStringLiteral("x"));
  page().setCaret({row, 0});
  page().setCaret({split ? row + 1 : row, split ? 0u : 1u}, true);
  page().replaceSelection({});
}

enum Edit { kTypedAtTheTop, kTypedNearTheEnd, kNone, kSplitAtTheTop };

void edit(benchmark::State& state) {
  const auto kind = static_cast<Edit>(state.range(0));
  if (kind == kNone) return;
  state.PauseTiming();
  editAt(kind == kTypedNearTheEnd ? kPageLines - 10 : 0, kind == kSplitAtTheTop);
  state.ResumeTiming();
}

// Argument: the edit before each ask (Edit).
void PageCharacterCount(benchmark::State& state) {
  QAccessibleTextInterface* text = reader();
  for (auto _ : state) {
    edit(state);
    benchmark::DoNotOptimize(text->characterCount());
  }
}
BENCHMARK(PageCharacterCount)->DenseRange(0, 3)->ArgName("edit")->Unit(benchmark::kMicrosecond);

void PageLineNearTheEnd(benchmark::State& state) {
  QAccessibleTextInterface* text = reader();
  const int offset = text->characterCount() - 200;
  for (auto _ : state) {
    edit(state);
    int start = 0;
    int end = 0;
    benchmark::DoNotOptimize(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end));
  }
}
BENCHMARK(PageLineNearTheEnd)->DenseRange(0, 3)->ArgName("edit")->Unit(benchmark::kMicrosecond);

}  // namespace
