// The relay log view's append path with a screen reader listening, beside none: a full log (it
// forgets a line for every line added) takes lines in batches, and the view catches up once per
// batch, as its refresh timer does on a busy server. With a reader, each catch-up tells it the
// forgotten lines and the new ones; the listener here takes the events and does nothing, so the
// figures are the view's own cost, not a screen reader's.

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <string>

#include "platform/desktop/accessible_text_view.h"
#include "relay/shared/log_view.h"

namespace {

void listenAndIgnore(QAccessibleEvent*) {}

// Arguments: lines per catch-up, and whether a reader listens (0 or 1).
void LogViewAppend(benchmark::State& state) {
  const auto batch = static_cast<int>(state.range(0));
  platform::setInProcessListener(state.range(1) != 0 ? listenAndIgnore : nullptr);
  {
    relay::LogView view;
    view.set_echo(nullptr);
    view.resize(600, 400);
    std::string line;
    // Fill the log to its bound first, so that every added line makes it forget one.
    for (std::size_t added = 0; added < relay::LogBuffer::DEFAULT_MAX_BYTES / 40 + 1000; ++added) {
      line = "Msg from alice: hello number " + std::to_string(added);
      view.append_log_line(line);
    }
    view.refresh();
    std::size_t added = 0;
    for (auto _ : state) {
      for (int i = 0; i < batch; ++i) {
        line = "Msg from alice: hello number " + std::to_string(++added);
        view.append_log_line(line);
      }
      view.refresh();
    }
    state.SetItemsProcessed(state.iterations() * batch);
  }
  platform::setInProcessListener(nullptr);
}
BENCHMARK(LogViewAppend)
    ->ArgsProduct({{1, 100, 10000}, {0, 1}})
    ->ArgNames({"lines", "reader"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
