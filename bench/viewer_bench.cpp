// The viewer's figures: opening a large file to its first page, redrawing a page anywhere in
// it, pages of very long lines, memory while viewing a 1 GiB line, and the CPU the key wait
// costs. Fixtures live in $WORK/viewer (made once, kept for the other runs of bench/run), or
// in a temporary folder removed at exit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"
#include "viewer/draw_page.h"
#include "viewer/line_index.h"
#include "viewer/view_file.h"

namespace {

namespace fs = std::filesystem;

class FixtureFolder {
 public:
  FixtureFolder() {
    if (const char* work = std::getenv("WORK"); work != nullptr && *work != '\0') {
      path_ = fs::path(work) / "viewer";
    } else {
      path_ = fs::temp_directory_path() / ("lumavex-viewer-bench-" + std::to_string(::getpid()));
      owned_ = true;
    }
    fs::create_directories(path_);
  }
  ~FixtureFolder() {
    std::error_code ignored;
    if (owned_) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool owned_ = false;
};

FixtureFolder& Fixtures() {
  static FixtureFolder folder;
  return folder;
}

// `lines` lines of `width` characters each, ended by CR LF; made once.
std::string LinesFile(const std::string& name, long lines, long width, const char* lineEnd = "\r\n") {
  const fs::path path = Fixtures().path() / name;
  const std::string end(lineEnd);
  const auto size = static_cast<std::uintmax_t>(lines * (width + static_cast<long>(end.size())));
  if (!fs::exists(path) || fs::file_size(path) != size) {
    // Written a block at a time, so that making a huge line does not count in the peak.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    for (long i = 0; i < 26 * 2521; ++i) block += static_cast<char>('a' + i % 26);
    for (long i = 0; i < lines; ++i) {
      for (long left = width; left > 0;) {
        const long n = std::min(left, static_cast<long>(block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
      }
      out.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
  }
  return name;
}

// About 100 MB in 16,384 lines.
std::string OpenFile() { return LinesFile("OPEN.TXT", 16384, 6100); }

struct ViewerPc {
  explicit ViewerPc(platform::Console& console) {
    platform::MachineSettings settings;
    settings.sound = false;
    settings.mouse = false;
    settings.dos.driveFolders[2] = Fixtures().path().string();
    pc = std::make_unique<platform::Machine>(console, std::move(settings));
    pc->dos.ChangeDirectory("C:\\");
  }
  std::unique_ptr<platform::Machine> pc;
};

void BM_ViewerOpen(benchmark::State& state) {
  const std::string name = OpenFile();
  platform::HeadlessConsole console;
  ViewerPc v(console);
  for (auto _ : state) {
    console.PushKey("\x1b");  // leaves as soon as the first page is drawn
    lumavex::ViewFile(*v.pc, name, "C:\\");
  }
}
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond);

// DrawPage alone on an indexed file, at the page given.
void RedrawLoop(benchmark::State& state, const std::string& name, int topLine) {
  platform::HeadlessConsole console;
  ViewerPc v(console);
  v.pc->dos.Open(name, platform::OpenMode::Input, lumavex::kViewFileNumber);
  lumavex::LineIndex index = lumavex::NewLineIndex();
  lumavex::BuildLineIndex(v.pc->dos, index);
  lumavex::ViewState view;
  view.lineCount = index.lineCount;
  view.topLine = static_cast<std::int16_t>(topLine);
  for (auto _ : state) lumavex::DrawPage(*v.pc, name, index, view);
  v.pc->dos.Close(lumavex::kViewFileNumber);
}

void BM_ViewerRedraw(benchmark::State& state) {
  RedrawLoop(state, OpenFile(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ViewerRedraw)->Arg(1)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_ViewerPageLongLines(benchmark::State& state) {
  RedrawLoop(state, LinesFile("LONG.TXT", 23, 1 << 20), 1);
}
BENCHMARK(BM_ViewerPageLongLines)->Unit(benchmark::kMicrosecond);

void BM_ViewerPageShortLines(benchmark::State& state) {
  RedrawLoop(state, LinesFile("SHORT.TXT", 23, 78), 1);
}
BENCHMARK(BM_ViewerPageShortLines)->Unit(benchmark::kMicrosecond);

// One line of 1 GiB without a line end, viewed to its first page: the process's peak.
void BM_ViewerHugeLine(benchmark::State& state) {
  const std::string name = LinesFile("HUGE.TXT", 1, 1L << 30, "");
  platform::HeadlessConsole console;
  ViewerPc v(console);
  for (auto _ : state) {
    console.PushKey("\x1b");
    lumavex::ViewFile(*v.pc, name, "C:\\");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ViewerHugeLine)->Unit(benchmark::kMillisecond)->UseRealTime();


}  // namespace
