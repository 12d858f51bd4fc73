// The pop-up menu waiting for a key or the mouse, over a terminal on which nothing arrives
// for two seconds: the share of one core the wait costs. Once with the mouse driver (each
// pass reads the mouse state and then the keyboard) and once with the keys alone.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <time.h>

#include <chrono>
#include <vector>

#include "menu/mouse_services.h"
#include "menu/run_menu.h"
#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace {

// Waits the whole wait on every read, as a quiet terminal does, until Esc is due.
class QuietTerminal : public platform::HeadlessConsole {
 public:
  void ReadInput(int waitMs, std::vector<platform::InputEvent>& events) override {
    if (std::chrono::steady_clock::now() < escAt) {
      ::poll(nullptr, 0, waitMs);
      return;
    }
    platform::InputEvent esc;
    esc.key = "\x1b";
    events.push_back(esc);
  }
  std::chrono::steady_clock::time_point escAt;
};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void MenuIdle(benchmark::State& state, bool withMouse) {
  QuietTerminal terminal;
  terminal.mouseAvailable = withMouse;
  platform::MachineSettings settings;
  settings.mouse = withMouse;
  settings.sound = false;
  platform::Machine pc(terminal, settings);
  lumavex::mousePresent = 0;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    terminal.escAt = start + std::chrono::seconds(2);
    const double cpuStart = ProcessCpuSeconds();
    lumavex::RunMenu(pc, "NOTES.TXT", "C:\\");
    cpu += ProcessCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

void BM_MenuIdleMouse(benchmark::State& state) { MenuIdle(state, true); }
void BM_MenuIdleKeys(benchmark::State& state) { MenuIdle(state, false); }
BENCHMARK(BM_MenuIdleMouse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuIdleKeys)->Unit(benchmark::kMillisecond);

}  // namespace
