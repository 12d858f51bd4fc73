// The main window's figures over a folder of 100,000 files that bench/cases/forms.sh makes in
// $WORK/forms/list: from the program's start to its first full frame (listing, aliasing,
// sorting, load handler, drawing), and one PgDn in that list with its redraw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "browser/frmzacni.h"
#include "platform/base/keys.h"
#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace {

namespace fs = std::filesystem;

std::optional<platform::MachineSettings> DriveOnList() {
  const char* work = std::getenv("WORK");
  if (work == nullptr || *work == '\0') return std::nullopt;
  const fs::path path = fs::path(work) / "forms" / "list";
  if (!fs::is_directory(path)) return std::nullopt;
  platform::MachineSettings settings;
  settings.dos.driveFolders['C' - 'A'] = path.string();
  settings.dos.stateFolder = (fs::path(work) / "forms" / "state").string();  // the aliases' memory
  settings.sound = false;
  return settings;
}

struct FirstFrame {};

void BM_FormsStartToFirstFrame(benchmark::State& state) {
  const auto settings = DriveOnList();
  if (!settings) return state.SkipWithError("no $WORK/forms/list (bench/cases/forms.sh makes it)");
  int entries = 0;
  for (auto _ : state) {
    platform::HeadlessConsole console;
    platform::Machine pc(console, *settings);
    pc.dos.ChangeDirectory("C:\\");
    // The run time's first wait for input comes once the whole frame is on the screen.
    console.PushAction([] { throw FirstFrame{}; });
    try {
      lumavex::RunStartupWindow(pc);
    } catch (const FirstFrame&) {
    }
    entries = lumavex::File1(lumavex::frmzacni(pc)).ListCount();
    platform::Cell shown = pc.screen.At(5, 7);
    benchmark::DoNotOptimize(shown);
  }
  state.counters["entries"] = entries;
}
BENCHMARK(BM_FormsStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FormsPageDown(benchmark::State& state) {
  const auto settings = DriveOnList();
  if (!settings) return state.SkipWithError("no $WORK/forms/list (bench/cases/forms.sh makes it)");
  platform::HeadlessConsole console;
  platform::Machine pc(console, *settings);
  pc.dos.ChangeDirectory("C:\\");
  platform::Window& frm = lumavex::frmzacni(pc);
  frm.Show();
  platform::FileList& list = lumavex::File1(frm);
  platform::InputEvent pgDn;
  pgDn.key = platform::keys::kPgDn;
  platform::InputEvent home;
  home.key = platform::keys::kHome;
  for (auto _ : state) {
    frm.HandleInput(list.ListIndex() == list.ListCount() - 1 ? home : pgDn);
    pc.Present();
  }
  state.counters["entries"] = list.ListCount();
}
BENCHMARK(BM_FormsPageDown)->Unit(benchmark::kMicrosecond);

}  // namespace
