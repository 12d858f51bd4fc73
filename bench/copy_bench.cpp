// Copying a large file the way Copy and Move do: 4,096-byte pieces, one read and one write
// each, and the date and time carried over. The fixture comes from bench/cases/copy.sh:
// $WORK/copy/BIG.DAT, copied to $WORK/copy/OUT each time on drive C.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fileops/copy_move.h"
#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace {

void BM_CopyFileData1GiB(benchmark::State& state) {
  const char* work = std::getenv("WORK");
  const std::filesystem::path folder = std::filesystem::path(work != nullptr ? work : "") / "copy";
  if (work == nullptr || !std::filesystem::exists(folder / "BIG.DAT")) {
    state.SkipWithError("no fixture: run through bench/run");
    return;
  }
  std::filesystem::create_directories(folder / "OUT");

  platform::HeadlessConsole console;
  platform::MachineSettings settings;
  settings.dos.driveFolders['C' - 'A'] = folder.string();
  settings.dos.lpt1 = (folder / "lpt1.prn").string();
  settings.mouse = false;
  settings.sound = false;
  platform::Machine pc(console, settings);
  pc.dos.ChangeDirectory("C:\\");

  // Three runs, each removing the last copy first (as the callers delete an existing target,
  // and as the shell anchors do); the best one counts, as for the anchors.
  double best = 0.0;
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      std::filesystem::remove(folder / "OUT" / "BIG.DAT");
      pc.dos.OpenForReading("BIG.DAT", 1);
      lumavex::CopyFileData(pc, 1, "C:\\OUT\\BIG.DAT");
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = run == 0 ? took.count() : std::min(best, took.count());
    }
  }
  std::filesystem::remove(folder / "OUT" / "BIG.DAT");
  state.counters["best_s"] = best;
}
BENCHMARK(BM_CopyFileData1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
