// (a) the comparison alone, (b) loading a log page, (c) a whole comparison through the window.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "comparison_window.h"
#include "generated_logs.h"
#include "line_store.h"
#include "record_matching.h"

namespace {

// Resident memory of this process in units of 1e6 bytes, or 0 when /proc/self/statm cannot be
// opened or parsed. The file counts in pages, so 25600 resident pages of 4096 bytes give 104.9.
double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

struct LogFiles {
  QString a;
  QString b;
};

// Writes the two generated logs on the first call and returns the same paths ever after; the
// static keeps later calls from writing again.
const LogFiles& logFiles() {
  static const LogFiles files = [] {
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const QString folder =
        QDir::temp().filePath(QStringLiteral("logcompare_bench_%1").arg(getpid()));
    QDir().mkpath(folder);
    LogFiles written{folder + "/a.log", folder + "/b.log"};
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a benchmark can read it.
    std::ofstream(written.a.toStdString(), std::ios::binary) << bench_logs::generatedLogs().a;
    std::ofstream(written.b.toStdString(), std::ios::binary) << bench_logs::generatedLogs().b;
    return written;
  }();
  return files;
}

// The files go first, since rmdir removes only an empty folder.
void removeLogFiles() {
  const LogFiles& files = logFiles();
  QFile::remove(files.a);
  QFile::remove(files.b);
  QDir().rmdir(QFileInfo(files.a).path());
}

// Hands the form a drag and a drop as a file manager would. sendEvent returns only after the event
// is handled, so the events and the mime data they point to can live on the stack. Callers first
// set the focus on the log meant to receive the file.
void drop(TForm1& form, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QDropEvent dropped(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &dropped);
}

// True when the result page (index 2) is in front and its third line from the end is the
// separator. The count is tested before the subtraction because `lines` is unsigned: with 2 lines,
// `lines - 3` would wrap to a huge index.
bool showsSummary(const TForm1& form) {
  const auto& result = form.result()->text();
  const std::size_t lines = result.LineCount();
  return form.pages()->currentIndex() == 2 && lines >= 3 &&
         result.LineAt(lines - 3) == logcompare::kSeparatorLine;
}

// (a) CompareLogs alone, on logs already split into lines, with nothing to pump.
void BM_CompareLogs(benchmark::State& state) {
  const auto logA = logcompare::LineStore::FromBytes(bench_logs::generatedLogs().a);
  const auto logB = logcompare::LineStore::FromBytes(bench_logs::generatedLogs().b);
  logcompare::LineStore result;
  logcompare::ComparisonRun run;
  std::size_t pumps = 0;
  run.PumpEvents = [&] { ++pumps; };
  for (auto _ : state) {
    logcompare::CompareLogs(run, logA, logB, result);
    benchmark::DoNotOptimize(result.LineCount());
  }
  state.counters["blocks"] = static_cast<double>(run.MatchCount);
  state.counters["records"] = static_cast<double>(run.RecordCount);
  // `pumps` adds up over all iterations, so 12 pumps in 3 iterations are reported as 4.
  state.counters["pumps_per_run"] =
      static_cast<double>(pumps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CompareLogs)->Unit(benchmark::kMillisecond)->UseRealTime();

// (b) One file dropped into Log A, until the page has painted it.
void BM_LoadLogPage(benchmark::State& state) {
  const QString path = logFiles().a;
  TForm1 form;
  form.show();
  QApplication::processEvents();
  ::malloc_trim(0);  // so that memory freed earlier in this process is not silently reused
  // Taken once the window is shown and its events are handled, so that the growth does not include
  // the window's own set-up.
  const double before = residentMegabytes();
  // Negative means no load has been measured yet.
  double firstLoadGrowth = -1;
  for (auto _ : state) {
    form.logA()->setFocus();
    drop(form, {path});
    QApplication::processEvents();
    if (form.logA()->text().LineCount() != bench_logs::kLines) state.SkipWithError("not loaded");
    if (firstLoadGrowth < 0) firstLoadGrowth = residentMegabytes() - before;
  }
  // The first load's growth: later loads reuse the memory the one before them freed.
  state.counters["rss_growth_MB"] = firstLoadGrowth;
  state.counters["rss_MB"] = residentMegabytes();
  state.counters["file_MB"] = static_cast<double>(bench_logs::generatedLogs().a.size()) / 1e6;
}
BENCHMARK(BM_LoadLogPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// (c) Compare clicked with both logs loaded, until the result page shows the summary lines.
void BM_WindowCompare(benchmark::State& state) {
  TForm1 form;
  form.show();
  QApplication::processEvents();
  form.logA()->setFocus();
  drop(form, {logFiles().a});
  // The page is brought to the front before the focus is set, as Qt gives the focus only to a
  // visible widget.
  form.pages()->setCurrentIndex(1);
  form.logB()->setFocus();
  drop(form, {logFiles().b});
  for (auto _ : state) {
    form.compareButton()->click();
    QApplication::processEvents();
    if (!showsSummary(form)) state.SkipWithError("no summary shown");
  }
  state.counters["result_lines"] = static_cast<double>(form.result()->text().LineCount());
  state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_WindowCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

// (c) as the user does it: two files dropped, loaded and compared.
void BM_WindowDropTwoFilesAndCompare(benchmark::State& state) {
  TForm1 form;
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    // The comparison before this one left the result page in front, so each round goes back to the
    // first page.
    form.pages()->setCurrentIndex(0);
    form.logA()->setFocus();
    // No click follows: the drop of two files must itself lead to the comparison.
    drop(form, {logFiles().a, logFiles().b});
    QApplication::processEvents();
    if (!showsSummary(form)) state.SkipWithError("no summary shown");
  }
}
BENCHMARK(BM_WindowDropTwoFilesAndCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt picks its platform in this constructor, so the variable has to be set before it, and the
  // benchmarks' widgets can be made only after it.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Leaves before the logs are written, so a mistyped option leaves no files behind.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Generates and writes the logs now, so that this work falls into no benchmark's set-up.
  logFiles();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeLogFiles();
  return 0;
}
