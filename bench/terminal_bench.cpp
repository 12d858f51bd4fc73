// The terminal console on a pseudo-terminal: what a frame writes to the terminal.
//   BM_PresentUnchanged   bytes written by presenting the screen as it already is
//   BM_PresentFullChange  bytes written by a frame in which every cell changes, against the
//                         size of that frame as plain text with SGR colours (one frame's worth)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pc/machine.h"
#include "platform/base/screen.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_last_frame.h"

namespace {

// A terminal of 80x25 whose output this process reads back and counts.
class CountedTerminal {
 public:
  CountedTerminal() {
    setenv("TERM", "xterm-256color", 1);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    fcntl(master_, F_SETFL, O_NONBLOCK);
    console = std::make_unique<platform::TerminalConsole>(slave_, slave_);
  }
  ~CountedTerminal() {
    console.reset();
    close(master_);
    close(slave_);
  }
  std::size_t Drain() {
    std::size_t total = 0;
    char buffer[16384];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) total += static_cast<std::size_t>(n);
    return total;
  }

  std::unique_ptr<platform::TerminalConsole> console;

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A page of text rows, each in its own colour; `variant` changes every character and colour.
platform::TextScreen Page(int variant) {
  platform::TextScreen screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    screen.Locate(row, 1);
    screen.Color((row + variant) % 15 + 1, variant % 2 == 0 ? 1 : 0);
    std::string text;
    for (int col = 0; col < platform::kScreenCols - (row == platform::kScreenRows ? 1 : 0); ++col) {
      text += static_cast<char>('A' + (row + col + variant * 7) % 26);
    }
    screen.Print(text, false);
  }
  return screen;
}

platform::ScreenCells CellsOf(const platform::TextScreen& screen) {
  platform::ScreenCells cells{};
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      cells[static_cast<std::size_t>((row - 1) * platform::kScreenCols + col - 1)] = screen.At(row, col);
    }
  }
  return cells;
}

void BM_PresentUnchanged(benchmark::State& state) {
  CountedTerminal terminal;
  const platform::TextScreen screen = Page(0);
  terminal.console->Present(screen, std::nullopt);
  terminal.Drain();
  std::size_t bytes = 0;
  for (auto _ : state) {
    terminal.console->Present(screen, std::nullopt);
    bytes += terminal.Drain();
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PresentUnchanged);

void BM_PresentFullChange(benchmark::State& state) {
  CountedTerminal terminal;
  const platform::TextScreen pages[2] = {Page(0), Page(1)};
  terminal.console->Present(pages[1], std::nullopt);
  terminal.Drain();
  std::size_t bytes = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    terminal.console->Present(pages[frames % 2], std::nullopt);
    bytes += terminal.Drain();
    ++frames;
  }
  const double perFrame = static_cast<double>(bytes) / static_cast<double>(frames);
  const double frameText =
      static_cast<double>(platform::LastFrameText(CellsOf(pages[0]), platform::ColourDepth::Indexed256).size());
  state.counters["bytes_per_frame"] = perFrame;
  state.counters["frame_text_bytes"] = frameText;
  state.counters["ratio"] = perFrame / frameText;
}
BENCHMARK(BM_PresentFullChange);


}  // namespace
