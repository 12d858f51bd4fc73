// The DOS layer's figures over fixtures that bench/cases/dos.sh makes in $WORK/dos: scanning
// a 100 MB file of CR LF lines for line starts, listing and aliasing a folder of 100,000
// files, and the peak memory while reading a 1 GiB line that has no line end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;

// Drive C on a fixture folder of $WORK/dos, the alias memory in $WORK/dos/state, or nothing
// when the folder was not made.
std::optional<platform::DosSettings> DriveOn(const char* folder) {
  const char* work = std::getenv("WORK");
  if (work == nullptr || *work == '\0') return std::nullopt;
  const fs::path path = fs::path(work) / "dos" / folder;
  if (!fs::is_directory(path)) return std::nullopt;
  platform::DosSettings settings;
  settings.driveFolders['C' - 'A'] = path.string();
  settings.stateFolder = (fs::path(work) / "dos" / "state").string();
  return settings;
}

// One pass of the line index: the position of every line start, the lines read and dropped.
void BM_DosLineScan(benchmark::State& state) {
  const auto settings = DriveOn("scan");
  if (!settings) return state.SkipWithError("no $WORK/dos/scan (bench/cases/dos.sh makes it)");
  platform::Dos dos(*settings);
  std::vector<std::int32_t> starts(4'000'000);
  int lines = 0;
  for (auto _ : state) {
    dos.Open("LINES.TXT", platform::OpenMode::Input, 1);
    lines = dos.LineStarts(1, starts.data(), static_cast<int>(starts.size()));
    if (!dos.Eof(1)) return state.SkipWithError("more lines than the table holds");
    dos.Close(1);
    benchmark::DoNotOptimize(starts.data());
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_DosLineScan)->Unit(benchmark::kMillisecond);

// The listing as a user meets it after the first: the aliases of the long names come from the
// folder's memory (the first listing writes it).
void BM_DosListFolder(benchmark::State& state) {
  const auto settings = DriveOn("list");
  if (!settings) return state.SkipWithError("no $WORK/dos/list (bench/cases/dos.sh makes it)");
  platform::Dos dos(*settings);
  // The file list's mask: every file, read-only ones like the others.
  const int everyFile = platform::attr::kHidden | platform::attr::kSystem | platform::attr::kArchive;
  std::size_t count = 0;
  for (auto _ : state) {
    const std::vector<platform::DirEntry> entries = dos.List("C:\\", "*.*", everyFile);
    count = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_DosListFolder)->Unit(benchmark::kMillisecond);

// Run alone (bench/run filters it), so the process's peak is this scan's.
void BM_DosOneLinePeakMemory(benchmark::State& state) {
  const auto settings = DriveOn("oneline");
  if (!settings) return state.SkipWithError("no $WORK/dos/oneline (bench/cases/dos.sh makes it)");
  platform::Dos dos(*settings);
  int lines = 0;
  for (auto _ : state) {
    dos.Open("ONELINE.TXT", platform::OpenMode::Input, 1);
    std::int32_t starts[4];
    lines = dos.LineStarts(1, starts, 4);
    dos.Close(1);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["lines"] = lines;
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DosOneLinePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
