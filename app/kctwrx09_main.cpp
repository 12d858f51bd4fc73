// kctwrx09: the program. Arguments are ignored but for a lone --help or --version; the host
// settings come from the environment.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/command_line.h"
#include "browser/frmzacni.h"
#include "platform/base/host_charset.h"
#include "platform/base/host_memory.h"
#include "platform/pc/machine.h"
#include "platform/terminal/terminal_console.h"

int main(int argc, char** argv) {
  platform::ReuseFreedMemory();
  if (const std::optional<int> answered = app::AnswerFlags(app::Executable::Program, argc, argv)) return *answered;
  if (const std::optional<int> refused = app::RefuseSettings(app::Executable::Program)) return *refused;
  platform::MachineSettings settings = platform::MachineSettings::FromEnvironment();
  // Before the terminal is touched: the current directory must lie on a drive and be
  // readable. The DOS layer that found it is the machine's.
  platform::Dos dos(settings.dos);
  if (!dos.AdoptHostCurrentDirectory()) {
    std::error_code error;
    std::fprintf(stderr,
                 "kctwrx09: the current directory %s lies on no drive; map a drive to it with LUMAVEX_DRIVE_A ... "
                 "LUMAVEX_DRIVE_Z\n",
                 std::filesystem::current_path(error).c_str());
    return 1;
  }
  if (const int error = dos.CurrentDirectoryReadError(); error != 0) {
    std::error_code ignored;
    std::fprintf(stderr, "kctwrx09: the current directory %s cannot be read: %s\n",
                 std::filesystem::current_path(ignored).c_str(), std::strerror(error));
    return 1;
  }
  const platform::HostCharset charset = platform::HostCharset::FromLocale();
  platform::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO, settings.dos.codePage, charset);
  platform::Machine pc(console, std::move(dos), settings);
  lumavex::RunStartupWindow(pc);
}
