// Two generated logs of ten million lines (or as many as asked), compared (a) in phases as the
// window does it: load both, compare into a result page, save the page; (b) as a whole by
// `logcompare --print`, whose output must equal the saved page byte for byte; and (c), with
// "gzip", by `logcompare --print` on the same logs compressed with gzip, against (b) measured in
// the same sitting; (d) `logcompare --print --missing`, whose output must equal the saved page
// Missing, beside (b). Each measured run is a child process of its own, so its peak resident
// memory is its own.
//
//   bench_logcompare_print [lines] [folder] [runs of --print] [gzip]
//   (defaults: 10000000, /tmp/logcompare_bench_LINES, 3, no gzip)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <time.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "generated_logs.h"
#include "line_store.h"
#include "log_file.h"
#include "record_matching.h"
#include "result_file.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's own CPU time so far.
double cpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `work` in a child process; its exit status, wall time and peak resident memory (MB).
struct ChildRun {
  int status = -1;
  double seconds = 0;
  double peakMegabytes = 0;
  double cpuSeconds = 0;  // user and system time: on a busy machine, what the run itself cost
};

template <typename Work>
ChildRun inChild(Work work) {
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int status = work();
    std::fflush(stdout);
    std::_Exit(status);
  }
  ChildRun run;
  struct rusage usage {};
  int status = 0;
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = secondsSince(start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

// The window's way: load both logs, compare into a result page, save the page.
int phasesAsTheWindow(const fs::path& a, const fs::path& b, const fs::path& result,
                      const fs::path& missingResult) {
  double start = cpuSeconds();
  const logcompare::LoadedLog logA = logcompare::LoadLogFile(a.string());
  const logcompare::LoadedLog logB = logcompare::LoadLogFile(b.string());
  if (logA.outcome != logcompare::LoadOutcome::Loaded ||
      logB.outcome != logcompare::LoadOutcome::Loaded) {
    return 2;
  }
  const double load = cpuSeconds() - start;
  start = cpuSeconds();
  logcompare::LineStore page;
  logcompare::LineStore missing;
  logcompare::ComparisonRun run;
  run.Missing = &missing;
  logcompare::CompareLogs(run, logA.text, logB.text, page);
  const double compare = cpuSeconds() - start;
  start = cpuSeconds();
  if (logcompare::SaveLinesWithCrLf(result.string(), page) != logcompare::SaveOutcome::Saved ||
      logcompare::SaveLinesWithCrLf(missingResult.string(), missing) !=
          logcompare::SaveOutcome::Saved) {
    return 2;
  }
  const double save = cpuSeconds() - start;
  std::printf("  CPU time: load %.2f s, compare %.2f s, save both pages %.2f s; %zu blocks, %zu "
              "records, %zu missing\n",
              load, compare, save, run.MatchCount, run.RecordCount, run.MissingCount);
  return 0;
}

bool sameBytes(const fs::path& x, const fs::path& y) {
  std::ifstream first(x, std::ios::binary);
  std::ifstream second(y, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(first), {},
                    std::istreambuf_iterator<char>(second), {});
}

// Runs `logcompare --print a b > printed` `runs` times; the best wall time.
double printRuns(const fs::path& program, const fs::path& a, const fs::path& b,
                 const fs::path& printed, int runs, double files, bool missing = false) {
  const char* const page = missing ? "--missing" : "--print";
  std::printf("%s --print%s %s %s (%d runs):\n", program.c_str(), missing ? " --missing" : "",
              a.filename().c_str(), b.filename().c_str(), runs);
  double best = 0;
  for (int i = 0; i < runs; ++i) {
    const ChildRun print = inChild([&] {
      const int out = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) return 126;
      // "--print" twice is the same as once.
      ::execl(program.c_str(), program.c_str(), "--print", page, a.c_str(), b.c_str(),
              static_cast<char*>(nullptr));
      return 127;
    });
    std::printf("  %.2f s (CPU %.2f s), peak RSS %.0f MB (%.2f x the logs), status %d\n",
                print.seconds, print.cpuSeconds, print.peakMegabytes, print.peakMegabytes / files,
                print.status);
    if (i == 0 || print.seconds < best) best = print.seconds;
  }
  return best;
}

// Compresses `from` into `to` as gzip does by default (level 6).
bool gzipFile(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  gzFile out = gzopen(to.c_str(), "wb6");
  if (!in || out == nullptr) return false;
  std::vector<char> chunk(1 << 20);
  bool written = true;
  while (written && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<unsigned>(in.gcount());
    written = got == 0 || gzwrite(out, chunk.data(), got) == static_cast<int>(got);
  }
  return gzclose(out) == Z_OK && written;
}

// Puts the file in the page cache as a reader finds it when it was not just written: written
// back, dropped, and read again from the disk. Freshly written pages stay in small pieces,
// while pages read back come in large ones that the processor maps with far fewer TLB
// entries, and lookups all over Log B's text cost much less then.
void readBackFromDisk(const fs::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fdatasync(descriptor);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  std::vector<char> chunk(1 << 20);
  while (::read(descriptor, chunk.data(), chunk.size()) > 0) {
  }
  ::close(descriptor);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t lines = argc > 1 ? std::stoull(argv[1]) : 10'000'000;
  const fs::path folder = argc > 2 ? fs::path(argv[2])
                                   : fs::temp_directory_path() /
                                         ("logcompare_bench_" + std::to_string(lines));
  const fs::path a = folder / "a.log";
  const fs::path b = folder / "b.log";
  fs::create_directories(folder);
  if (!fs::exists(a) || !fs::exists(b)) {
    std::printf("writing %zu-line logs into %s\n", lines, folder.c_str());
    std::ofstream fileA(a, std::ios::binary);
    std::ofstream fileB(b, std::ios::binary);
    bench_logs::writeLogs(lines, fileA, fileB);
  }
  const double files = static_cast<double>(fs::file_size(a) + fs::file_size(b)) / 1e6;
  std::printf("logs: %.0f MB + %.0f MB = %.0f MB\n", static_cast<double>(fs::file_size(a)) / 1e6,
              static_cast<double>(fs::file_size(b)) / 1e6, files);

  readBackFromDisk(a);
  readBackFromDisk(b);

  // --print first: right after the window's way has used and freed gigabytes, this machine
  // gives memory back slowly and the next runs take longer.
  const fs::path program = fs::canonical("/proc/self/exe").parent_path() / "logcompare";
  const fs::path printed = folder / "printed.txt";
  const fs::path printedFromGzip = folder / "printed_gzip.txt";
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const bool gzip = runs > 0 && argc > 4 && std::string(argv[4]) == "gzip";
  double plainBest = 0;
  double gzipBest = 0;
  const fs::path printedMissing = folder / "printed_missing.txt";
  double missingBest = 0;
  if (runs > 0) {
    // Taken in turns, so that a change in the machine's load falls on both alike.
    for (int i = 0; i < runs; ++i) {
      const double plain = printRuns(program, a, b, printed, 1, files);
      const double missing = printRuns(program, a, b, printedMissing, 1, files, true);
      if (i == 0 || plain < plainBest) plainBest = plain;
      if (i == 0 || missing < missingBest) missingBest = missing;
    }
    std::printf("--print --missing: best time %.2f x --print's best\n", missingBest / plainBest);
  }
  if (gzip) {
    const fs::path gzA = folder / "a.log.gz";
    const fs::path gzB = folder / "b.log.gz";
    if (!fs::exists(gzA) || !fs::exists(gzB)) {
      std::printf("compressing the logs\n");
      if (!gzipFile(a, gzA) || !gzipFile(b, gzB)) return 2;
    }
    readBackFromDisk(gzA);
    readBackFromDisk(gzB);
    std::printf("gzip: %.0f MB + %.0f MB\n", static_cast<double>(fs::file_size(gzA)) / 1e6,
                static_cast<double>(fs::file_size(gzB)) / 1e6);
    gzipBest = printRuns(program, gzA, gzB, printedFromGzip, runs, files);
  }

  const fs::path saved = folder / "saved.txt";
  const fs::path savedMissing = folder / "saved_missing.txt";
  std::printf("as the window (load, compare into the pages, save them):\n");
  const ChildRun window = inChild([&] { return phasesAsTheWindow(a, b, saved, savedMissing); });
  std::printf("  whole %.2f s (CPU %.2f s), peak RSS %.0f MB (%.2f x the logs), status %d\n",
              window.seconds, window.cpuSeconds, window.peakMegabytes,
              window.peakMegabytes / files, window.status);
  if (runs <= 0) return 0;

  bool same = sameBytes(saved, printed);
  std::printf("--print output %s the saved page (%.0f MB)\n", same ? "equals" : "DIFFERS FROM",
              static_cast<double>(fs::file_size(printed)) / 1e6);
  const bool sameMissing = sameBytes(savedMissing, printedMissing);
  std::printf("--print --missing output %s the saved page Missing (%.0f MB)\n",
              sameMissing ? "equals" : "DIFFERS FROM",
              static_cast<double>(fs::file_size(printedMissing)) / 1e6);
  same = same && sameMissing;
  if (gzip) {
    const bool sameFromGzip = sameBytes(saved, printedFromGzip);
    std::printf("--print of the gzip logs: output %s the saved page; best time %.2f x the plain "
                "logs' best\n",
                sameFromGzip ? "equals" : "DIFFERS FROM", gzipBest / plainBest);
    same = same && sameFromGzip;
  }
  return same ? 0 : 1;
}
